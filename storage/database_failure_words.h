#pragma once

#include "platform/data/database_failure.h"
#include "platform/toolkit/toolkit_error.h"

#include <QString>

namespace talven {

// The sentence the physician reads for a database failure of this kind; empty for a kind
// without plain words, which is told by the driver's text alone.
QString plainWords(data::FailureKind kind);

// A database failure as the physician reads it: its plain sentence with the driver's text below
// it as the detail, or the driver's text alone.
QString databaseFailureText(const data::DatabaseError& failure);

// The description that message boxes and the host are given for a failure: a database failure's
// in the words above, any other failure's own.
QString failureDescription(const toolkit::ToolkitError& failure);

} // namespace talven
