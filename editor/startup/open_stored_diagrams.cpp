#include "editor/frmAnatomicalDiagram.h"

#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/data/bounded_call.h"
#include "storage/failure_report.h"
#include "storage/patient_image_store.h"

namespace talven {

using namespace toolkit;

// Fills the canvases by department: "OR" gets its fixed-name images back or white, "ER" the
// images named by the diagram object or the templates stretched over the canvas; any other
// department leaves them black. The department is read afresh for each test.
// The loads share one time limit, and a failure they share is told once, naming both views.
void frmAnatomicalDiagram::openStoredDiagrams() {
    const data::CommandTimeBudget oneLimit;
    CommandFailures failures;
    if (objAD()->mvarDepartment == QLatin1String("OR")) {
        if (!LoadStoredImage(*this, Picture1, QStringLiteral("OR_frontback"))) {
            Picture1->setBackColor(vbWhite);
        }
        if (!LoadStoredImage(*this, Picture2, QStringLiteral("OR_side"))) {
            Picture2->setBackColor(vbWhite);
        }
    }
    if (objAD()->mvarDepartment == QLatin1String("ER")) {
        if (!LoadStoredImage(*this, Picture1, objAD()->FrontBack())) {
            Picture1->setPicture(Image1.Picture());
            Picture1->PaintPicture(Image1.Picture(), 0, 0, Picture1->ScaleWidth(),
                                   Picture1->ScaleHeight());
        }
        if (!LoadStoredImage(*this, Picture2, objAD()->Side())) {
            Picture2->setPicture(Image2.Picture());
            Picture2->PaintPicture(Image2.Picture(), 0, 0, Picture2->ScaleWidth(),
                                   Picture2->ScaleHeight());
        }
    }
    failures.show();
}

} // namespace talven
