#pragma once

#include "editor/versions/earlier_versions.h"
#include "platform/toolkit/std_picture.h"

namespace talven {

class frmAnatomicalDiagram;

// Prints an earlier version of a view from the image history as the report page the print
// buttons print: the admission's patient details and vital signs, the version's picture in the
// diagram's place and, in the version line and the document information, that it is an earlier
// version, with when and by whom it was replaced or deleted. The canvases, the window's flags
// and the stored rows stay as they are. A failure of the database or the printer is told as the
// print commands tell it.
void printEarlierVersion(frmAnatomicalDiagram& form, const versions::EarlierVersion& version,
                         const toolkit::StdPicture& picture);

} // namespace talven
