#pragma once

#include "prjTalvenDLL/com.h"

#include <QByteArray>
#include <QString>

namespace talven {

class clsAnatomicalDiagram;
class frmAnatomicalDiagram;

// The diagram object the editor reads its context from: after ShowForm the instance the host
// called. When it holds none, the first use creates an instance with all properties empty.
// It holds its own reference, kept until replaced (never released when the process ends, when
// the host's objects may be gone).
clsAnatomicalDiagram* objAD();
// Makes objAD refer to diagram (adding a reference) and releases the one it held.
void setObjAD(clsAnatomicalDiagram* diagram);

// The editor window, created once per load of the library (it needs a QApplication).
frmAnatomicalDiagram& editorWindow();

// What ShowForm did: success, or the failing status with its description.
struct ShowFormOutcome {
    HRESULT status;
    QString description;
};
// Sets objAD to diagram and shows the editor window modally with no owner, returning once it
// has been unloaded. Makes a QApplication first when the host has none. Never throws: every
// failure comes back as the outcome.
ShowFormOutcome showEditorFor(clsAnatomicalDiagram* diagram);

// Whether two stored file names name the same row of the image table: names that differ only in
// case or trailing spaces do on SQL Server's usual collations.
bool nameTheSameImage(const QString& first, const QString& second);

// Folder that plays the system drive: the system directory's path up to its first backslash.
QString GetWindowsDrive();
// Its last steps: of the buffer the system call filled, the first length characters (all of
// them when length is larger, the call's answer for a path that does not fit), up to the
// first backslash.
QString driveOfSystemDirectory(const QByteArray& buffer, unsigned length);
// Returns the part of source before the first delimiter and leaves the rest in source; all of
// source (leaving it empty) when the delimiter does not occur.
QString NextToken(QString& source, QString& delimiter);

} // namespace talven
