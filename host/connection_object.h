#pragma once

#include "platform/data/connection.h"
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QString>

#include <atomic>
#include <thread>

namespace talven {

// The connection class hosts create by the registered name "prjTalvenDLL.Connection" and open
// with a connection string (platform/data/connection_string.h), then lend through their user
// object's sqlconnection. It owns the QSqlDatabase it opens, under a name of its own that it
// answers as ConnectionName, which is how the component finds it (host_connection.h).
// A connection it finds lost (the server restarted, the network dropped, the embedded files
// replaced) it opens again once with its connection string, for the component's statements and
// the host's Execute alike; while it cannot, State says closed.
class ConnectionObject final : public IDispatch {
public:
    static ConnectionObject* Create();
    // The object behind a dispatch pointer when it is this class (a new reference), else null.
    static ConnectionObject* of(IDispatch* dispatch);

    // The members, each raising toolkit::ToolkitError with the database's description.
    void Open(const QString& connectionString);
    void Close();
    void Execute(const QString& commandText);
    int State() const;
    // The connection as the component uses it: with the connection string's time limit, and
    // reopened through this object when lost. Throws when the object is not open.
    data::Connection connection();
    const QString& ConnectionString() const { return connectionString_; }
    const QString& ConnectionName() const { return connectionName_; }

    HRESULT TALVEN_STDCALL QueryInterface(REFIID riid, void** object) override;
    ULONG TALVEN_STDCALL AddRef() override;
    ULONG TALVEN_STDCALL Release() override;
    HRESULT TALVEN_STDCALL GetTypeInfoCount(UINT* count) override;
    HRESULT TALVEN_STDCALL GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT TALVEN_STDCALL GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                         DISPID* ids) override;
    HRESULT TALVEN_STDCALL Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                  UINT* argumentError) override;

private:
    ConnectionObject();
    ~ConnectionObject();

    // Opens the lost connection again; throws the plain "lost" failure when it cannot, and the
    // object counts as closed until a reopening works.
    void reopen(QSqlDatabase db);

    std::atomic<ULONG> references_{1};
    const std::thread::id creator_ = std::this_thread::get_id();
    QString connectionString_;
    QString connectionName_;
    int timeLimitSeconds_ = data::DefaultTimeLimitSeconds;
    bool lost_ = false;
};

} // namespace talven
