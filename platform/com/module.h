#pragma once

#include <QString>

namespace talven::com {

// Absolute path of the library (or program) whose code holds address; empty when unknown.
QString modulePath(const void* address);

// Keeps that library loaded until the process ends, whatever its host unloads later: once it
// has started the window toolkit, its code must stay for the toolkit's objects.
void pinModule(const void* address);

} // namespace talven::com
