#include "platform/com/registry.h"

#include "platform/com/registry_text.h"
#include "platform/os/private_files.h"
#include "platform/os/shared_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <functional>

namespace talven::com {

namespace {

const QLatin1String DefaultValueName("@");
const QLatin1String NewFileComment("; Per-user class registry\n");
// Long enough for another process's registration to finish; a stale lock of a crashed process
// is taken over by QLockFile.
constexpr int LockWaitMilliseconds = 10000;
// Far more than any registry of classes holds; a larger file is not read into memory.
constexpr qint64 LargestRegistry = qint64(16) * 1024 * 1024;

QString valueName(const RegistryValue& value) {
    return value.name.isEmpty() ? QString(DefaultValueName) : value.name;
}

bool writable(const RegistryValue& value) {
    const auto breaksLine = [](const QString& text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    return !value.key.trimmed().isEmpty() && !breaksLine(value.key) && !breaksLine(value.name) &&
           !breaksLine(value.data) && !value.name.contains(QLatin1Char('=')) &&
           !value.key.contains(QLatin1Char(']'));
}

void fail(QString* error, const QString& reason) {
    if (error) {
        *error = reason;
    }
}

// The file's text; false when it exists but cannot be read as UTF-8 text, since writing back
// what was decoded would change the lines that could not be.
bool readText(const QString& path, QString* text, QString* error) {
    const os::ReadOutcome read = os::readRegularFile(path, LargestRegistry);
    if (read.missing) {
        text->clear();
        return true;
    }
    if (!read.bytes) {
        fail(error,
             QStringLiteral("Cannot read the class registry %1: %2").arg(path, read.problem));
        return false;
    }
    QStringDecoder decode(QStringDecoder::Utf8);
    *text = decode(*read.bytes);
    if (decode.hasError()) {
        fail(error, QStringLiteral("The class registry %1 is not UTF-8 text").arg(path));
        return false;
    }
    return true;
}

QString relativePath() {
    return QStringLiteral("/talven-com/classes.ini");
}

// A plain sentence for an ordinary user asking for what only an administrator may do.
RegistryOutcome needsAdministrator(const QString& path) {
    return {QStringLiteral("Registration for every user of this workstation needs administrator "
                           "rights: the machine-wide class registry %1 can be changed only by an "
                           "administrator.")
                .arg(path),
            true};
}

RegistryOutcome failed(const QString& reason, bool denied, RegistryScope scope,
                       const QString& path) {
    if (denied && scope == RegistryScope::Machine) {
        return needsAdministrator(path);
    }
    return {reason};
}

// Reads the file, lets the edit change its text and replaces the file with the result in one
// step, under the file's lock so that two registering processes do not undo each other.
RegistryOutcome editRegistry(const std::function<void(RegistryText&)>& edit, bool createFile,
                             RegistryScope scope) {
    const QString path = registryFilePath(scope);
    const bool machine = scope == RegistryScope::Machine;
    if (!createFile && !QFileInfo::exists(path)) {
        return {};
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (machine && !os::mayChangeFolder(folder)) {
        return needsAdministrator(path);
    }
    if (machine) {
        if (const os::SharedWriteOutcome made = os::makeSharedFolders(folder); !made.ok()) {
            return failed(made.problem, made.denied, scope, path);
        }
    } else if (const QString problem = os::makeFolders(folder); !problem.isEmpty()) {
        return {QStringLiteral("Cannot create the folder of %1: %2").arg(path, problem)};
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMilliseconds)) {
        return failed(QStringLiteral("The class registry %1 is locked").arg(path),
                      lock.error() == QLockFile::PermissionError, scope, path);
    }
    QString before;
    QString problem;
    if (!readText(path, &before, &problem)) {
        return {problem};
    }
    RegistryText text(before.isEmpty() && !machine ? QString(NewFileComment) : before);
    edit(text);
    const QString after = text.text();
    if (after == before) {
        return {};
    }
    if (machine && after.trimmed().isEmpty()) {
        // Nothing of anyone's is left: no file stays behind an uninstalled component.
        if (!QFile::remove(path) && QFileInfo::exists(path)) {
            return failed(QStringLiteral("Cannot remove the class registry %1").arg(path), true,
                          scope, path);
        }
        return {};
    }
    if (machine) {
        if (const os::SharedWriteOutcome written = os::writeSharedFile(path, after.toUtf8());
            !written.ok()) {
            return failed(
                QStringLiteral("Cannot write the class registry %1: %2").arg(path, written.problem),
                written.denied, scope, path);
        }
        return {};
    }
    if (const os::WriteOutcome written = os::writePrivateFile(path, after.toUtf8(), true);
        !written.ok()) {
        return {
            QStringLiteral("Cannot write the class registry %1: %2").arg(path, written.problem)};
    }
    return {};
}

std::optional<QString> readFrom(const QString& path, const QString& key, const QString& name) {
    QString text;
    if (!readText(path, &text, nullptr)) {
        // Undecodable lines are someone else's; the values this reads are plain text.
        const os::ReadOutcome read = os::readRegularFile(path, LargestRegistry);
        if (!read.bytes) {
            return std::nullopt;
        }
        text = QString::fromUtf8(*read.bytes);
    }
    return RegistryText(text).value(key, valueName({key, name, {}}));
}

} // namespace

QString registryFilePath(RegistryScope scope) {
    if (scope == RegistryScope::Machine) {
        const QStringList machine = machineRegistryFilePaths();
        return machine.isEmpty() ? QStringLiteral("/etc/xdg") + relativePath() : machine.first();
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + relativePath();
}

QStringList machineRegistryFilePaths() {
    const QString folders = qEnvironmentVariable("XDG_CONFIG_DIRS");
    QStringList paths;
    for (const QString& folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative folder would be looked for in whatever folder the host runs in.
        if (QDir::isAbsolutePath(folder)) {
            paths.append(QDir::cleanPath(folder) + relativePath());
        }
    }
    if (folders.isEmpty()) {
        paths.append(QStringLiteral("/etc/xdg") + relativePath());
    }
    return paths;
}

RegistryOutcome writeRegistry(const QList<RegistryValue>& values, RegistryScope scope) {
    for (const RegistryValue& value : values) {
        if (!writable(value)) {
            return {QStringLiteral("A registry value cannot hold a line break: %1").arg(value.key)};
        }
    }
    return editRegistry(
        [&values](RegistryText& text) {
            for (const RegistryValue& value : values) {
                text.setValue(value.key, valueName(value), value.data);
            }
        },
        true, scope);
}

RegistryOutcome removeFromRegistry(const QList<RegistryValue>& values, RegistryScope scope) {
    return editRegistry(
        [&values](RegistryText& text) {
            for (const RegistryValue& value : values) {
                text.removeValue(value.key, valueName(value));
            }
        },
        false, scope);
}

std::optional<QString> readRegistry(const QString& key, const QString& name) {
    if (std::optional<QString> own = readFrom(registryFilePath(), key, name)) {
        return own;
    }
    for (const QString& path : machineRegistryFilePaths()) {
        if (!os::trustedSharedFile(path)) {
            continue;
        }
        if (std::optional<QString> shared = readFrom(path, key, name)) {
            return shared;
        }
    }
    return std::nullopt;
}

} // namespace talven::com
