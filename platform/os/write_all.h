#pragma once

#include <QByteArray>

namespace talven::os {

// Writes every byte to the descriptor, going on after interrupted and partial writes. False
// with errno set when the system refused (a write that stores nothing counts as ENOSPC).
bool writeAll(int fd, const QByteArray& bytes);

} // namespace talven::os
