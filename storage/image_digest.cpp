#include "storage/image_digest.h"

#include "platform/data/sha256.h"

#include <exception>
#include <system_error>

namespace talven {

namespace {

// What a digest that could not be taken compares as: never equal to a stored image's, so a save
// asks before it replaces the row rather than taking it for the one this window read.
const QByteArray NotTaken = QByteArrayLiteral("digest not taken");

QByteArray digestOnItsThread(const QVariant& image) {
    try {
        return ImageDigest::now(image);
    } catch (const std::exception&) {
        return NotTaken;
    }
}

} // namespace

QByteArray ImageDigest::now(const QVariant& image) {
    if (image.isNull()) {
        return {};
    }
    return data::sha256(image.toByteArray());
}

ImageDigest ImageDigest::of(QVariant image) {
    // The thread's share of the bytes goes as soon as they are hashed, not with the result.
    auto hashing = [bytes = image]() mutable {
        QByteArray digest = digestOnItsThread(bytes);
        bytes.clear();
        return digest;
    };
    ImageDigest digest;
    try {
        digest.pending_ = std::async(std::launch::async, std::move(hashing)).share();
    } catch (const std::system_error&) {
        digest.known_ = digestOnItsThread(image);
    }
    return digest;
}

} // namespace talven
