#pragma once

#include "platform/com/com_ptr.h"
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QString>

#include <atomic>
#include <thread>

namespace talven {

// The diagram object: the patient and user context the host fills in before ShowForm. It
// stores what it is given and checks nothing. The editor reads the same storage through the
// C++ members below that the host reaches through _clsAnatomicalDiagram.
class clsAnatomicalDiagram final : public _clsAnatomicalDiagram, public ISupportErrorInfo {
public:
    // A new object with all properties empty, holding one reference: the caller's.
    static clsAnatomicalDiagram* Create();

    QString mvarHospNum;
    QString mvarIdNum;
    QString mvarGender;
    QString mvarDepartment;

    QString FrontBack() const { return frontBack_; }
    void setFrontBack(const QString& name) { frontBack_ = name; }
    QString Side() const { return side_; }
    void setSide(const QString& name) { side_ = name; }
    // The host user object; null when there is none. The object keeps its own reference.
    IDispatch* User() const { return user_.get(); }
    void setUser(IDispatch* user) { user_ = com::ComPtr<IDispatch>(user); }

    // IUnknown
    HRESULT TALVEN_STDCALL QueryInterface(REFIID riid, void** object) override;
    ULONG TALVEN_STDCALL AddRef() override;
    ULONG TALVEN_STDCALL Release() override;

    // IDispatch (diagram_dispatch.cpp)
    HRESULT TALVEN_STDCALL GetTypeInfoCount(UINT* count) override;
    HRESULT TALVEN_STDCALL GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT TALVEN_STDCALL GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                         DISPID* ids) override;
    HRESULT TALVEN_STDCALL Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                  UINT* argumentError) override;

    // _clsAnatomicalDiagram
    HRESULT TALVEN_STDCALL get_mvarHospNum(BSTR* value) override;
    HRESULT TALVEN_STDCALL put_mvarHospNum(BSTR value) override;
    HRESULT TALVEN_STDCALL get_mvarIdNum(BSTR* value) override;
    HRESULT TALVEN_STDCALL put_mvarIdNum(BSTR value) override;
    HRESULT TALVEN_STDCALL get_mvarGender(BSTR* value) override;
    HRESULT TALVEN_STDCALL put_mvarGender(BSTR value) override;
    HRESULT TALVEN_STDCALL get_mvarDepartment(BSTR* value) override;
    HRESULT TALVEN_STDCALL put_mvarDepartment(BSTR value) override;
    HRESULT TALVEN_STDCALL get_User(IDispatch** value) override;
    HRESULT TALVEN_STDCALL put_User(IDispatch* value) override;
    HRESULT TALVEN_STDCALL putref_User(IDispatch* value) override;
    HRESULT TALVEN_STDCALL put_Side(BSTR value) override;
    HRESULT TALVEN_STDCALL get_Side(BSTR* value) override;
    HRESULT TALVEN_STDCALL put_FrontBack(BSTR value) override;
    HRESULT TALVEN_STDCALL get_FrontBack(BSTR* value) override;
    // Opens the editor window modally for this object (modAD.cpp).
    HRESULT TALVEN_STDCALL ShowForm() override;

    // ISupportErrorInfo
    HRESULT TALVEN_STDCALL InterfaceSupportsErrorInfo(REFIID riid) override;

    clsAnatomicalDiagram(const clsAnatomicalDiagram&) = delete;
    clsAnatomicalDiagram& operator=(const clsAnatomicalDiagram&) = delete;

private:
    clsAnatomicalDiagram();
    ~clsAnatomicalDiagram();

    // Begins a call of a member other than the unknown interface's: refuses it with
    // RPC_E_WRONG_THREAD on another thread than the creator's (the object is not locked), and
    // otherwise clears the error information of an earlier failure, so that GetErrorInfo
    // answers for this call.
    HRESULT enterCall() const;
    HRESULT readText(const QString& field, BSTR* value) const;
    HRESULT writeText(QString& field, BSTR value);

    const std::thread::id creator_ = std::this_thread::get_id();
    std::atomic<ULONG> references_{1};
    QString frontBack_;
    QString side_;
    com::ComPtr<IDispatch> user_;
};

} // namespace talven
