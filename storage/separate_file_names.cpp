/*
 * Reads both names from the host object at each call, so a caller has to repeat the check right
 * before every write, as SaveImage does in each round of its loop.
 */
#include "storage/separate_file_names.h"

#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/toolkit/toolkit_error.h"

namespace talven {

void requireSeparateFileNames() {
    // Read once each, so the message quotes the very values compared.
    const QString frontBack = objAD()->FrontBack();
    const QString side = objAD()->Side();
    if (!nameTheSameImage(frontBack, side)) {
        return;
    }
    throw toolkit::ToolkitError(
        5, QStringLiteral("The host program changed the diagram's stored file names while this "
                          "window was open: FrontBack (\"%1\") and Side (\"%2\") now name the "
                          "same image, so nothing was stored under them. The drawing stays in "
                          "the window.")
               .arg(frontBack, side));
}

} // namespace talven
