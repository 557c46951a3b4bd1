#pragma once

#include "prjTalvenDLL/export.h"

#include <QString>

namespace talven {

// The diagram object: the patient and user context the host fills in before ShowForm. It stores
// what it is given and checks nothing.
class TALVEN_EXPORT clsAnatomicalDiagram {
public:
    QString mvarHospNum;
    QString mvarIdNum;
    QString mvarGender;
    QString mvarDepartment;

    QString FrontBack() const { return frontBack_; }
    void setFrontBack(const QString& name) { frontBack_ = name; }
    QString Side() const { return side_; }
    void setSide(const QString& name) { side_ = name; }

    // Opens the editor modally for this object; false when the window could not be created,
    // started or shown (the reason in *error).
    bool ShowForm(QString* error = nullptr);

private:
    QString frontBack_;
    QString side_;
};

} // namespace talven
