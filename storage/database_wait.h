#pragma once

#include "platform/data/bounded_call.h"
#include "platform/data/connection.h"

#include <utility>

namespace talven {

// The busy pointer over the whole application while a statement may wait on the database. The
// window keeps answering meanwhile: the window system's events are handled in their order as
// they come (a stroke on a canvas is drawn and shown at once; the keys keep their modifiers),
// while the window's command guard holds back a second command until the running one has
// ended. The pointer comes back when the wait ends.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Runs work on the connection (reopened once when lost, as Connection::recovering does) under
// the busy pointer, bounded by the time limit whatever the server or the network does (see
// data::runBounded). work owns everything it uses: it may outlive the call when the database
// does not answer.
template <class Work>
auto waitForDatabase(const data::Connection& connection, Work work) -> decltype(work()) {
    const BusyPointer busy;
    return data::runBounded(
        connection.database(), connection.timeLimit(),
        [connection, work = std::move(work)]() mutable { return connection.recovering(work); });
}

} // namespace talven
