#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace talven::data {

// The SHA-256 digest of the bytes (32 bytes), computed with the system's cryptography library,
// which uses the processor's SHA instructions where it has them: several times faster than
// Qt's own for the 2 MB images the history hashes. Throws std::bad_alloc only.
QByteArray sha256(QByteArrayView bytes);

// The same as 64 lowercase hex digits, as the image history writes it.
QByteArray sha256Hex(QByteArrayView bytes);

} // namespace talven::data
