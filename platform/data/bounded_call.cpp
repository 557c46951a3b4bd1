#include "platform/data/bounded_call.h"

#include "platform/data/database_failure.h"
#include "platform/data/driver_handles.h"

#include <QSqlQuery>
#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <sql.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace talven::data {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After the cancel, how long the driver is given to return before the caller is let go.
constexpr milliseconds AnswerAfterCancel(500);
// SQLite's own busy timeout ends a lock wait at the limit; the interrupt only backs it up.
constexpr milliseconds SqliteInterruptDelay(300);

std::function<void()>& whileWaiting() {
    static std::function<void()> hook;
    return hook;
}

// How often the waiting thread's hook runs.
milliseconds hookInterval = milliseconds(100);

struct Budget {
    bool started = false;
    long long remainingMs = 0;
    int limitSeconds = 0;
    // The wait that used the limit up: the command's later statements fail as it did, so that
    // the command tells one failure.
    std::exception_ptr spentBy;
};
thread_local std::optional<Budget> commandBudget;

// One bounded piece of work, shared by the waiting thread, the helper thread and the canceller.
struct Call {
    QSqlDatabase database;
    Clock::time_point deadline;
    int limitSeconds = 0;

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::atomic<bool> givenUp = false;

    // The statement running now; held while it is cancelled, so it cannot go meanwhile.
    std::mutex cancelMutex;
    void* odbcStatement = nullptr;
    sqlite3* sqlite = nullptr;
    int backendPid = 0;
};

thread_local Call* currentCall = nullptr;

// Work on one connection runs one at a time, also after its caller gave up on it.
std::shared_ptr<std::mutex> connectionMutex(const QString& connectionName) {
    static std::mutex guard;
    static std::map<QString, std::weak_ptr<std::mutex>> mutexes;
    const std::lock_guard lock(guard);
    std::shared_ptr<std::mutex> mutex = mutexes[connectionName].lock();
    if (!mutex) {
        mutex = std::make_shared<std::mutex>();
        mutexes[connectionName] = mutex;
    }
    return mutex;
}

DatabaseError timeLimitFailure(int limitSeconds, const QString& what) {
    return DatabaseError(
        FailureKind::TimedOut,
        QStringLiteral("no answer within the time limit of %1 s; %2").arg(limitSeconds).arg(what));
}

// Asks the server, over a connection of its own, to cancel what the backend does.
void cancelBackend(const QSqlDatabase& database, int backendPid, int limitSeconds) {
    static std::atomic<int> serial = 0;
    const QString name = QStringLiteral("prjTalvenDLL.cancel-%1").arg(++serial);
    {
        QSqlDatabase canceller = QSqlDatabase::cloneDatabase(database, name);
        canceller.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(std::max(1, limitSeconds)));
        if (canceller.open()) {
            QSqlQuery cancel(canceller);
            cancel.prepare(QStringLiteral("SELECT pg_cancel_backend(?)"));
            cancel.addBindValue(backendPid);
            cancel.exec();
        }
        canceller.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The canceller runs on a thread of its own: a cancel request can itself wait on the network.
void cancel(const std::shared_ptr<Call>& call) {
    std::thread([call] {
        const std::lock_guard lock(call->cancelMutex);
        if (call->odbcStatement) {
            SQLCancel(call->odbcStatement);
        } else if (call->backendPid > 0) {
            cancelBackend(call->database, call->backendPid, call->limitSeconds);
        }
        if (call->sqlite) {
            sqlite3_interrupt(call->sqlite);
        }
    }).detach();
}

// Runs a call's work on a thread kept from earlier calls where one is free: a thread made for
// each call, and its stack and memory arena, cost a tenth of a millisecond or more, against a
// statement of a millisecond or two. A work whose driver never returns holds its thread; once
// all the kept ones are held, each call gets a thread of its own. The kept threads are never
// waited for, not even at exit, where a driver that never returns would hang the host.
void runOnHelperThread(std::function<void()> task) {
    static QThreadPool* const kept = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(8);
        return pool;
    }();
    if (!kept->tryStart(task)) {
        std::thread(std::move(task)).detach();
    }
}

// Waits until the call is done or until, running the hook meanwhile; true when done.
bool waitUntil(Call& call, Clock::time_point until, Clock::time_point& nextHook) {
    std::unique_lock lock(call.mutex);
    while (!call.done) {
        const Clock::time_point now = Clock::now();
        if (now >= until) {
            return false;
        }
        if (now >= nextHook) {
            lock.unlock();
            if (whileWaiting()) {
                whileWaiting()();
            }
            lock.lock();
            nextHook = Clock::now() + hookInterval;
            continue;
        }
        call.finished.wait_until(lock, std::min(until, nextHook));
    }
    return true;
}

} // namespace

void setWhileWaiting(std::function<void()> hook, milliseconds interval) {
    whileWaiting() = std::move(hook);
    hookInterval = interval;
}

CommandTimeBudget::CommandTimeBudget() {
    if (!commandBudget) {
        commandBudget.emplace();
        outermost_ = true;
    }
}

CommandTimeBudget::~CommandTimeBudget() {
    if (outermost_) {
        commandBudget.reset();
    }
}

namespace detail {

bool onBoundedThread() {
    return currentCall != nullptr;
}

long long remainingMilliseconds() {
    if (!currentCall) {
        return -1;
    }
    const auto left =
        std::chrono::duration_cast<milliseconds>(currentCall->deadline - Clock::now());
    return std::max<long long>(0, left.count());
}

void requireNotGivenUp() {
    if (currentCall && currentCall->givenUp) {
        throw timeLimitFailure(currentCall->limitSeconds,
                               QStringLiteral("the work was given up, nothing more is sent"));
    }
}

void cancelThroughServer(int backendPid) {
    if (currentCall) {
        const std::lock_guard lock(currentCall->cancelMutex);
        currentCall->backendPid = backendPid;
    }
}

CancelPoint::CancelPoint(void* odbcStatement) {
    if (currentCall) {
        const std::lock_guard lock(currentCall->cancelMutex);
        currentCall->odbcStatement = odbcStatement;
    }
}

CancelPoint::~CancelPoint() {
    if (currentCall) {
        const std::lock_guard lock(currentCall->cancelMutex);
        currentCall->odbcStatement = nullptr;
    }
}

void runBounded(const QSqlDatabase& database, int limitSeconds, std::function<void()> work) {
    if (currentCall) {
        work();
        return;
    }
    long long limitMs = (long long)limitSeconds * 1000;
    if (commandBudget) {
        if (!commandBudget->started) {
            commandBudget->started = true;
            commandBudget->remainingMs = limitMs;
            commandBudget->limitSeconds = limitSeconds;
        }
        limitMs = commandBudget->remainingMs;
        limitSeconds = commandBudget->limitSeconds;
        if (limitMs <= 0) {
            if (commandBudget->spentBy) {
                std::rethrow_exception(commandBudget->spentBy);
            }
            throw timeLimitFailure(limitSeconds,
                                   QStringLiteral("the command's time was used up by its "
                                                  "earlier statements"));
        }
    }

    const Clock::time_point started = Clock::now();
    auto call = std::make_shared<Call>();
    call->database = database;
    call->deadline = started + milliseconds(limitMs);
    call->limitSeconds = limitSeconds;
    std::shared_ptr<std::mutex> connection = connectionMutex(database.connectionName());

    runOnHelperThread([call, connection, work = std::move(work)] {
        {
            const std::lock_guard serial(*connection);
            currentCall = call.get();
            try {
                requireNotGivenUp();
                {
                    const std::lock_guard lock(call->cancelMutex);
                    call->sqlite = sqliteHandle(call->database);
                }
                work();
            } catch (...) {
                call->failure = std::current_exception();
            }
            {
                const std::lock_guard lock(call->cancelMutex);
                call->sqlite = nullptr;
            }
            currentCall = nullptr;
        }
        const std::lock_guard lock(call->mutex);
        call->done = true;
        call->finished.notify_all();
    });

    Clock::time_point nextHook = started + hookInterval;
    const bool sqlite = isSqlite(database);
    bool done = waitUntil(*call, call->deadline + (sqlite ? SqliteInterruptDelay : milliseconds(0)),
                          nextHook);
    if (!done) {
        // Past the limit the work sends nothing more; what runs now is cancelled.
        call->givenUp = true;
        cancel(call);
        done = waitUntil(*call, Clock::now() + AnswerAfterCancel, nextHook);
    }
    const long long waitedMs =
        std::chrono::duration_cast<milliseconds>(Clock::now() - started).count();
    if (commandBudget) {
        commandBudget->remainingMs = std::max<long long>(0, commandBudget->remainingMs - waitedMs);
    }
    // The helper thread may still write its own outcome when the caller has given up on it.
    const std::exception_ptr failure =
        done ? call->failure
             : std::make_exception_ptr(timeLimitFailure(
                   limitSeconds, QStringLiteral("the statement was cancelled and the connection "
                                                "is left to the driver until it answers")));
    if (failure) {
        if (commandBudget) {
            try {
                std::rethrow_exception(failure);
            } catch (const DatabaseError& spent) {
                if (spent.kind() == FailureKind::TimedOut || spent.kind() == FailureKind::Busy) {
                    commandBudget->remainingMs = 0;
                    commandBudget->spentBy = failure;
                }
            } catch (...) {
            }
        }
        std::rethrow_exception(failure);
    }
}

} // namespace detail

} // namespace talven::data
