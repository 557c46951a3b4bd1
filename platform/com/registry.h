#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace talven::com {

// One value of the per-user class registry: a key path with backslashes between its parts
// ("CLSID\{...}\InprocServer32"), a value name (empty for the key's default value) and its
// text. Keys and names compare case-insensitively, as on the platform.
struct RegistryValue {
    QString key;
    QString name;
    QString data;
};

// The registry file: $XDG_CONFIG_HOME/talven-com/classes.ini (~/.config/... without it). Its
// sections are keys, its lines values, "@" the default value:
//   [CLSID\{1ABAEC73-F93F-4EEB-B402-AD52FD5C046E}\InprocServer32]
//   @=/usr/lib/libprjTalvenDLL.so.1
//   ThreadingModel=Apartment
QString registryFilePath();

// Sets the values, creating the file when needed; false with the reason when it cannot be
// written. Every other line of the file stays as it is, also one this does not understand; a
// file that is not UTF-8 text is left untouched and refused. The file is replaced in one step
// under a lock file, so a reader sees the old or the new text, never a mix.
bool writeRegistry(const QList<RegistryValue>& values, QString* error);
// Removes exactly these values (whatever their data now); every other line stays.
bool removeFromRegistry(const QList<RegistryValue>& values, QString* error);
std::optional<QString> readRegistry(const QString& key, const QString& name);

} // namespace talven::com
