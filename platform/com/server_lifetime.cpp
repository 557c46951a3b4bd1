#include "platform/com/server_lifetime.h"

#include <atomic>

namespace talven::com {

namespace {

std::atomic<long> objects{0};
std::atomic<long> locks{0};

} // namespace

void objectCreated() {
    ++objects;
}
void objectDestroyed() {
    --objects;
}

void lockServer(bool lock) {
    if (lock) {
        ++locks;
        return;
    }
    // An unlock without a lock is the host's mistake; it must not make the count negative.
    long held = locks.load();
    while (held > 0 && !locks.compare_exchange_weak(held, held - 1)) {
    }
}

long liveObjects() {
    return objects.load();
}
bool serverInUse() {
    return objects.load() > 0 || locks.load() > 0;
}

} // namespace talven::com
