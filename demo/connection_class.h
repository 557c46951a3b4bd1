#pragma once

#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QString>

namespace demo {

// The component's own connection class, opened with the connection string: what the sample host
// lends for a hospital database, so that a connection lost under an open editor (a restarted
// server, a dropped network) is opened again by the component itself. Null with the reason in
// error when it cannot be created or opened.
IDispatch* openConnectionClass(const QString& connectionString, QString* error);

// The connection string of the embedded database whose three files are in folder.
QString embeddedConnectionString(const QString& folder);

} // namespace demo
