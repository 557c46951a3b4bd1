#pragma once

#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QString>

#include <atomic>
#include <thread>

namespace talven {

// The connection class hosts create by the registered name "prjTalvenDLL.Connection" and open
// with a connection string (platform/data/connection_string.h), then lend through their user
// object's sqlconnection. It owns the QSqlDatabase it opens, under a name of its own that it
// answers as ConnectionName, which is how the component finds it (host_connection.h).
class ConnectionObject final : public IDispatch {
public:
    static ConnectionObject* Create();

    // The members, each raising toolkit::ToolkitError with the database's description.
    void Open(const QString& connectionString);
    void Close();
    void Execute(const QString& commandText);
    int State() const;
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

    std::atomic<ULONG> references_{1};
    const std::thread::id creator_ = std::this_thread::get_id();
    QString connectionString_;
    QString connectionName_;
};

} // namespace talven
