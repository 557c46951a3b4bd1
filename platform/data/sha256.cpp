#include "platform/data/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace talven::data {

QByteArray sha256(QByteArrayView bytes) {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    // EVP_Digest fails only when it cannot allocate its context.
    if (EVP_Digest(bytes.data(), size_t(bytes.size()),
                   reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(),
                   nullptr) != 1 ||
        length != 32) {
        throw std::bad_alloc();
    }
    return digest;
}

QByteArray sha256Hex(QByteArrayView bytes) {
    return sha256(bytes).toHex();
}

} // namespace talven::data
