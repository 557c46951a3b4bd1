#pragma once

#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "prjTalvenDLL/com.h"

#include <QString>

namespace talven {

// The host user object in objAD's User, read by name at each use: nothing is kept between
// reads, so the host's current values count. Each function throws toolkit::ToolkitError with a
// description when User holds no object (91), when the object does not answer the name (438)
// or when the read itself fails (the object's own error).

// One property of the user object, as the object returns it.
com::Variant readUserProperty(const QString& name);

// sqlconnection: the host's open database connection object. Also 91 when it holds no object,
// 13 when it holds something other than an object.
com::ComPtr<IDispatch> readSqlConnection();
// EmployeeCode, converted to text (13 when it does not convert, 94 for Null).
QString readEmployeeCode();
// employeename, converted to text.
QString readEmployeeName();

} // namespace talven
