#pragma once

#include <QString>

namespace talven {

// Empty when the native folder lies inside the user's scratch root and every folder from the
// root down to it is private to this user; otherwise a sentence saying why files must not go
// there.
QString scratchFolderProblem(const QString& folder);

// Throws a failure with a plain description when the folder of the scratch file (a path built
// the old way, with backslashes) is not a private folder inside the user's scratch root: no
// image of a patient is written anywhere else.
void requirePrivateScratchFolder(const QString& scratchFile);

} // namespace talven
