#include "platform/com/registry.h"

#include "platform/com/registry_text.h"
#include "platform/os/private_files.h"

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

// Reads the file, lets the edit change its text and replaces the file with the result in one
// step, under the file's lock so that two registering processes do not undo each other.
bool editRegistry(const std::function<void(RegistryText&)>& edit, bool createFile, QString* error) {
    const QString path = registryFilePath();
    if (!createFile && !QFileInfo::exists(path)) {
        return true;
    }
    if (const QString problem = os::makeFolders(QFileInfo(path).absolutePath());
        !problem.isEmpty()) {
        fail(error, QStringLiteral("Cannot create the folder of %1: %2").arg(path, problem));
        return false;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMilliseconds)) {
        fail(error, QStringLiteral("The class registry %1 is locked").arg(path));
        return false;
    }
    QString before;
    if (!readText(path, &before, error)) {
        return false;
    }
    RegistryText text(before.isEmpty() ? QString(NewFileComment) : before);
    edit(text);
    const QString after = text.text();
    if (after == before) {
        return true;
    }
    if (const os::WriteOutcome written = os::writePrivateFile(path, after.toUtf8(), true);
        !written.ok()) {
        fail(error,
             QStringLiteral("Cannot write the class registry %1: %2").arg(path, written.problem));
        return false;
    }
    return true;
}

} // namespace

QString registryFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/talven-com/classes.ini");
}

bool writeRegistry(const QList<RegistryValue>& values, QString* error) {
    for (const RegistryValue& value : values) {
        if (!writable(value)) {
            fail(error,
                 QStringLiteral("A registry value cannot hold a line break: %1").arg(value.key));
            return false;
        }
    }
    return editRegistry(
        [&values](RegistryText& text) {
            for (const RegistryValue& value : values) {
                text.setValue(value.key, valueName(value), value.data);
            }
        },
        true, error);
}

bool removeFromRegistry(const QList<RegistryValue>& values, QString* error) {
    return editRegistry(
        [&values](RegistryText& text) {
            for (const RegistryValue& value : values) {
                text.removeValue(value.key, valueName(value));
            }
        },
        false, error);
}

std::optional<QString> readRegistry(const QString& key, const QString& name) {
    QString text;
    if (!readText(registryFilePath(), &text, nullptr)) {
        // Undecodable lines are someone else's; the values this reads are plain text.
        const os::ReadOutcome read = os::readRegularFile(registryFilePath(), LargestRegistry);
        if (!read.bytes) {
            return std::nullopt;
        }
        text = QString::fromUtf8(*read.bytes);
    }
    return RegistryText(text).value(key, valueName({key, name, {}}));
}

} // namespace talven::com
