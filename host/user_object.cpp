/*
 * Reads named properties of the user object that the diagram currently holds and turns unusable
 * values into numbered errors. Each reader goes through readUserProperty, which fetches the user
 * from objAD every time; the text readers then convert the value, and readSqlConnection demands an
 * object.
 */
#include "host/user_object.h"

#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/com/late_binding.h"
#include "platform/toolkit/toolkit_error.h"

namespace talven {

namespace {

QString readUserText(const QString& name) {
    const com::Variant value = readUserProperty(name);
    // Follows references first, so a Null passed by reference is found too. Tested before the
    // conversion, so that Null is reported as 94 and not as a mismatch.
    const VARIANT* followed = com::dereferenced(*value);
    if (followed && followed->vt == VT_NULL) {
        throw toolkit::ToolkitError(94, QStringLiteral("Invalid use of Null (%1)").arg(name));
    }
    QString text;
    const HRESULT converted = com::variantToText(*value, &text);
    // Has to come before the general failure test, which would report an out-of-range date as 13
    // instead of 6.
    if (converted == DISP_E_OVERFLOW) {
        throw toolkit::ToolkitError(
            6, QStringLiteral("Overflow (%1 of the user object is a date out of range)").arg(name));
    }
    if (FAILED(converted)) {
        throw toolkit::ToolkitError(
            13, QStringLiteral("Type mismatch (%1 of the user object is not text)").arg(name));
    }
    return text;
}

} // namespace

com::Variant readUserProperty(const QString& name) {
    // If no diagram is held yet, objAD creates an empty one, whose missing user then leads to
    // error 91.
    IDispatch* user = objAD()->User();
    if (!user) {
        throw toolkit::ToolkitError(
            91, QStringLiteral("Object variable or With block variable not set (the diagram "
                               "object's User holds no user object to read %1 from)")
                    .arg(name));
    }
    return com::getProperty(user, name);
}

com::ComPtr<IDispatch> readSqlConnection() {
    const QString name = QStringLiteral("sqlconnection");
    const com::Variant value = readUserProperty(name);
    com::ComPtr<IDispatch> connection;
    if (FAILED(com::variantToDispatch(*value, &connection))) {
        throw toolkit::ToolkitError(
            13, QStringLiteral("Type mismatch (%1 of the user object is not an object)").arg(name));
    }
    // An object variant may hold a null pointer: the conversion succeeds, but there is nothing to
    // connect with. This is 91, while a value of another type is 13.
    if (!connection) {
        throw toolkit::ToolkitError(
            91, QStringLiteral("Object variable or With block variable not set (%1 of the user "
                               "object holds no connection)")
                    .arg(name));
    }
    return connection;
}

QString readEmployeeCode() {
    return readUserText(QStringLiteral("EmployeeCode"));
}

QString readEmployeeName() {
    return readUserText(QStringLiteral("employeename"));
}

} // namespace talven
