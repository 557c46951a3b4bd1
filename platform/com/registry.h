#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talven::com {

// One value of the class registry: a key path with backslashes between its parts
// ("CLSID\{...}\InprocServer32"), a value name (empty for the key's default value) and its
// text. Keys and names compare case-insensitively, as on the platform.
struct RegistryValue {
    QString key;
    QString name;
    QString data;
};

// Two registry files hold the classes: the user's own, and the machine-wide one that
// registration for every user of the workstation writes (administrators only). A value is read
// from the user's file first, so what a user registers overrides the machine-wide entry.
enum class RegistryScope { User, Machine };

// The file of each scope. Its sections are keys, its lines values, "@" the default value:
//   [CLSID\{1ABAEC73-F93F-4EEB-B402-AD52FD5C046E}\InprocServer32]
//   @=/usr/lib/libprjTalvenDLL.so.1
//   ThreadingModel=Apartment
// User: $XDG_CONFIG_HOME/talven-com/classes.ini (~/.config/... without it). Machine:
// talven-com/classes.ini in the first folder of XDG_CONFIG_DIRS (/etc/xdg without it).
QString registryFilePath(RegistryScope scope = RegistryScope::User);
// The machine-wide files in the order they are read: talven-com/classes.ini in each absolute
// folder of XDG_CONFIG_DIRS, as the base directory rules search configuration files.
QStringList machineRegistryFilePaths();

struct RegistryOutcome {
    QString problem; // empty on success
    // The file can be changed only by an administrator (machine-wide registration by an
    // ordinary user).
    bool needsAdministrator = false;
    bool ok() const { return problem.isEmpty(); }
};

// Sets the values, creating the file when needed. Every other line of the file stays as it is,
// also one this does not understand; a file that is not UTF-8 text is left untouched and
// refused. The file is replaced in one step under a lock file, so a reader sees the old or the
// new text, never a mix. The user's file is private to the user; the machine-wide file is
// readable by everyone.
RegistryOutcome writeRegistry(const QList<RegistryValue>& values,
                              RegistryScope scope = RegistryScope::User);
// Removes exactly these values (whatever their data now); every other line stays. A
// machine-wide file left with nothing in it is deleted.
RegistryOutcome removeFromRegistry(const QList<RegistryValue>& values,
                                   RegistryScope scope = RegistryScope::User);
// The value from the user's file, else from the first machine-wide file that has it. A
// machine-wide file that someone other than the administrator or this user could have changed
// is not read: it names the libraries every host loads.
std::optional<QString> readRegistry(const QString& key, const QString& name);

} // namespace talven::com
