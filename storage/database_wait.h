#pragma once

#include "platform/data/bounded_call.h"
#include "platform/data/connection.h"

#include <utility>

namespace talven {

// The busy pointer over the whole application while a statement may wait on the database.
// The window thread takes no events from the window system meanwhile, so input stays queued in
// its order, untouched (a pump that held back only the input let the keyboard's modifier state
// run ahead of the queued keys, and an Alt+X typed during a save lost its Alt); instead the
// windows are redrawn from their own contents every 100 ms, so one uncovered meanwhile is shown
// again. The pointer comes back when the wait ends.
class DatabaseWait {
public:
    DatabaseWait();
    ~DatabaseWait();
    DatabaseWait(const DatabaseWait&) = delete;
    DatabaseWait& operator=(const DatabaseWait&) = delete;
};

// Runs work on the connection (reopened once when lost, as Connection::recovering does) under
// the busy pointer, bounded by the time limit whatever the server or the network does (see
// data::runBounded). work owns everything it uses: it may outlive the call when the database
// does not answer.
template <class Work>
auto waitForDatabase(const data::Connection& connection, Work work) -> decltype(work()) {
    const DatabaseWait wait;
    return data::runBounded(
        connection.database(), connection.timeLimit(),
        [connection, work = std::move(work)]() mutable { return connection.recovering(work); });
}

} // namespace talven
