#pragma once

#include "platform/com/registry.h"

#include <QList>
#include <QString>

namespace talven {

// The registry values that make the connection class creatable by its registered name
// "prjTalvenDLL.Connection": the class with its registered name, library and threading model,
// and the registered name.
QList<com::RegistryValue> connectionClassRegistration(const QString& libraryPath);

} // namespace talven
