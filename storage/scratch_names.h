#pragma once

#include <QString>

namespace talven {

// A stored file name made safe to be one part of a scratch file path: path separators (both
// slashes), NUL and other control characters become "_", and no two dots stay together, so
// the name can neither leave the scratch folder nor name a parent. Names longer than a file
// system allows are shortened and keep a digest of the whole name, so different names stay
// different. Other characters (quotes, spaces, letters of any script) are kept.
QString scratchFileName(const QString& name);

} // namespace talven
