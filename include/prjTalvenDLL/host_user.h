#pragma once

// Ready-made objects for C++ hosts: a dispatch object that answers named properties, and the
// host user object the diagram object's User property carries. Header only; the objects live
// in the host's code.
//
// The component reads the user object's properties sqlconnection, EmployeeCode and
// employeename by name (GetIDsOfNames, then Invoke with DISPATCH_PROPERTYGET) each time it
// needs one, so a host may change them while the editor is open. Any other IDispatch object
// that answers these names will do as well.

#ifndef __cplusplus
#error "prjTalvenDLL/host_user.h is for C++ hosts"
#endif

#include "prjTalvenDLL/com.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace prjTalvenDLL {

// A reference-counted object whose read-only properties are looked up by name,
// case-insensitively. Create it with new (it starts with one reference, the creator's) and let
// the last Release delete it.
class NamedProperties : public IDispatch {
public:
    NamedProperties() = default;
    NamedProperties(const NamedProperties&) = delete;
    NamedProperties& operator=(const NamedProperties&) = delete;

    // Sets a property to a copy of value, adding it when the name is new.
    void setProperty(const OLECHAR* name, const VARIANT& value) {
        Property* property = find(name);
        if (!property) {
            properties_.push_back(Property{name, {}});
            property = &properties_.back();
            VariantInit(&property->value);
        }
        if (FAILED(VariantCopy(&property->value, &value))) {
            throw std::bad_alloc();
        }
    }
    void setText(const OLECHAR* name, const OLECHAR* text) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text ? text : u"");
        if (!value.bstrVal) {
            throw std::bad_alloc();
        }
        setProperty(name, value);
        VariantClear(&value);
    }
    // Holds its own reference to object (null is no object).
    void setObject(const OLECHAR* name, IDispatch* object) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_DISPATCH;
        value.pdispVal = object;
        setProperty(name, value); // VariantCopy adds the reference
    }

    HRESULT TALVEN_STDCALL QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG TALVEN_STDCALL AddRef() override { return ++references_; }
    ULONG TALVEN_STDCALL Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT TALVEN_STDCALL GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT TALVEN_STDCALL GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return DISP_E_BADINDEX;
    }
    HRESULT TALVEN_STDCALL GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                         DISPID* ids) override {
        if (riid != IID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        if (!names || !ids) {
            return E_POINTER;
        }
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
        }
        if (count == 0) {
            return S_OK;
        }
        for (std::size_t i = 0; i < properties_.size(); ++i) {
            if (sameName(properties_[i].name.c_str(), names[0])) {
                ids[0] = DISPID(i + 1);
                // The properties take no arguments, so no argument name is known.
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT TALVEN_STDCALL Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO*, UINT*) override {
        if (riid != IID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        if (id < 1 || std::size_t(id) > properties_.size() ||
            !(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (params && params->cArgs != 0) {
            return DISP_E_BADPARAMCOUNT;
        }
        if (!result) {
            return S_OK;
        }
        return VariantCopy(result, &properties_[std::size_t(id - 1)].value);
    }

protected:
    virtual ~NamedProperties() {
        for (Property& property : properties_) {
            VariantClear(&property.value);
        }
    }

private:
    struct Property {
        std::u16string name;
        VARIANT value;
    };

    static OLECHAR folded(OLECHAR c) {
        return c >= u'A' && c <= u'Z' ? OLECHAR(c - u'A' + u'a') : c;
    }
    static bool sameName(const OLECHAR* a, const OLECHAR* b) {
        if (!a || !b) {
            return false;
        }
        for (; *a && *b; ++a, ++b) {
            if (folded(*a) != folded(*b)) {
                return false;
            }
        }
        return *a == *b;
    }
    Property* find(const OLECHAR* name) {
        for (Property& property : properties_) {
            if (sameName(property.name.c_str(), name)) {
                return &property;
            }
        }
        return nullptr;
    }

    std::vector<Property> properties_;
    ULONG references_ = 1;
};

// The host's object for the logged-in user: sqlconnection (the open database connection
// object, none until set), EmployeeCode and employeename (empty texts until set).
class HostUser : public NamedProperties {
public:
    HostUser() {
        setObject(u"sqlconnection", nullptr);
        setText(u"EmployeeCode", u"");
        setText(u"employeename", u"");
    }
    void setSqlConnection(IDispatch* connection) { setObject(u"sqlconnection", connection); }
    void setEmployeeCode(const OLECHAR* code) { setText(u"EmployeeCode", code); }
    void setEmployeeName(const OLECHAR* name) { setText(u"employeename", name); }

protected:
    ~HostUser() override = default;
};

} // namespace prjTalvenDLL
