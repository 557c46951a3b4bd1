#include "platform/data/sha256.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

namespace talven::data {

QByteArray sha256(QByteArrayView bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) ==
            1 &&
        length == 32) {
        return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length));
    }
    // libcrypto could not give its digest (no memory, a provider it could not load): the same
    // digest, slower.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace talven::data
