#include "platform/com/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <utility>

namespace talven::com {

namespace {

const QLatin1String DefaultValueName("@");

// The file's text form. QSettings keys use "/" between parts; the last part is the value name.
bool readClasses(QIODevice& device, QSettings::SettingsMap& map) {
    QTextStream in(&device);
    in.setEncoding(QStringConverter::Utf8);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2);
            section.replace(QLatin1Char('\\'), QLatin1Char('/'));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || section.isEmpty()) {
            return false;
        }
        map.insert(section + QLatin1Char('/') + line.left(equals).trimmed(), line.mid(equals + 1));
    }
    return true;
}

bool writeClasses(QIODevice& device, const QSettings::SettingsMap& map) {
    QMap<QString, QList<std::pair<QString, QString>>> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        QString section = it.key().left(slash);
        section.replace(QLatin1Char('/'), QLatin1Char('\\'));
        sections[section].append({it.key().mid(slash + 1), it.value().toString()});
    }
    QTextStream out(&device);
    out.setEncoding(QStringConverter::Utf8);
    out << "; Per-user class registry\n";
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        out << "\n[" << it.key() << "]\n";
        for (const auto& [name, data] : it.value()) {
            out << name << '=' << data << '\n';
        }
    }
    return out.status() == QTextStream::Ok;
}

QSettings::Format classesFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readClasses, writeClasses);
    return format;
}

QString settingsKey(const RegistryValue& value) {
    QString key = value.key;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key + QLatin1Char('/') + (value.name.isEmpty() ? QString(DefaultValueName) : value.name);
}

// The key as the file already spells it, or as given when it is new.
QString storedKey(const QSettings& settings, const QString& key) {
    const QStringList keys = settings.allKeys();
    for (const QString& existing : keys) {
        if (existing.compare(key, Qt::CaseInsensitive) == 0) {
            return existing;
        }
    }
    return key;
}

bool writable(const RegistryValue& value) {
    const auto breaksLine = [](const QString& text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    return !value.key.isEmpty() && !breaksLine(value.key) && !breaksLine(value.name) &&
           !breaksLine(value.data) && !value.name.contains(QLatin1Char('=')) &&
           !value.key.contains(QLatin1Char(']'));
}

bool finish(QSettings& settings, QString* error) {
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error) {
            *error = QStringLiteral("Cannot write the class registry %1").arg(settings.fileName());
        }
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
            if (error) {
                *error =
                    QStringLiteral("A registry value cannot hold a line break: %1").arg(value.key);
            }
            return false;
        }
    }
    const QString path = registryFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error) {
            *error = QStringLiteral("Cannot create the folder of %1").arg(path);
        }
        return false;
    }
    QSettings settings(path, classesFormat());
    settings.sync();
    for (const RegistryValue& value : values) {
        settings.setValue(storedKey(settings, settingsKey(value)), value.data);
    }
    return finish(settings, error);
}

bool removeFromRegistry(const QList<RegistryValue>& values, QString* error) {
    const QString path = registryFilePath();
    if (!QFileInfo::exists(path)) {
        return true;
    }
    QSettings settings(path, classesFormat());
    settings.sync();
    for (const RegistryValue& value : values) {
        const QString key = storedKey(settings, settingsKey(value));
        if (!settings.contains(key)) {
            continue;
        }
        // QSettings also removes everything below a key; a subkey named like the value stays.
        QList<std::pair<QString, QVariant>> below;
        const QString prefix = key + QLatin1Char('/');
        const QStringList keys = settings.allKeys();
        for (const QString& other : keys) {
            if (other.startsWith(prefix)) {
                below.append({other, settings.value(other)});
            }
        }
        settings.remove(key);
        for (const auto& [other, data] : below) {
            settings.setValue(other, data);
        }
    }
    return finish(settings, error);
}

std::optional<QString> readRegistry(const QString& key, const QString& name) {
    const QString path = registryFilePath();
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    QSettings settings(path, classesFormat());
    settings.sync();
    const QString stored = storedKey(settings, settingsKey({key, name, {}}));
    if (!settings.contains(stored)) {
        return std::nullopt;
    }
    return settings.value(stored).toString();
}

} // namespace talven::com
