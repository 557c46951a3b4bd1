/*
 * Turns a connection string into an open, named QSqlDatabase, either SQLite files attached to an
 * in-memory database or an ODBC connection, and reopens such a connection in place. Settings are
 * not kept between calls: connectionStringValue parses the string anew at each lookup.
 * openConnectionString checks the time limit, then branches on Provider. The embedded path checks
 * or makes the files before it registers a connection; the ODBC path adapts the string before it
 * opens one. On failure both unregister the name, which Qt requires to happen after the local
 * QSqlDatabase copies are gone.
 */
#include "platform/data/connection_string.h"

#include "platform/data/data_error.h"

#include "platform/data/connection.h"
#include "platform/data/sqlite_functions.h"
#include "platform/os/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace talven::data {

namespace {

struct Pair {
    QString key;
    QString value;
};

// Reads pairs from left to right: "Data Source = /a ; Mode=ReadWrite" gives ("Data Source", "/a")
// and ("Mode", "ReadWrite"). Text with no further '=' ends the loop and is dropped. Repeated keys
// are all kept, in order, and connectionStringValue returns the first.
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
            // A quoted value keeps its semicolons and inner spaces: PWD={a;b};X=1 gives "a;b",
            // then X. Without a closing mark the value runs to the end of the text.
            pair.value = text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
            i = end < 0 ? text.size() : end + 1;
            // Anything between the closing mark and the next semicolon is skipped.
            const qsizetype semicolon = text.indexOf(u';', i);
            i = semicolon < 0 ? text.size() : semicolon + 1;
        } else {
            const qsizetype semicolon = text.indexOf(u';', i);
            const qsizetype end = semicolon < 0 ? text.size() : semicolon;
            pair.value = text.mid(i, end - i).trimmed();
            // This may step one past the end of the text, which the loop condition allows for.
            i = end + 1;
        }
        pairs.append(pair);
    }
    return pairs;
}

[[noreturn]] void failOpening(const QString& connectionName, const QSqlError& error) {
    // Qt wants no QSqlDatabase copy of the connection left at this point, so the caller resets its
    // own and passes the error as a copy taken earlier.
    QSqlDatabase::removeDatabase(connectionName);
    raiseDatabaseError(error);
}

// Each name serves twice, as the file's base name and as the schema that statements use. Changing
// one makes existing folders fail the check in requireEmbeddedFiles.
const char* const EmbeddedSchemas[] = {"patient_data", "station", "Build_File"};

// The embedded database holds patients' drawings: a new one is the user's alone, its folders
// mode 0700 and its files 0600 (SQLite gives its journals the file's mode). Something other
// than a regular file where a file goes (a link, planted or dangling) is refused, not followed.
void createPrivateFiles(const QString& folder) {
    if (const QString problem = os::makeFolders(folder); !problem.isEmpty()) {
        throw toolkit::ToolkitError(
            adErrProvider, QStringLiteral("Cannot make the database folder: %1").arg(problem));
    }
    for (const char* schema : EmbeddedSchemas) {
        const QString file =
            QDir(folder).filePath(QLatin1String(schema) + QLatin1String(".sqlite"));
        const QByteArray native = QFile::encodeName(file);
        struct stat info {};
        if (::lstat(native.constData(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) {
                throw toolkit::ToolkitError(
                    adErrProvider,
                    QStringLiteral("%1 is not a regular file; the database was not opened.")
                        .arg(QDir::toNativeSeparators(file)));
            }
            // An existing regular file is kept, so ReadWriteCreate on a folder that already holds
            // the database loses nothing; just the absent files are made.
            continue;
        }
        const int fd = os::createExclusiveFile(file);
        if (fd < 0 && errno != EEXIST) {
            throw toolkit::ToolkitError(adErrProvider,
                                        QStringLiteral("Cannot make the database file %1: %2")
                                            .arg(QDir::toNativeSeparators(file),
                                                 QString::fromLocal8Bit(std::strerror(errno))));
        }
        // An empty file is enough, since SQLite takes a file of zero length as an empty database.
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// A folder named by mistake must not become an empty database: the files are made
// only when the connection string asks for it.
void requireEmbeddedFiles(const QString& folder, bool create) {
    if (folder.isEmpty()) {
        throw toolkit::ToolkitError(
            adErrProvider, QStringLiteral("The connection string names no Data Source folder"));
    }
    if (create) {
        createPrivateFiles(folder);
        return;
    }
    // Collects the missing names so that one error lists them together: a folder with only
    // station.sqlite reports patient_data.sqlite and Build_File.sqlite.
    QStringList missing;
    for (const char* schema : EmbeddedSchemas) {
        if (!QFileInfo(QDir(folder).filePath(QLatin1String(schema) + QLatin1String(".sqlite")))
                 .isFile()) {
            missing.append(QLatin1String(schema) + QLatin1String(".sqlite"));
        }
    }
    if (!missing.isEmpty()) {
        throw DatabaseError(
            FailureKind::ConnectionLost,
            QStringLiteral("The Data Source folder %1 does not hold the database (%2 "
                           "missing). Check the folder's name; Mode=ReadWriteCreate makes a new, "
                           "empty database there.")
                .arg(folder, missing.join(QStringLiteral(", "))));
    }
}

// Opens db (an added QSQLITE connection) on the three files of folder; throws on failure and
// leaves it closed.
void openEmbeddedFiles(QSqlDatabase& db, const QString& folder) {
    // The main database stays in memory and the files are attached beside it, so each is reached
    // by its schema name and none is the unnamed default.
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        raiseDatabaseError(db.lastError());
    }
    for (const char* schema : EmbeddedSchemas) {
        QSqlQuery attach(db);
        // The schema name cannot be bound; it is one of the three names above.
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(QLatin1String(schema)));
        attach.addBindValue(
            QDir(folder).filePath(QLatin1String(schema) + QLatin1String(".sqlite")));
        if (!attach.exec()) {
            const QSqlError error = attach.lastError();
            // The error is copied first, then the query is replaced by an empty one, because a
            // statement still held on the connection would get in the way of closing it.
            attach = QSqlQuery();
            db.close();
            raiseDatabaseError(error, {}, failureKind(db, error));
        }
    }
    // SQLite functions belong to the open handle, so every opening, a reopening included, has to
    // register them again.
    registerSqliteFunctions(db);
}

bool createsFiles(const QString& connectionString) {
    const QString mode = connectionStringValue(connectionString, QStringLiteral("Mode"));
    if (mode.isEmpty() || mode.compare(QLatin1String("ReadWrite"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    if (mode.compare(QLatin1String("ReadWriteCreate"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    throw toolkit::ToolkitError(
        adErrProvider,
        QStringLiteral("Mode=%1 is not known: the embedded database opens with ReadWrite (the "
                       "default) or ReadWriteCreate")
            .arg(mode));
}

QSqlDatabase openEmbedded(const QString& connectionString, const QString& connectionName) {
    const QString folder = connectionStringValue(connectionString, QStringLiteral("Data Source"));
    // Runs before addDatabase, so a refused folder or an unknown Mode leaves no connection
    // registered.
    requireEmbeddedFiles(folder, createsFiles(connectionString));
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        openEmbeddedFiles(db, folder);
    } catch (...) {
        // Unwinding has already destroyed db when this handler runs, so no local copy is left when
        // the name is removed.
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return QSqlDatabase::database(connectionName, false);
}

// A string without a Provider yields an empty value here and is therefore treated as ODBC.
bool isEmbedded(const QString& connectionString) {
    return connectionStringValue(connectionString, QStringLiteral("Provider"))
               .compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

// The string the ODBC driver gets: the component's own key taken out.
QString odbcPart(const QString& connectionString) {
    // The semicolon before the key goes with it and the one after it stays: "DRIVER={X};Command
    // Timeout=30;UID=a" becomes "DRIVER={X};UID=a".
    static const QRegularExpression own(QStringLiteral(R"((^|;)\s*Command\s+Timeout\s*=[^;]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString odbc = connectionString;
    return odbc.replace(own, QString());
}

// psqlODBC hands libpq the options of its pqopt setting: keepalives and tcp_user_timeout give up
// a connection whose server or network stopped answering at the socket, within about the time
// limit, and connect_timeout bounds the opening. A string with its own pqopt keeps it.
QString withSocketLimits(const QString& odbc, int seconds) {
    const QString driver = connectionStringValue(odbc, QStringLiteral("DRIVER"));
    if (!driver.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) &&
        !driver.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive)) {
        return odbc;
    }
    if (!connectionStringValue(odbc, QStringLiteral("pqopt")).isEmpty()) {
        return odbc;
    }
    QString limited = odbc;
    if (!limited.trimmed().endsWith(u';')) {
        limited += u';';
    }
    // The first arg fills both places of %1, the second fills %2 in milliseconds. A limit of 10
    // gives keepalives_idle=10, connect_timeout=10 and tcp_user_timeout=10000; a silent peer on an
    // idle connection is given up after about 10 + 3 × 1 = 13 seconds.
    return limited + QStringLiteral("pqopt={keepalives=1 keepalives_idle=%1 keepalives_interval=1 "
                                    "keepalives_count=3 tcp_user_timeout=%2 connect_timeout=%1};")
                         .arg(seconds)
                         .arg(seconds * 1000);
}

QSqlDatabase openOdbc(const QString& connectionString, const QString& connectionName) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        // Qt returns an invalid connection when the driver plugin cannot be loaded, yet the name
        // is registered and has to be removed.
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw toolkit::ToolkitError(
                adErrProvider, QStringLiteral("The ODBC driver of the window toolkit is not "
                                              "installed (libqt6sql6-odbc)"));
        }
        const int seconds = timeLimitOf(connectionString);
        db.setDatabaseName(withSocketLimits(odbcPart(connectionString), seconds));
        // Every opening, the reopening of a lost connection included, waits at most the limit.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(seconds));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            // Drops the local copy before failOpening removes the connection.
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
    // A missing key and a key with an empty value look the same to callers, so "Mode=" means the
    // default mode.
    return {};
}

QSqlDatabase openConnectionString(const QString& connectionString, const QString& connectionName) {
    // Called for its exception alone: a bad Command Timeout is refused before files are made or a
    // connection is registered.
    timeLimitOf(connectionString);
    if (isEmbedded(connectionString)) {
        return openEmbedded(connectionString, connectionName);
    }
    return openOdbc(connectionString, connectionName);
}

void reopenConnection(QSqlDatabase& database, const QString& connectionString) {
    database.close();
    if (isEmbedded(connectionString)) {
        const QString folder =
            connectionStringValue(connectionString, QStringLiteral("Data Source"));
        // Passes false even when the string says ReadWriteCreate, so a database whose files
        // vanished is reported as lost and not replaced by an empty one.
        requireEmbeddedFiles(folder, false);
        openEmbeddedFiles(database, folder);
        return;
    }
    if (!database.open()) {
        const QSqlError error = database.lastError();
        database.close();
        // Whatever the driver reports, a failed reopening counts as a lost connection.
        raiseDatabaseError(error, {}, FailureKind::ConnectionLost);
    }
}

int timeLimitOf(const QString& connectionString) {
    const QString text = connectionStringValue(connectionString, QStringLiteral("Command Timeout"));
    if (text.isEmpty()) {
        return DefaultTimeLimitSeconds;
    }
    bool isNumber = false;
    const int seconds = text.toInt(&isNumber);
    // Text such as "abc" or "1.5", or a number too large for int, leaves isNumber false. Zero is
    // refused too; as an ODBC login timeout it would mean waiting without limit.
    if (!isNumber || seconds < 1 || seconds > 3600) {
        throw toolkit::ToolkitError(
            adErrProvider,
            QStringLiteral("Command Timeout=%1 is not a number of seconds from 1 to 3600")
                .arg(text));
    }
    return seconds;
}

} // namespace talven::data
