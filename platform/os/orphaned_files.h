#pragma once

#include <QString>

namespace talven::os {

// Removes what a writer of writePrivateFile left in the folder when its process ended between
// writing its temporary file and renaming it into place: such a file is named ".NAME.XXXXXX",
// belongs to the user and is locked by no writer. A temporary file another editor is writing
// now is locked, and is left alone.
void removeOrphanedTemporaryFiles(const QString& folder);

// Whether a file name is one writePrivateFile gives its temporary files.
bool isPrivateWriterTemporaryName(const QString& fileName);

} // namespace talven::os
