#pragma once

#include <QSqlDatabase>

namespace talven::data {

// Registers on an SQLite connection the two functions that the image history's triggers call,
// which SQLite does not have: sha256_hex(x), the SHA-256 of a blob (or of a text's UTF-8 bytes)
// as 64 lowercase hex digits (NULL for NULL), and login_name(), the operating system login of
// the process. A connection of another driver, or a closed one, is left as it is.
void registerSqliteFunctions(const QSqlDatabase& database);

} // namespace talven::data
