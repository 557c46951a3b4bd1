#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace talven::data {

// The SHA-256 of bytes, 32 bytes long. Through OpenSSL's libcrypto, which uses the processor's
// SHA instructions where it has them: Qt 6.4's own SHA-256 takes about 7 ms a megabyte, several
// times longer than reading a stored image from the database.
QByteArray sha256(QByteArrayView bytes);

} // namespace talven::data
