#include "host/connection_object.h"

#include "platform/com/dispatch_names.h"
#include "platform/com/error_info.h"
#include "platform/com/guid.h"
#include "platform/com/server_lifetime.h"
#include "platform/com/status.h"
#include "platform/com/text.h"
#include "platform/com/variant.h"
#include "platform/data/connection.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/data/database_failure.h"
#include "platform/data/driver_handles.h"
#include "storage/database_failure_words.h"

#include <QUuid>

#include <array>
#include <memory>
#include <new>

namespace talven {

namespace {

enum Member : DISPID {
    DispOpen = 1,
    DispClose,
    DispExecute,
    DispState,
    DispConnectionString,
    DispConnectionName
};

struct MemberName {
    const char16_t* name;
    DISPID id;
};
constexpr std::array<MemberName, 6> Members = {{{u"Open", DispOpen},
                                                {u"Close", DispClose},
                                                {u"Execute", DispExecute},
                                                {u"State", DispState},
                                                {u"ConnectionString", DispConnectionString},
                                                {u"ConnectionName", DispConnectionName}}};

constexpr int adStateClosed = 0;
constexpr int adStateOpen = 1;

// Asked for by the component only, to find its own class behind a host's sqlconnection.
// {F5A1C501-CB21-494E-AFEF-994B8F5501AF}
TALVEN_DEFINE_GUID(IID_ConnectionObjectItself, 0xF5A1C501, 0xCB21, 0x494E, 0xAF, 0xEF, 0x99, 0x4B,
                   0x8F, 0x55, 0x01, 0xAF);

bool isMethod(DISPID id) {
    return id == DispOpen || id == DispClose || id == DispExecute;
}

HRESULT textArgument(const DISPPARAMS* params, QString* text) {
    if (!params || params->cArgs != 1 || params->cNamedArgs != 0 || !params->rgvarg) {
        return DISP_E_BADPARAMCOUNT;
    }
    // A chain of references too long, or one that leads back to itself, is no text.
    const VARIANT* argument = com::dereferenced(params->rgvarg[0]);
    return argument ? com::variantToText(*argument, text) : DISP_E_TYPEMISMATCH;
}

} // namespace

ConnectionObject* ConnectionObject::Create() {
    return new ConnectionObject();
}

ConnectionObject* ConnectionObject::of(IDispatch* dispatch) {
    void* itself = nullptr;
    if (!dispatch || FAILED(dispatch->QueryInterface(IID_ConnectionObjectItself, &itself))) {
        return nullptr;
    }
    return static_cast<ConnectionObject*>(itself);
}

ConnectionObject::ConnectionObject() {
    com::objectCreated();
}

ConnectionObject::~ConnectionObject() {
    Close();
    com::objectDestroyed();
}

void ConnectionObject::Open(const QString& connectionString) {
    if (!connectionName_.isEmpty()) {
        if (lost_) {
            // A connection that was lost is given up for the new one.
            Close();
        } else {
            throw toolkit::ToolkitError(
                3705, QStringLiteral("Operation is not allowed when the object is open."));
        }
    }
    const int timeLimit = data::timeLimitOf(connectionString);
    const QString name = QStringLiteral("prjTalvenDLL.Connection-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces);
    data::openConnectionString(connectionString, name);
    connectionName_ = name;
    connectionString_ = connectionString;
    timeLimitSeconds_ = timeLimit;
    lost_ = false;
}

void ConnectionObject::Close() {
    lost_ = false;
    if (connectionName_.isEmpty()) {
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_.clear();
}

void ConnectionObject::reopen(QSqlDatabase db) {
    try {
        data::reopenConnection(db, connectionString_);
    } catch (const data::DatabaseError& failure) {
        // Told as the lost connection it is, with the driver's own words as the detail.
        lost_ = true;
        throw data::DatabaseError(data::FailureKind::ConnectionLost, failure.driverText());
    } catch (const toolkit::ToolkitError& failure) {
        lost_ = true;
        throw data::DatabaseError(data::FailureKind::ConnectionLost, failure.Description());
    }
    lost_ = false;
}

data::Connection ConnectionObject::connection() {
    if (connectionName_.isEmpty()) {
        throw toolkit::ToolkitError(
            data::adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed."));
    }
    data::Connection connection = data::Connection::named(connectionName_);
    connection.setTimeLimit(timeLimitSeconds_);
    AddRef();
    // The copies of the connection keep the object alive while they can reopen it.
    std::shared_ptr<ConnectionObject> owner(this,
                                            [](ConnectionObject* object) { object->Release(); });
    // The handle is taken here: the reopening may run on the thread that waits on the driver,
    // where Qt hands out no connection by name.
    connection.setReopen([owner, db = connection.database()] { owner->reopen(db); });
    return connection;
}

void ConnectionObject::Execute(const QString& commandText) {
    if (connectionName_.isEmpty()) {
        throw toolkit::ToolkitError(
            data::adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed."));
    }
    // The host's own statement goes to the server as the host wrote it, once. A connection
    // known to be gone (or found gone by a probe that changes nothing) is opened again before
    // the statement is sent; never while a transaction of the host's is open, which went with
    // it.
    const data::Connection lent = connection();
    const bool hostTransaction = lent.isAlive() && lent.hasOpenTransaction();
    if (!lent.isAlive() || (!hostTransaction && data::detail::connectionLost(lent.database()))) {
        reopen(lent.database());
    }
    try {
        lent.ExecuteAsWritten(commandText);
    } catch (const data::DatabaseError& failure) {
        // Once sent, the statement may have run on the server (an INSERT committed before its
        // answer was lost), so it is not sent again: the loss is reported. The connection is
        // opened again for the host's next statement where that is sound.
        if (failure.kind() == data::FailureKind::ConnectionLost && !hostTransaction) {
            try {
                reopen(lent.database());
            } catch (const toolkit::ToolkitError&) {
                // Still gone: State says so, and the next use tries again.
            }
        }
        throw;
    }
}

int ConnectionObject::State() const {
    if (connectionName_.isEmpty() || lost_) {
        return adStateClosed;
    }
    const data::Connection open = data::Connection::named(connectionName_);
    return open.isAlive() ? adStateOpen : adStateClosed;
}

HRESULT ConnectionObject::QueryInterface(REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (com::isMissing(&riid)) {
        return E_INVALIDARG;
    }
    if (riid == IID_ConnectionObjectItself) {
        *object = this;
        AddRef();
        return S_OK;
    }
    if (riid != IID_IUnknown && riid != IID_IDispatch) {
        return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

ULONG ConnectionObject::AddRef() {
    return ++references_;
}

ULONG ConnectionObject::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT ConnectionObject::GetTypeInfoCount(UINT* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT ConnectionObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) {
        *info = nullptr;
    }
    return DISP_E_BADINDEX;
}

HRESULT ConnectionObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                        DISPID* ids) {
    const HRESULT checked = com::beginGetIDsOfNames(riid, names, count, ids);
    if (FAILED(checked)) {
        return checked;
    }
    if (count == 0 || !names[0]) {
        return count == 0 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    const QString asked = QString::fromUtf16(names[0]);
    for (const MemberName& member : Members) {
        if (asked.compare(QString::fromUtf16(member.name), Qt::CaseInsensitive) == 0) {
            ids[0] = member.id;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT ConnectionObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO* exception, UINT*) {
    if (com::isMissing(&riid)) {
        return E_INVALIDARG;
    }
    // The connection is not locked: its members belong to the thread that created it, as the
    // database connection underneath does.
    if (std::this_thread::get_id() != creator_) {
        return RPC_E_WRONG_THREAD;
    }
    if (riid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (id < DispOpen || id > DispConnectionName) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (isMethod(id) ? !(flags & DISPATCH_METHOD)
                     : !(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const bool takesText = id == DispOpen || id == DispExecute;
    if (!takesText && params && params->cArgs != 0) {
        return DISP_E_BADPARAMCOUNT;
    }
    if (result) {
        com::initVariant(result);
    }
    try {
        QString text;
        if (takesText) {
            const HRESULT converted = textArgument(params, &text);
            if (FAILED(converted)) {
                return converted;
            }
        }
        switch (id) {
        case DispOpen:
            this->Open(text);
            break;
        case DispClose:
            this->Close();
            break;
        case DispExecute:
            this->Execute(text);
            break;
        case DispState:
            if (result) {
                result->vt = VT_I4;
                result->lVal = this->State();
            }
            break;
        default:
            if (result) {
                result->vt = VT_BSTR;
                result->bstrVal =
                    com::toBstr(id == DispConnectionString ? connectionString_ : connectionName_);
                if (!result->bstrVal) {
                    throw std::bad_alloc();
                }
            }
            break;
        }
        return S_OK;
    } catch (const toolkit::ToolkitError& failure) {
        if (!exception) {
            return E_FAIL;
        }
        com::fillExceptionInfo(exception, E_FAIL, QStringLiteral("prjTalvenDLL.Connection"),
                               failureDescription(failure));
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace talven
