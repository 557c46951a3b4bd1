#pragma once

#include <QString>

namespace talven::os {

// Paths are built the old way, with backslashes between parts ("drive\temp\name.jpg"); on this
// system a backslash is a folder separator.
QString toNativePath(const QString& path);

} // namespace talven::os
