#include "platform/data/sqlite_functions.h"

#include "platform/data/sha256.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QVariant>

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace talven::data {

namespace {

void sha256Hex(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_value* value = arguments[0];
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Text is hashed as its UTF-8 bytes, a blob as it is; numbers as their text.
    const bool isBlob = sqlite3_value_type(value) == SQLITE_BLOB;
    const void* bytes = isBlob ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    const int length = sqlite3_value_bytes(value);
    const QByteArray digest =
        sha256(QByteArrayView(static_cast<const char*>(bytes), length)).toHex();
    sqlite3_result_text(context, digest.constData(), int(digest.size()), SQLITE_TRANSIENT);
}

void loginName(sqlite3_context* context, int, sqlite3_value**) {
    const passwd* entry = ::getpwuid(::geteuid());
    const QByteArray name = entry && entry->pw_name ? QByteArray(entry->pw_name)
                                                    : QByteArray::number(uint(::geteuid()));
    sqlite3_result_text(context, name.constData(), int(name.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerSqliteFunctions(const QSqlDatabase& database) {
    // Qt's SQLite driver hands out its sqlite3* as the driver's handle; other drivers do not.
    if (!database.isValid() || !database.isOpen()) {
        return;
    }
    const QVariant native = database.driver()->handle();
    if (!native.isValid() || qstrcmp(native.typeName(), "sqlite3*") != 0) {
        return;
    }
    sqlite3* handle = *static_cast<sqlite3* const*>(native.constData());
    if (!handle) {
        return;
    }
    sqlite3_create_function_v2(handle, "sha256_hex", 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               sha256Hex, nullptr, nullptr, nullptr);
    // Not deterministic: the login belongs to the process, not to the arguments.
    sqlite3_create_function_v2(handle, "login_name", 0, SQLITE_UTF8, nullptr, loginName, nullptr,
                               nullptr, nullptr);
}

} // namespace talven::data
