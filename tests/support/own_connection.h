#pragma once

// The component's own connection class, opened with a connection string for a test database
// and lent to the module-wide diagram object through a host user object, as a host without a
// connection of its own does.

#include "host/clsAnatomicalDiagram.h"
#include "host/connection_object.h"
#include "host/modAD.h"
#include "prjTalvenDLL/host_user.h"
#include "support/test_database.h"

class OwnConnection {
public:
    // The connection string of a test database, with a statement time limit of its own.
    static QString connectionStringOf(const TestDatabase& db, int timeLimitSeconds = 10) {
        const QString limit = QStringLiteral("Command Timeout=%1").arg(timeLimitSeconds);
        if (db.kind() == TestDatabase::Kind::Sqlite) {
            return QStringLiteral("Provider=SQLite;Data Source=%1;%2").arg(db.folder(), limit);
        }
        QString server = TestDatabase::postgresConnectionString();
        if (!server.endsWith(u';')) {
            server += u';';
        }
        return server + limit;
    }

    explicit OwnConnection(const QString& connectionString,
                           const QString& employeeCode = QStringLiteral("DR-TEST")) {
        object = talven::ConnectionObject::Create();
        try {
            object->Open(connectionString);
        } catch (const talven::toolkit::ToolkitError& failure) {
            error = failure.Description();
        }
        user = new prjTalvenDLL::HostUser();
        user->setSqlConnection(object);
        user->setEmployeeCode(reinterpret_cast<const OLECHAR*>(employeeCode.utf16()));
        user->setEmployeeName(u"DR. TEST");
        talven::objAD()->setUser(user);
    }
    ~OwnConnection() {
        talven::objAD()->setUser(nullptr);
        user->Release();
        object->Release();
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    talven::ConnectionObject* object = nullptr;
    prjTalvenDLL::HostUser* user = nullptr;
    QString error;
};
