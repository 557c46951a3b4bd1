/*
 * Opens a connection under a unique name, loads the schema script for its kind and lets a test run
 * statements and read rows on it. Failures travel through the public error string: the constructor
 * takes each further step only while it is empty, and ok reports just that. Later calls of run and
 * rows write to the same string and do not clear it, so after an expected failure ok stays false
 * until the test empties it. The connection itself is kept in Qt's registry and looked up by name.
 */
#pragma once

// A database for one test: the embedded SQLite form (three files in a temporary folder,
// attached as patient_data, station and Build_File), or the private PostgreSQL server that the
// "postgres" CTest fixture starts, reached through QODBC and psqlODBC. Both get the tables of
// tests/database; the server's patient image rows are removed at the start of each test.

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

class TestDatabase {
public:
    enum class Kind { Sqlite, Postgres };

    // The ODBC connection string the fixture wrote, empty when no server was started.
    static QString postgresConnectionString() {
        const QByteArray file = qgetenv("TALVEN_PG_CONNECTION_FILE");
        if (file.isEmpty()) {
            return {};
        }
        QFile in(QString::fromLocal8Bit(file));
        if (!in.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Trimming keeps a line end in the file out of the connection string.
        return QString::fromUtf8(in.readAll()).trimmed();
    }

    // The UUID lets several of these objects live side by side, since adding a connection under a
    // name in use replaces the earlier one.
    explicit TestDatabase(Kind kind = Kind::Sqlite)
        : kind_(kind), name_(QStringLiteral("test-") + QUuid::createUuid().toString()) {
        if (kind == Kind::Sqlite) {
            openSqlite();
        } else {
            openPostgres();
        }
        if (error.isEmpty()) {
            runScript(QStringLiteral(TALVEN_TEST_SQL_DIR) +
                      (kind == Kind::Sqlite ? QStringLiteral("/schema_sqlite.sql")
                                            : QStringLiteral("/schema_postgres.sql")));
        }
        // The SQLite files are new for each object, but the server keeps its rows from one test to
        // the next.
        if (error.isEmpty() && kind == Kind::Postgres) {
            run(QStringLiteral("DELETE FROM patient_data.tbpatientimage"));
        }
    }
    ~TestDatabase() {
        {
            // The inner block destroys this handle before removeDatabase, which warns of a
            // connection still in use while a copy exists.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool ok() const { return error.isEmpty(); }
    Kind kind() const { return kind_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    const QString& connectionName() const { return name_; }
    // The folder of the SQLite files.
    QString folder() const { return dir_.path(); }
    QString file(const QString& database) const {
        return QDir(dir_.path()).filePath(database + QStringLiteral(".sqlite"));
    }

    // Runs a statement with bound values; false (with error set) on failure.
    bool run(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(db());
        if (!query.prepare(sql)) {
            error = query.lastError().text();
            return false;
        }
        // Values are bound by position, the first to the first placeholder.
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            error = query.lastError().text() + QStringLiteral(" in ") + sql;
            return false;
        }
        return true;
    }
    // The rows of a query, each a list of its values.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {}) {
        QList<QVariantList> result;
        QSqlQuery query(db());
        query.setForwardOnly(true);
        query.prepare(sql);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        // A failed query gives an empty list, as does one without rows; only error tells them
        // apart.
        if (!query.exec()) {
            error = query.lastError().text();
            return result;
        }
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i) {
                row.append(query.value(i));
            }
            result.append(row);
        }
        return result;
    }

    QString error;

private:
    void openSqlite() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        // The main database stays in memory; the tables belong in the files attached below, which
        // SQLite creates on attaching.
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            error = db.lastError().text();
            return;
        }
        for (const QString& schema : {QStringLiteral("patient_data"), QStringLiteral("station"),
                                      QStringLiteral("Build_File")}) {
            if (!run(QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema), {file(schema)})) {
                return;
            }
        }
    }
    void openPostgres() {
        const QString connection = postgresConnectionString();
        if (connection.isEmpty()) {
            // Setting error makes the constructor skip the script and the delete, and ok return
            // false.
            error = QStringLiteral("no PostgreSQL server was started for this run");
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db.setDatabaseName(connection);
        if (!db.open()) {
            error = db.lastError().text();
        }
    }
    void runScript(const QString& path) {
        QFile script(path);
        if (!script.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read ") + path;
            return;
        }
        QStringList lines;
        // Comment lines go before the text is split, so a semicolon in one cannot cut a statement
        // in two. The split takes every other semicolon as an end, so the scripts must hold none
        // inside a literal or a trigger body.
        for (const QString& line : QString::fromUtf8(script.readAll()).split(u'\n')) {
            if (!line.trimmed().startsWith(QStringLiteral("--"))) {
                lines.append(line);
            }
        }
        for (const QString& statement : lines.join(u'\n').split(u';')) {
            // The first failing statement ends the script, with its text in error if it failed
            // while executing.
            if (!statement.trimmed().isEmpty() && !run(statement.trimmed())) {
                return;
            }
        }
    }

    Kind kind_;
    QString name_;
    // Members are destroyed after the destructor's body, so the folder is removed once the
    // connection is closed.
    QTemporaryDir dir_;
};
