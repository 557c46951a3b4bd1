/*
 * Turns the object a host lends as sqlconnection into a data-layer connection. An object of this
 * library's own class gives the connection it holds; any other is asked for ConnectionName, and
 * that text selects the connection. hostConnection reads the object from the current user first,
 * so a host that swaps it is followed at the next call.
 */
#include "host/host_connection.h"

#include "host/connection_object.h"
#include "host/user_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/late_binding.h"
#include "platform/com/variant.h"
#include "platform/toolkit/toolkit_error.h"

namespace talven {

namespace {

com::Variant readConnectionName(IDispatch* connection) {
    try {
        return com::getProperty(connection, QStringLiteral("ConnectionName"));
    } catch (const toolkit::ToolkitError& failure) {
        // Only error 438 is reworded, to say which property is absent; other errors pass on
        // unchanged.
        if (failure.Number() != 438) {
            throw;
        }
        throw toolkit::ToolkitError(
            438, QStringLiteral("Object doesn't support this property or method (the "
                                "sqlconnection object answers no ConnectionName)"));
    }
}

} // namespace

data::Connection connectionFromDispatch(IDispatch* connection) {
    if (ConnectionObject* own = ConnectionObject::of(connection)) {
        // Takes over the reference that came with own, so it is released on return, after the
        // result has been made.
        const auto held = com::ComPtr<ConnectionObject>::adopt(own);
        return own->connection();
    }
    const com::Variant name = readConnectionName(connection);
    QString connectionName;
    if (FAILED(com::variantToText(*name, &connectionName))) {
        throw toolkit::ToolkitError(
            13, QStringLiteral("Type mismatch (ConnectionName of the sqlconnection object is not "
                               "text)"));
    }
    return data::Connection::named(connectionName);
}

data::Connection hostConnection() {
    const com::ComPtr<IDispatch> connection = readSqlConnection();
    return connectionFromDispatch(connection.get());
}

} // namespace talven
