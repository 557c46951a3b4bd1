#pragma once

#include <QString>

namespace talven {

// Throws a failure with a plain description when the folder of the scratch file (a path built
// the old way, with backslashes) is not a private folder inside the user's scratch root: no
// image of a patient is written anywhere else.
void requirePrivateScratchFolder(const QString& scratchFile);

} // namespace talven
