#pragma once

#include <QString>

namespace talven::os {

// Empty when nobody but this user (and root) can move the folder away or swap it: every folder
// from the user's home down to it (outside the home: from the first folder the user owns) is
// the user's, a real folder and writable by no one else; every folder above that belongs to
// root or the user and is writable by no one else. A folder with the sticky bit (such as /tmp)
// may be writable by all, since nobody can move what others put in it. Otherwise a sentence
// naming the folder and the reason.
QString folderChainProblem(const QString& folder);

} // namespace talven::os
