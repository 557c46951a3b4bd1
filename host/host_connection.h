#pragma once

#include "platform/data/connection.h"
#include "prjTalvenDLL/com.h"

namespace talven {

// The database connection a host lends through its user object's sqlconnection, as the data
// layer's connection. The object may be the component's own connection class (created by its
// registered name and opened with a connection string) or any dispatch object whose text
// property ConnectionName names an open QSqlDatabase of this process (what a C++ host that
// already has one does). Throws toolkit::ToolkitError with a description when the object is
// missing, answers no ConnectionName, or names no open connection.
data::Connection connectionFromDispatch(IDispatch* connection);

// objAD.User.sqlconnection, read afresh, as above.
data::Connection hostConnection();

} // namespace talven
