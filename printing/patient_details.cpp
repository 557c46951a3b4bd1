#include "editor/frmAnatomicalDiagram.h"

namespace talven {

// The patient-details query arrives with the connection object of the storage work.
bool frmAnatomicalDiagram::LoadPatientDetails(const QString&) {
    return false;
}

} // namespace talven
