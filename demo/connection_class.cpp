/*
 * Creates the component's connection object through its class factory, without the registry, and
 * opens it by calling its Open method by name through IDispatch. Failures come back as a null
 * pointer with a message.
 */
#include "connection_class.h"

namespace demo {

namespace {

// A BSTR carries its length, so the text is not cut at an embedded null character; a null BSTR is
// an empty string.
QString textOf(BSTR text) {
    return text ? QString::fromUtf16(text, SysStringLen(text)) : QString();
}

} // namespace

QString embeddedConnectionString(const QString& folder) {
    // Braces keep semicolons in the folder's name; a name with a closing brace is quoted.
    const QString quoted = folder.contains(u'}') ? u'"' + folder + u'"' : u'{' + folder + u'}';
    return QStringLiteral("Provider=SQLite;Data Source=") + quoted;
}

// The caller owns the returned reference and must release it. error is written without a check, so
// it must not be null.
IDispatch* openConnectionClass(const QString& connectionString, QString* error) {
    IClassFactory* factory = nullptr;
    HRESULT status =
        DllGetClassObject(CLSID_Connection, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    IDispatch* connection = nullptr;
    if (SUCCEEDED(status)) {
        status =
            factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&connection));
        factory->Release();
    }
    // The cast to unsigned prints a failure code as eight hex digits, such as 0x80004005, not as a
    // negative number.
    if (FAILED(status) || !connection) {
        *error = QStringLiteral("the connection class could not be created (0x%1)")
                     .arg(quint32(status), 8, 16, QLatin1Char('0'));
        return nullptr;
    }
    QString open = QStringLiteral("Open");
    LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(open.data())};
    DISPID id = DISPID_UNKNOWN;
    status = connection->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    // The variant owns this string from here on; VariantClear() frees it whether or not Invoke()
    // was reached.
    argument.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(connectionString.utf16()));
    DISPPARAMS parameters{&argument, nullptr, 1, 0};
    EXCEPINFO exception{};
    if (SUCCEEDED(status)) {
        status = connection->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD, &parameters, nullptr,
                                    &exception, nullptr);
    }
    VariantClear(&argument);
    if (FAILED(status)) {
        *error = status == DISP_E_EXCEPTION
                     ? textOf(exception.bstrDescription)
                     : QStringLiteral("the connection could not be opened (0x%1)")
                           .arg(quint32(status), 8, 16, QLatin1Char('0'));
        // The caller of Invoke() owns these strings. They are null if no exception was filled in,
        // which SysFreeString() accepts.
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrHelpFile);
        connection->Release();
        return nullptr;
    }
    return connection;
}

} // namespace demo
