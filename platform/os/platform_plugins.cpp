/*
 * Finds platform plugins by searching folders and reading the metadata in each library.
 * pluginFolders gives the folders in order of preference, platformPlugins turns them into a list
 * of files with their keys, and the two lookups go through that list, so a plugin in an earlier
 * folder wins. platformCandidates stands apart and reads only the environment. Nothing is cached:
 * each lookup reads the folders again.
 */
#include "platform/os/platform_plugins.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>

namespace talven::os {

namespace {

// Compared exactly with the interface name in a library's metadata, so that other kinds of plugins
// in the same folders are passed over.
const QLatin1String
    PlatformInterface("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3");

QStringList pluginFolders() {
    QStringList folders;
    const QString direct = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!direct.isEmpty()) {
        // The variable may name the folder of the plugins or the one above it, so both are
        // searched.
        folders << direct << direct + QStringLiteral("/platforms");
    }
    const QStringList pluginPaths =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& path : pluginPaths) {
        folders << path + QStringLiteral("/platforms");
    }
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    // This link leads to the running program's file; the result is empty when it cannot be
    // resolved.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty()) {
        folders << QFileInfo(program).absolutePath() + QStringLiteral("/platforms");
    }
    return folders;
}

struct Plugin {
    QString file;
    QStringList keys;
};

// A folder reached in two ways yields its plugins twice. The lookups allow for that: one takes the
// first match, the other drops repeated keys.
QList<Plugin> platformPlugins() {
    QList<Plugin> plugins;
    const QStringList folders = pluginFolders();
    for (const QString& folder : folders) {
        // Sorted by name, so that the choice within a folder does not depend on the order on the
        // disk.
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            if (!QLibrary::isLibrary(file.fileName())) {
                continue;
            }
            const QJsonObject metaData = QPluginLoader(file.absoluteFilePath()).metaData();
            if (metaData.value(QLatin1String("IID")).toString() != PlatformInterface) {
                continue;
            }
            Plugin plugin{file.absoluteFilePath(), {}};
            const QJsonArray keys = metaData.value(QLatin1String("MetaData"))
                                        .toObject()
                                        .value(QLatin1String("Keys"))
                                        .toArray();
            for (const QJsonValue& key : keys) {
                plugin.keys << key.toString();
            }
            plugins << plugin;
        }
    }
    return plugins;
}

} // namespace

QStringList platformCandidates() {
    const QString named = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!named.isEmpty()) {
        return named.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    QStringList candidates;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")) {
        candidates << QStringLiteral("wayland");
    }
    // X follows Wayland as the fallback, so without QT_QPA_PLATFORM the list is never empty.
    candidates << QStringLiteral("xcb");
    return candidates;
}

// Expects the bare name: "linuxfb:fb=/dev/fb1" as a whole would match no "linuxfb" key.
QString platformPluginFile(const QString& key) {
    const QList<Plugin> plugins = platformPlugins();
    for (const Plugin& plugin : plugins) {
        if (plugin.keys.contains(key, Qt::CaseInsensitive)) {
            return plugin.file;
        }
    }
    return QString();
}

QStringList availablePlatforms() {
    QStringList keys;
    const QList<Plugin> plugins = platformPlugins();
    for (const Plugin& plugin : plugins) {
        for (const QString& key : plugin.keys) {
            // Keys that differ only in case are one platform; the first spelling found is kept.
            if (!keys.contains(key, Qt::CaseInsensitive)) {
                keys << key;
            }
        }
    }
    return keys;
}

} // namespace talven::os
