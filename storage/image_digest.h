#pragma once

#include <QByteArray>
#include <QVariant>

#include <future>

namespace talven {

// The SHA-256 of a stored image (empty when PatImage is NULL), known now or still being taken on
// a thread of its own: a load hands the picture to the canvas without waiting for it, and only
// what compares it (a save, a draft) waits, by then long after it is done. Copies share one
// hashing; the last one to go waits for it, so no thread outlives what it hashes for.
class ImageDigest {
public:
    ImageDigest() = default;
    // A digest known already (read from the database, a draft or a record).
    ImageDigest(QByteArray known) : known_(std::move(known)) {}

    // The digest of an image, as the database computes it for findStoredRow, taken here and now.
    static QByteArray now(const QVariant& image);

    // The digest of an image, taken from now on on another thread (on the asker's when no thread
    // can be had). It holds its copy of the bytes until it has hashed them.
    static ImageDigest of(QVariant image);

    // Waits for the hashing the first time.
    const QByteArray& value() const { return pending_.valid() ? pending_.get() : known_; }

    bool operator==(const ImageDigest& other) const { return value() == other.value(); }

private:
    QByteArray known_;
    std::shared_future<QByteArray> pending_;
};

} // namespace talven
