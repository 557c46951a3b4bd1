#include "platform/data/connection_string.h"

#include "platform/data/data_error.h"

#include <QDir>
#include <QSqlQuery>

namespace talven::data {

namespace {

struct Pair {
    QString key;
    QString value;
};

QList<Pair> parse(const QString& text) {
    QList<Pair> pairs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf(u'=', i);
        if (equals < 0) {
            break;
        }
        Pair pair{text.mid(i, equals - i).trimmed(), QString()};
        i = equals + 1;
        while (i < text.size() && text[i] == u' ') {
            ++i;
        }
        if (i < text.size() && (text[i] == u'{' || text[i] == u'"')) {
            const QChar closing = text[i] == u'{' ? u'}' : u'"';
            const qsizetype end = text.indexOf(closing, i + 1);
            pair.value = text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
            i = end < 0 ? text.size() : end + 1;
            const qsizetype semicolon = text.indexOf(u';', i);
            i = semicolon < 0 ? text.size() : semicolon + 1;
        } else {
            const qsizetype semicolon = text.indexOf(u';', i);
            const qsizetype end = semicolon < 0 ? text.size() : semicolon;
            pair.value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        pairs.append(pair);
    }
    return pairs;
}

[[noreturn]] void failOpening(const QString& connectionName, const QSqlError& error) {
    QSqlDatabase::removeDatabase(connectionName);
    raiseDatabaseError(error);
}

QSqlDatabase openEmbedded(const QString& folder, const QString& connectionName) {
    if (folder.isEmpty()) {
        throw toolkit::ToolkitError(
            adErrProvider, QStringLiteral("The connection string names no Data Source folder"));
    }
    if (!QDir().mkpath(folder)) {
        throw toolkit::ToolkitError(
            adErrProvider, QStringLiteral("Cannot make the database folder %1").arg(folder));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            failOpening(connectionName, error);
        }
        for (const char* schema : {"patient_data", "station", "Build_File"}) {
            QSqlQuery attach(db);
            // The schema name cannot be bound; it is one of the three names above.
            attach.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(QLatin1String(schema)));
            attach.addBindValue(
                QDir(folder).filePath(QLatin1String(schema) + QLatin1String(".sqlite")));
            if (!attach.exec()) {
                const QSqlError error = attach.lastError();
                attach = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                failOpening(connectionName, error);
            }
        }
    }
    return QSqlDatabase::database(connectionName, false);
}

QSqlDatabase openOdbc(const QString& connectionString, const QString& connectionName) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw toolkit::ToolkitError(
                adErrProvider, QStringLiteral("The ODBC driver of the window toolkit is not "
                                              "installed (libqt6sql6-odbc)"));
        }
        db.setDatabaseName(connectionString);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            failOpening(connectionName, error);
        }
    }
    return QSqlDatabase::database(connectionName, false);
}

} // namespace

QString connectionStringValue(const QString& connectionString, const QString& key) {
    for (const Pair& pair : parse(connectionString)) {
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0) {
            return pair.value;
        }
    }
    return {};
}

QSqlDatabase openConnectionString(const QString& connectionString, const QString& connectionName) {
    if (connectionStringValue(connectionString, QStringLiteral("Provider"))
            .compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        return openEmbedded(connectionStringValue(connectionString, QStringLiteral("Data Source")),
                            connectionName);
    }
    return openOdbc(connectionString, connectionName);
}

} // namespace talven::data
