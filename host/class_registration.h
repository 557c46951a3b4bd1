#pragma once

#include "platform/com/registry.h"

#include <QList>
#include <QString>

namespace talven {

// The registry values that make clsAnatomicalDiagram creatable by its registered name: the
// class with its registered name, library (at libraryPath) and threading model, the
// registered name, the default interface and the type library.
QList<com::RegistryValue> classRegistration(const QString& libraryPath);

} // namespace talven
