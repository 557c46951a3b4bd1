#pragma once

#include <QSqlDatabase>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace talven::data {

// Called about every interval on the thread that waits for the database, for as long as it
// waits (the window layer handles its windows' events from it).
void setWhileWaiting(std::function<void()> hook,
                     std::chrono::milliseconds interval = std::chrono::milliseconds(100));

// The database statements a command sends while this lives on the calling thread share one
// time limit, the one of the first connection used: waiting time is counted, time spent
// elsewhere (a question the user reads) is not. Once it is used up the command's further
// statements fail at once as not answered in time. An inner one adds nothing.
class CommandTimeBudget {
public:
    CommandTimeBudget();
    ~CommandTimeBudget();
    CommandTimeBudget(const CommandTimeBudget&) = delete;
    CommandTimeBudget& operator=(const CommandTimeBudget&) = delete;

private:
    bool outermost_ = false;
};

namespace detail {

// Runs work on a helper thread while the calling thread waits at most the time limit (the
// command's budget when one is open); work owns everything it uses. When the limit passes the
// running statement is cancelled from another thread (ODBC SQLCancel, sqlite3_interrupt); when
// even that brings no answer soon, the caller is given up on with a time-limit failure while
// the helper thread keeps the connection until the driver returns: the next call on that
// connection waits for it, and the given-up work sends nothing more. Calls made on the helper
// thread itself run directly.
void runBounded(const QSqlDatabase& database, int limitSeconds, std::function<void()> work);

// Whether the calling thread runs bounded work.
bool onBoundedThread();
// The milliseconds left of the bounded work running on this thread; -1 outside one.
long long remainingMilliseconds();
// Throws the time-limit failure when the caller of the bounded work on this thread has given
// up on it: the work must not go on writing.
void requireNotGivenUp();

// A PostgreSQL backend whose work a cancel at the time limit stops, through a connection of its
// own, when no statement of the driver's runs (the driver's end of a transaction).
void cancelThroughServer(int backendPid);

// While it lives, the statement is the one a cancel at the time limit stops.
class CancelPoint {
public:
    explicit CancelPoint(void* odbcStatement);
    ~CancelPoint();
    CancelPoint(const CancelPoint&) = delete;
    CancelPoint& operator=(const CancelPoint&) = delete;
};

} // namespace detail

// runBounded with a result.
template <class Work>
auto runBounded(const QSqlDatabase& database, int limitSeconds, Work work) -> decltype(work()) {
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
        detail::runBounded(database, limitSeconds, std::move(work));
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        detail::runBounded(database, limitSeconds,
                           [result, work = std::move(work)]() mutable { result->emplace(work()); });
        return std::move(**result);
    }
}

} // namespace talven::data
