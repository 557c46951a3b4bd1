// Every wait on the database is bounded on this side, whatever the server or the network does:
// a PostgreSQL backend stopped with SIGSTOP in the middle of a statement, a network that stops
// carrying the connection's packets. The command's statements share one limit, the window
// answers while it waits, and the host's session settings stay as the host set them.
#include "platform/data/connection.h"
#include "platform/os/system_directory.h"
#include "platform/toolkit/colors.h"
#include "platform/toolkit/msg_box.h"
#include "support/backends.h"
#include "support/canvas_input.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"
#include "support/own_connection.h"
#include "support/printer_recording.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

using namespace talven;
using namespace talven::toolkit;

namespace {

// The IDNum under which storeImage writes and storedRows searches; a row under another one would
// not be seen.
const QString IdNum = QStringLiteral("A-TEST-1");
// Goes into the connection string as its Command Timeout. With the margin below, a message has to
// be shown within 2 * 1000 + 1000 = 3000 ms.
constexpr int LimitSeconds = 2;
// The time-limit message comes within the limit and this.
constexpr qint64 MarginMs = 1000;

// A one-colour BMP made in memory, to stand for a drawing stored earlier.
QByteArray bitmapOf(QColor colour) {
    QImage image(QSize(300, 200), QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Counts the files in the drafts folder and the folders under it; a folder that does not exist
// gives 0. It does not tell whose draft a file is.
int draftFiles() {
    int count = 0;
    QDirIterator it(os::systemDirectory() + QStringLiteral("/drafts"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// The answer belongs to the connection that asks, so this has to run on the component's own
// connection and not on the test's. It gives 0 when the query fails. The number is used for
// signals, so the server must run on this machine and the test must be allowed to signal it.
int backendPid(const data::Connection& connection) {
    QSqlQuery query(connection.database());
    return query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next()
               ? query.value(0).toInt()
               : 0;
}

// Parks a backend in a statement and stops it there, as a server that stops answering would:
// on a thread of its own with its own connection, it takes the locks given, waits until the
// backend waits on one of them in a statement that starts with the text given, stops the
// backend with SIGSTOP and lets the locks go (so that after SIGCONT nothing waits on the test).
class BackendStopper {
public:
    // Returns once the locks are held or have failed, because it waits on the future that run
    // fulfils. A caller that finds error empty can start its command at once, knowing that the
    // command will meet the locks.
    BackendStopper(int pid, QStringList lockStatements, QString statementStart) : pid_(pid) {
        std::promise<QString> locked;
        ready_ = locked.get_future();
        // Started in the body and not in the initializer list, so stopped_, declared after
        // thread_, is already initialised when run begins.
        thread_ = std::thread(
            [this, lockStatements, statementStart, locked = std::move(locked)]() mutable {
                run(lockStatements, statementStart, locked);
            });
        const QString error = ready_.get();
        if (!error.isEmpty()) {
            this->error = error;
        }
    }
    // A test that leaves early through a failed check still comes through here, and a backend that
    // is stopped then is set running again before the thread is joined.
    ~BackendStopper() {
        resume();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool stopped() const { return stopped_; }
    void resume() {
        // The exchange lets one caller send SIGCONT for a stop, although the test, the stroke's
        // thread and the destructor may all call this. Further calls do nothing.
        if (stopped_.exchange(false)) {
            ::kill(pid_, SIGCONT);
        }
    }
    // After this the stopper's own connection is closed and its locks are gone. A second join, as
    // in the destructor, finds the thread no longer joinable and is skipped.
    void join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // Empty when the locks were taken, otherwise the database's message. It is set in the
    // constructor, on the caller's thread, so reading it needs no lock.
    QString error;

private:
    void run(const QStringList& lockStatements, const QString& statementStart,
             std::promise<QString>& locked) {
        // Qt allows a connection to be used only in the thread that made it, so this thread opens
        // its own; the object's address keeps the name apart from that of another living stopper.
        const QString name = QStringLiteral("stopper-") + QString::number(quintptr(this));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(TestDatabase::postgresConnectionString());
            // LOCK TABLE holds its lock until the transaction ends, so the transaction has to be
            // open before the first lock statement.
            if (!db.open() || !db.transaction()) {
                locked.set_value(db.lastError().text());
                // The handle is emptied before the name is removed, since Qt warns about a
                // connection that is removed while still in use.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                return;
            }
            for (const QString& statement : lockStatements) {
                QSqlQuery lock(db);
                if (!lock.exec(statement)) {
                    locked.set_value(lock.lastError().text());
                    db.close();
                    db = QSqlDatabase();
                    QSqlDatabase::removeDatabase(name);
                    return;
                }
            }
            // An empty text tells the constructor that all locks are held. The caller goes on from
            // here, while this thread keeps watching the backend.
            locked.set_value(QString());
            QElapsedTimer waited;
            waited.start();
            // If the backend does not come to wait within ten seconds, stopped_ stays false and
            // the locks are let go; the tests' check of stopped() then reports it.
            while (waited.elapsed() < 10000) {
                // The activity view is read afresh each time, not from the transaction's
                // snapshot.
                QSqlQuery(db).exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
                QSqlQuery activity(db);
                activity.prepare(QStringLiteral("SELECT wait_event_type, query FROM "
                                                "pg_stat_activity WHERE pid = ?"));
                activity.addBindValue(pid_);
                // Both conditions are needed. The view keeps showing a backend's last statement
                // after it has ended, so the text alone proves nothing, and a lock wait alone
                // could belong to an earlier statement than the one meant.
                if (activity.exec() && activity.next() &&
                    activity.value(0).toString() == QLatin1String("Lock") &&
                    activity.value(1).toString().trimmed().startsWith(statementStart,
                                                                      Qt::CaseInsensitive)) {
                    ::kill(pid_, SIGSTOP);
                    // Set after the signal was sent, so whoever sees true, like the stroke's
                    // thread, can count on the backend having been told to stop.
                    stopped_ = true;
                    break;
                }
                QThread::msleep(10);
            }
            // The backend is already stopped here, so being granted the lock does not let it run
            // on; it continues when SIGCONT comes.
            db.rollback();
            // Closing matters for the lock from pg_advisory_lock: it belongs to the session and
            // not to the transaction, so the rollback does not release it.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    int pid_;
    std::thread thread_;
    std::future<QString> ready_;
    // Atomic because this object's thread, the stroke's thread and the test's thread all touch it.
    std::atomic<bool> stopped_ = false;
};

// Queues a stroke for the canvas from another thread once the backend is stopped, as the window
// system queues the physician's input while the window thread waits; then runs afterwards.
class StrokeDuringWait {
public:
    // The stopper is held by reference and must outlive this object, so the tests declare it
    // first. The points are in twips, and there must be at least one, since the press takes the
    // first and the release the last.
    StrokeDuringWait(QWidget* canvas, const BackendStopper& stopper, QList<QPointF> points,
                     std::function<void()> afterwards = {})
        : thread_([canvas, &stopper, points, afterwards] {
              QElapsedTimer waited;
              waited.start();
              // After ten seconds the stroke is sent anyway, so the thread ends; the tests check
              // separately that the backend was stopped.
              while (!stopper.stopped() && waited.elapsed() < 10000) {
                  QThread::msleep(5);
              }
              const auto post = [canvas](QEvent::Type type, QPointF twips, Qt::MouseButton button,
                                         Qt::MouseButtons buttons) {
                  // There are 15 twips to a pixel here: the point 6000, 1500 becomes 400, 100.
                  const QPointF local(twips.x() / 15, twips.y() / 15);
                  // postEvent may be called from any thread and takes over the event. The canvas
                  // gets it when the window's thread handles events, which during a Save means
                  // within its wait for the database.
                  QCoreApplication::postEvent(
                      canvas, new QMouseEvent(type, local, local, button, buttons, Qt::NoModifier));
              };
              post(QEvent::MouseButtonPress, points.first(), Qt::LeftButton, Qt::LeftButton);
              for (const QPointF& point : points.mid(1)) {
                  // A move names no button as its cause but the left one as held; the release
                  // below is the reverse, with the left button as cause and none held any more.
                  post(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
              }
              post(QEvent::MouseButtonRelease, points.last(), Qt::LeftButton, Qt::NoButton);
              if (afterwards) {
                  // Runs on this thread and not on the window's, so it must not touch widgets.
                  afterwards();
              }
          }) {}
    // Joining here means that at the end of the enclosing block the whole stroke has been posted
    // and afterwards has run.
    ~StrokeDuringWait() { thread_.join(); }

private:
    std::thread thread_;
};

// A TCP proxy on loopback between the editor and the server; paused, it stops carrying bytes
// either way (they wait, as packets a network drops and sends again), and new connections get
// no answer either.
class PausingProxy {
public:
    explicit PausingProxy(int serverPort) : serverPort_(serverPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address leaves the port at 0, so the system picks a free one and getsockname reads
        // it back. On a failure port stays 0 and no thread starts, which the test checks for.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // The thread has to end before the sockets are closed, because it walks pairs_ without a lock.
    ~PausingProxy() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        for (const auto& [client, server] : pairs_) {
            ::close(client);
            ::close(server);
        }
        ::close(listener_);
    }
    // The loop looks at the flag once a round, so a round already under way may still carry what
    // it finds.
    void setPaused(bool paused) { paused_ = paused; }

    int port = 0;

private:
    void run() {
        char buffer[65536];
        while (!stop_) {
            // Nothing is read or accepted while paused, so the bytes stay in the system's socket
            // buffers and go on when the pause ends. A new connection may get into the listener's
            // queue but hears nothing.
            if (paused_) {
                QThread::msleep(10);
                continue;
            }
            // Built anew each round: the listener at index 0, then the client and server of pair k
            // at 2k + 1 and 2k + 2.
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [client, server] : pairs_) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            // The 20 ms bound the wait when no traffic comes, so that a change of stop_ or paused_
            // is noticed soon.
            if (::poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                // This may append to pairs_, while fds keeps its length for the round. As pairs
                // are added at the end and not removed, the indices worked out below still fit.
                accept();
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    continue;
                }
                // Turns the index back into the pair: 3 and 4 both give pair 1. Which side is the
                // sender follows from the descriptor.
                const auto& pair = pairs_[(i - 1) / 2];
                const int from = fds[i].fd;
                const int to = from == pair.first ? pair.second : pair.first;
                const ssize_t got = ::read(from, buffer, sizeof buffer);
                // At the end of one side's data the other side is told by closing just its writing
                // direction, so that what it still has to send can travel back.
                if (got <= 0) {
                    ::shutdown(to, SHUT_WR);
                    continue;
                }
                // A write may take fewer bytes than offered, so the rest is offered again from
                // where it left off; a gap would break the server's protocol.
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t wrote = ::write(to, buffer + sent, size_t(got - sent));
                    if (wrote <= 0) {
                        break;
                    }
                    sent += wrote;
                }
            }
        }
    }
    void accept() {
        const int client = ::accept(listener_, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The server is sought on loopback whatever host the connection string names; the port is
        // all that is taken from it.
        address.sin_port = htons(quint16(serverPort_));
        // Without a server the client's socket is closed too, so the client sees a broken
        // connection at once instead of silence, which here is the sign of a pause.
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        pairs_.emplace_back(client, server);
    }

    int serverPort_;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> paused_ = false;
    // Used by the proxy's thread while it runs and by the destructor after the join. Entries stay
    // until then, which keeps the index arithmetic in run valid.
    std::vector<std::pair<int, int>> pairs_;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    std::atomic<int> paints = 0;

protected:
    // The false lets the event go on to the widget, which paints as usual; true would swallow the
    // painting that is being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// When the canvas first painted after a stroke's release, in milliseconds on the clock given.
class StrokeSeen : public QObject {
public:
    // Keeps a reference to the clock, which must outlive this object. The tests hand over the
    // clock of their TimedMessages, so paint times and message times count from the same moment.
    StrokeSeen(QWidget* canvas, const QElapsedTimer& clock) : clock_(clock) {
        canvas->installEventFilter(this);
    }
    // Stays at -1 when no paint followed a release, so the tests check for 0 or more before they
    // compare it with a limit.
    qint64 paintedAt = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Paints during the stroke do not count, since they could show a part of it; the first one
        // after the release has the whole stroke to draw.
        if (event->type() == QEvent::MouseButtonRelease) {
            released_ = true;
        } else if (event->type() == QEvent::Paint && released_ && paintedAt < 0) {
            paintedAt = clock_.elapsed();
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
    bool released_ = false;
};

// An image decoded from a BMP need not have the format of the canvas's raster. With both in one
// format the comparison is about the colours.
QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// The first message box shown, with the milliseconds from start to its showing.
struct TimedMessages {
    QElapsedTimer clock;
    // All boxes in the order shown, each timed before it is answered.
    QList<QPair<qint64, QString>> shown;
    QList<int> answers;
    // Called while the box would be standing on the screen, before the answer goes back, so it
    // sees the window as the user would at that moment.
    std::function<void()> onShown;
    MsgBoxResponder previous;
    TimedMessages() {
        // Times count from construction, so this object has to be made right before the command
        // that is measured.
        clock.start();
        previous = setMsgBoxResponder([this](const MsgBoxRequest& request) {
            shown.append({clock.elapsed(), request.prompt});
            if (onShown) {
                onShown();
            }
            // Takes the answers in order and falls back to OK, so no box ever waits for a person.
            return answers.isEmpty() ? vbOK : answers.takeFirst();
        });
    }
    // The responder installed above refers to this object, so the former one must be back before
    // it is gone.
    ~TimedMessages() { setMsgBoxResponder(previous); }
};

// Reads through the test's own connection, so it sees what was committed and works while the
// component's backend is stopped. Column 0 is the DoctorID, column 1 the image.
QList<QVariantList> storedRows(TestDatabase& db, const QString& name) {
    return db.rows(QStringLiteral("SELECT DoctorID, PatImage FROM patient_data.tbpatientimage "
                                  "WHERE IDNum = ? AND FileName = ?"),
                   {IdNum, name});
}

// Waits until a backend that was let go again has finished what it was doing.
bool settles(TestDatabase& db, int pid) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        const auto state =
            db.rows(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = ?"), {pid});
        if (state.isEmpty() || state[0][0].toString() == QLatin1String("idle")) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

// DR-OLD differs from the DR-TEST that the editor writes, so the column later tells whether a Save
// has replaced the row.
bool storeImage(TestDatabase& db, const QString& name, QColor colour) {
    return db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                                 "DoctorID, TransDate, PatImage) VALUES (?, ?, 'DR-OLD', "
                                 "CURRENT_TIMESTAMP, ?)"),
                  {IdNum, name, bitmapOf(colour)});
}

} // namespace

class TestDatabaseBounds : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // user object is taken away first, so that no later test works with a connection whose owner
    // is gone.
    void cleanup() {
        objAD()->setUser(nullptr);
        if (serverAvailable()) {
            TestDatabase db(TestDatabase::Kind::Postgres);
            // The trigger lives in the server and not in the test. Left there, it would make
            // commits on this table in later tests take the advisory lock too. IF EXISTS is for
            // the tests that did not create it.
            db.run(QStringLiteral("DROP TRIGGER IF EXISTS hold_commit ON "
                                  "patient_data.tbpatientimage"));
        }
    }

    // The backend stopped in each statement of a Save: the time-limit message comes within the
    // limit and a second, a stroke drawn meanwhile is shown at once, nothing is written, the
    // drawing and its draft stay, and once the backend runs again the next Save stores the
    // drawing with that stroke.
    void saveWithTheBackendStopped_data() {
        // The first column holds the statements with which the stopper takes its locks, the second
        // the beginning of the statement that shall be caught waiting on them.
        QTest::addColumn<QStringList>("locks");
        QTest::addColumn<QString>("statement");
        // ACCESS EXCLUSIVE conflicts even with a plain SELECT, so the Save already waits when it
        // looks for the stored row.
        QTest::newRow("find") << QStringList{QStringLiteral(
                                     "LOCK TABLE patient_data.tbpatientimage IN ACCESS "
                                     "EXCLUSIVE MODE")}
                              << QStringLiteral("SELECT TransDate");
        // SHARE mode lets other sessions read but not write: the SELECT passes, and the INSERT is
        // the first statement that has to wait.
        QTest::newRow("write") << QStringList{QStringLiteral(
                                      "LOCK TABLE patient_data.tbpatientimage IN SHARE MODE")}
                               << QStringLiteral("INSERT");
        // The COMMIT runs a deferred trigger that waits on a lock the test holds.
        QTest::newRow("commit") << QStringList{QStringLiteral("SELECT pg_advisory_lock(4242)")}
                                << QStringLiteral("COMMIT");
    }
    void saveWithTheBackendStopped() {
        QFETCH(QStringList, locks);
        QFETCH(QString, statement);
        REQUIRE_SERVER();
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        if (statement == QLatin1String("COMMIT")) {
            // The function asks for the same advisory key, 4242, that the stopper holds in this
            // row.
            QVERIFY2(db.run(QStringLiteral(
                         "CREATE OR REPLACE FUNCTION patient_data.hold_commit() RETURNS trigger "
                         "AS $$ BEGIN PERFORM pg_advisory_xact_lock(4242); RETURN NULL; END $$ "
                         "LANGUAGE plpgsql")),
                     qPrintable(db.error));
            // Deferred to the end of the transaction, the trigger lets the INSERT pass and makes
            // the COMMIT wait. An ordinary trigger would already hold up the INSERT.
            QVERIFY2(db.run(QStringLiteral(
                         "CREATE CONSTRAINT TRIGGER hold_commit AFTER INSERT OR UPDATE ON "
                         "patient_data.tbpatientimage DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                         "EXECUTE FUNCTION patient_data.hold_commit()")),
                     qPrintable(db.error));
        }
        // The component gets a connection of its own with the 2 second limit. The test's
        // connection is a different backend and keeps answering while that one is stopped.
        OwnConnection own(OwnConnection::connectionStringOf(db, LimitSeconds));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        const int pid = backendPid(own.object->connection());
        QVERIFY(pid > 0);
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        QVERIFY(fx.ok);
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx.form.Picture1->raster();
        // The draft is written some time after the stroke, so the test waits for it; otherwise the
        // later check that a draft remains could fail for being early.
        QTRY_VERIFY_WITH_TIMEOUT(draftFiles() > 0, 5000);

        // Made after the editor has opened, or the load at opening would run into the lock instead
        // of the Save.
        BackendStopper stopper(pid, locks, statement);
        QVERIFY2(stopper.error.isEmpty(), qPrintable(stopper.error));
        QImage shownWhenTold;
        {
            TimedMessages messages;
            StrokeSeen seen(fx.form.Picture1, messages.clock);
            // Keeps the canvas as it was when the message came up, for comparison with the drawing
            // before the Save and with the one after it.
            messages.onShown = [&] { shownWhenTold = fx.form.Picture1->raster(); };
            {
                const StrokeDuringWait during(fx.form.Picture1, stopper,
                                              {{6000, 1500}, {3500, 3500}, {1500, 6000}});
                // Returns when the Save has ended, message included. The stroke's thread works
                // meanwhile, and the end of this block waits for it.
                fx.form.cmdSave->click();
            }
            QVERIFY(stopper.stopped());
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown[0].second.startsWith(
                         QStringLiteral("The hospital database did not answer within the time "
                                        "limit. The drawing stays in the window; Save tries "
                                        "again.\nNot stored: the Front and Back Views.")),
                     qPrintable(messages.shown[0].second));
            QVERIFY2(messages.shown[0].first <= LimitSeconds * 1000 + MarginMs,
                     qPrintable(QString::number(messages.shown[0].first)));
            // The stroke sent while the backend was stopped was drawn and painted while the
            // database kept the window waiting, long before the limit passed.
            QVERIFY2(seen.paintedAt >= 0 && seen.paintedAt < LimitSeconds * 1000 - 500,
                     qPrintable(QString::number(seen.paintedAt)));
        }
        // The first comparison shows that the stroke had arrived when the message came, the second
        // that the failed Save did not take it back.
        QVERIFY(shownWhenTold != drawn);
        QCOMPARE(fx.form.Picture1->raster(), shownWhenTold);
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnDirty, True);
        QVERIFY(draftFiles() > 0);

        // The order counts: the backend runs again, the stopper's connection closes, and the
        // backend comes to rest. Only then does an empty result mean that nothing was stored, and
        // not that a write is still to come.
        stopper.resume();
        stopper.join();
        QVERIFY(settles(db, pid));
        QCOMPARE(storedRows(db, QStringLiteral("FB")).size(), 0);

        MessageRecorder messages;
        // In the commit row the trigger is still there, but its lock is free by now, so this Save
        // goes through like the others.
        fx.form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
        const auto stored = storedRows(db, QStringLiteral("FB"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-TEST"));
        QImage bitmap;
        QVERIFY(bitmap.loadFromData(stored[0][1].toByteArray(), "BMP"));
        // The stored image must equal the canvas at the time of the message, that is with the
        // stroke drawn during the wait.
        QCOMPARE(rgb(bitmap), rgb(shownWhenTold));
        QCOMPARE(fx.form.blnDirty, False);
    }

    // A stroke drawn while the write waits on a backend stopped for less than the limit is drawn
    // at once, yet the write holds the image as it was read: the save ends without a message,
    // the stroke stays unsaved, and the next Save stores it.
    void strokeDuringAWaitThatEnds() {
        REQUIRE_SERVER();
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        OwnConnection own(OwnConnection::connectionStringOf(db, LimitSeconds));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        const int pid = backendPid(own.object->connection());
        QVERIFY(pid > 0);
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        QVERIFY(fx.ok);
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        // The canvas before the Save, which is what the waiting INSERT already carries; the stroke
        // comes too late for it.
        const QImage read = fx.form.Picture1->raster();

        BackendStopper stopper(
            pid, {QStringLiteral("LOCK TABLE patient_data.tbpatientimage IN SHARE MODE")},
            QStringLiteral("INSERT"));
        QVERIFY2(stopper.error.isEmpty(), qPrintable(stopper.error));
        {
            TimedMessages messages;
            StrokeSeen seen(fx.form.Picture1, messages.clock);
            {
                // Handed over as a pointer because the function object is copied, and a stopper,
                // which owns a thread, cannot be.
                BackendStopper* const toResume = &stopper;
                const StrokeDuringWait during(fx.form.Picture1, stopper,
                                              {{6000, 1500}, {3500, 3500}, {1500, 6000}},
                                              [toResume] {
                                                  // The backend goes on 700 ms after the stroke was
                                                  // sent, well within the 2000 ms limit, so the Save
                                                  // can still succeed. The clock starts before all
                                                  // this, so a paint earlier than 700 on it surely
                                                  // came while the backend stood still.
                                                  QThread::msleep(700);
                                                  toResume->resume();
                                              });
                fx.form.cmdSave->click();
            }
            QCOMPARE(messages.shown, (QList<QPair<qint64, QString>>()));
            QVERIFY2(seen.paintedAt >= 0 && seen.paintedAt < 700,
                     qPrintable(QString::number(seen.paintedAt)));
        }
        stopper.join();
        const QImage withStroke = fx.form.Picture1->raster();
        QVERIFY(withStroke != read);
        auto stored = storedRows(db, QStringLiteral("FB"));
        QCOMPARE(stored.size(), 1);
        QImage bitmap;
        QVERIFY(bitmap.loadFromData(stored[0][1].toByteArray(), "BMP"));
        // The row holds the older image, so the flags must stay True although the Save succeeded.
        // Clearing them would make the editor count the late stroke as stored.
        QCOMPARE(rgb(bitmap), rgb(read));
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnDirty, True);

        MessageRecorder messages;
        fx.form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
        stored = storedRows(db, QStringLiteral("FB"));
        QCOMPARE(stored.size(), 1);
        QVERIFY(bitmap.loadFromData(stored[0][1].toByteArray(), "BMP"));
        // The second Save replaces the same row, now with the stroke, and with nothing new drawn
        // meanwhile both flags fall to False.
        QCOMPARE(rgb(bitmap), rgb(withStroke));
        QCOMPARE(fx.form.blnChangedFB, False);
        QCOMPARE(fx.form.blnDirty, False);
    }

    // The backend stopped in the load at opening: the window is up within the limit and a
    // second, with one message naming both views; the views count as unread, so the first
    // save asks before it replaces them, and stores once the backend runs again.
    void openingWithTheBackendStopped() {
        REQUIRE_SERVER();
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        // Both views are stored beforehand, so the opening has drawings that it fails to show and
        // has to name.
        QVERIFY2(storeImage(db, QStringLiteral("FB"), Qt::green), qPrintable(db.error));
        QVERIFY2(storeImage(db, QStringLiteral("SIDE"), Qt::green), qPrintable(db.error));
        OwnConnection own(OwnConnection::connectionStringOf(db, LimitSeconds));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        const int pid = backendPid(own.object->connection());
        // Made before the editor this time, because it is the load inside the fixture's
        // construction that shall be caught.
        BackendStopper stopper(pid,
                               {QStringLiteral("LOCK TABLE patient_data.tbpatientimage IN ACCESS "
                                               "EXCLUSIVE MODE")},
                               QStringLiteral("SELECT FileName"));
        QVERIFY2(stopper.error.isEmpty(), qPrintable(stopper.error));
        // Optional, so that it can be constructed inside the block where the messages are timed
        // and yet live on for the Save after it.
        std::optional<EditorFixture> fx;
        qint64 upAfter = 0;
        {
            TimedMessages messages;
            fx.emplace(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
            // Taken after the construction, so it covers the whole opening including the message,
            // not just the time until the message.
            upAfter = messages.clock.elapsed();
            QVERIFY(fx->ok);
            QVERIFY(stopper.stopped());
            QCOMPARE(messages.shown.size(), 1);
            const QString prompt = messages.shown[0].second;
            QVERIFY2(prompt.startsWith(QStringLiteral(
                         "The hospital database did not answer within the time limit. The "
                         "stored drawing of the Front and Back Views and the Side Views is not "
                         "shown")),
                     qPrintable(prompt));
        }
        QVERIFY2(upAfter <= LimitSeconds * 1000 + MarginMs, qPrintable(QString::number(upAfter)));
        stopper.resume();
        stopper.join();
        QVERIFY(settles(db, pid));

        drag(fx->form.Picture1, {{1500, 1500}, {6000, 6000}});
        // The yes answers the question whether to replace a stored drawing that could not be read.
        MessageRecorder messages({vbYes});
        fx->form.cmdSave->click();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].prompt.contains(QStringLiteral("could not be read")),
                 qPrintable(messages.shown[0].prompt));
        // The DoctorID changes from DR-OLD to DR-TEST, so the yes really led to a write over the
        // unread drawing.
        QCOMPARE(storedRows(db, QStringLiteral("FB"))[0][0].toString(), QStringLiteral("DR-TEST"));
    }

    // The backend stopped in the report's query: the print command ends with the time-limit
    // message within the limit and a second, the canvas repainting meanwhile as it is asked to
    // (as when it is uncovered), nothing printed;
    // once the backend runs again the page prints.
    void reportWithTheBackendStopped() {
        REQUIRE_SERVER();
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        QVERIFY2(storeImage(db, QStringLiteral("FB"), Qt::green), qPrintable(db.error));
        // Rows left by earlier tests under the same number are removed first, so the report finds
        // just the patient and the vital signs inserted here.
        QVERIFY(db.run(QStringLiteral("DELETE FROM station.tbNurseVitalSigns WHERE idnum = ?"),
                       {IdNum}));
        QVERIFY(
            db.run(QStringLiteral("DELETE FROM patient_data.tbpatient WHERE idnum = ?"), {IdNum}));
        QVERIFY(db.run(QStringLiteral("INSERT INTO patient_data.tbpatient (idnum, hospnum) VALUES "
                                      "(?, 'H-1')"),
                       {IdNum}));
        QVERIFY(db.run(QStringLiteral("INSERT INTO station.tbNurseVitalSigns (idnum, TransDate, "
                                      "BP) VALUES (?, CURRENT_TIMESTAMP, '120/80')"),
                       {IdNum}));
        OwnConnection own(OwnConnection::connectionStringOf(db, LimitSeconds));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        const int pid = backendPid(own.object->connection());
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        QVERIFY(fx.ok);
        PrinterRecording printer;
        PaintCounter painted(fx.form.Picture1);
        // Asks for a repaint every 100 ms. The timer fires only if events are handled during the
        // wait, so the paints it causes show that the window is alive.
        QTimer uncovered;
        uncovered.setInterval(100);
        QObject::connect(&uncovered, &QTimer::timeout, fx.form.Picture1,
                         [&fx] { fx.form.Picture1->update(); });
        uncovered.start();
        {
            // Only the vital signs table is locked, so the general text "SELECT" is enough: a
            // query that does not touch the table does not wait on this lock and is not caught.
            BackendStopper stopper(
                pid,
                {QStringLiteral("LOCK TABLE station.tbNurseVitalSigns IN ACCESS EXCLUSIVE MODE")},
                QStringLiteral("SELECT"));
            QVERIFY2(stopper.error.isEmpty(), qPrintable(stopper.error));
            TimedMessages messages;
            fx.form.cmdPrintFrontBack->click();
            QVERIFY(stopper.stopped());
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown[0].second.startsWith(QStringLiteral(
                         "The hospital database did not answer within the time limit.")),
                     qPrintable(messages.shown[0].second));
            QVERIFY2(messages.shown[0].first <= LimitSeconds * 1000 + MarginMs,
                     qPrintable(QString::number(messages.shown[0].first)));
            // The 2 second wait has room for about 20 ticks; asking for 5 leaves a slow machine
            // some slack but still fails when the window stands still.
            QVERIFY2(painted.paints >= 5, qPrintable(QString::number(painted.paints)));
            QCOMPARE(printer.backend->sentJobs().size(), 0);
            stopper.resume();
            stopper.join();
            QVERIFY(settles(db, pid));
        }
        MessageRecorder messages;
        fx.form.cmdPrintFrontBack->click();
        QCOMPARE(messages.prompts(), QStringList());
        // One job in all: the first command left nothing behind that would now be sent along.
        QCOMPARE(printer.backend->sentJobs().size(), 1);
    }

    // A network that stops carrying the connection's packets (both ways, new connections too)
    // during a Save: the same bound and the same outcome as a stopped backend.
    void saveOverASilentNetwork() {
        REQUIRE_SERVER();
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        QString server = TestDatabase::postgresConnectionString();
        const QRegularExpression portKey(QStringLiteral("PORT=(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
        // Without a PORT entry the capture is empty and toInt gives 0, which the next check
        // refuses before the proxy is built.
        const int serverPort = portKey.match(server).captured(1).toInt();
        QVERIFY(serverPort > 0);
        PausingProxy proxy(serverPort);
        QVERIFY(proxy.port > 0);
        // Just the component goes through the proxy. The test's connection still leads straight to
        // the server, so the table can be read while the proxy is paused.
        server.replace(portKey, QStringLiteral("PORT=%1").arg(proxy.port));
        // The time limit is appended as a further entry, so the string has to end with a separator
        // first.
        if (!server.endsWith(u';')) {
            server += u';';
        }
        OwnConnection own(server + QStringLiteral("Command Timeout=%1").arg(LimitSeconds));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        QVERIFY(fx.ok);
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx.form.Picture1->raster();
        // Paused after the opening has loaded, so the silence begins with the Save. Nothing lifts
        // it while the Save runs, so the Save has to end by its own limit.
        proxy.setPaused(true);
        {
            TimedMessages messages;
            fx.form.cmdSave->click();
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown[0].second.startsWith(QStringLiteral(
                         "The hospital database did not answer within the time limit.")),
                     qPrintable(messages.shown[0].second));
            QVERIFY2(messages.shown[0].first <= LimitSeconds * 1000 + MarginMs,
                     qPrintable(QString::number(messages.shown[0].first)));
        }
        QCOMPARE(fx.form.Picture1->raster(), drawn);
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(storedRows(db, QStringLiteral("FB")).size(), 0);
        proxy.setPaused(false);
        MessageRecorder messages;
        // The lambda is called anew on each try, so Save is clicked again until the drawing counts
        // as stored or 10 seconds have passed. The first tries after the pause may still fail, and
        // the recorder above takes their messages.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                fx.form.cmdSave->click();
                return fx.form.blnDirty == False;
            }(),
            10000);
        // However many clicks it took, there is one row.
        QCOMPARE(storedRows(db, QStringLiteral("FB")).size(), 1);
    }

    // The host's session settings, read back after each way the component uses the host's
    // connection: what the host set is what it has afterwards, and no transaction is left open.
    void hostSessionLeftAsItWas_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("opening") << "opening";
        QTest::newRow("save") << "save";
        QTest::newRow("failed save") << "failed save";
        QTest::newRow("printing") << "printing";
    }
    void hostSessionLeftAsItWas() {
        QFETCH(QString, path);
        REQUIRE_SERVER();
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        QVERIFY2(storeImage(db, QStringLiteral("FB"), Qt::green), qPrintable(db.error));
        if (path == QLatin1String("failed save")) {
            // The trigger raises an error before the row is written, so the Save fails in the
            // middle of its work on the host's connection, where a setting or a transaction could
            // most easily be left behind.
            QVERIFY(db.run(QStringLiteral(
                "CREATE OR REPLACE FUNCTION patient_data.refuse_all() RETURNS trigger AS $$ BEGIN "
                "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql")));
            // A run that was broken off may have left the trigger behind, and CREATE TRIGGER
            // refuses a name that exists.
            QVERIFY(db.run(QStringLiteral("DROP TRIGGER IF EXISTS refuse_all ON "
                                          "patient_data.tbpatientimage")));
            QVERIFY(db.run(QStringLiteral("CREATE TRIGGER refuse_all BEFORE INSERT OR UPDATE ON "
                                          "patient_data.tbpatientimage FOR EACH ROW EXECUTE "
                                          "FUNCTION patient_data.refuse_all()")));
        }
        const QStringList settings = {QStringLiteral("statement_timeout"),
                                      QStringLiteral("lock_timeout"),
                                      QStringLiteral("default_transaction_isolation")};
        // These are set for the session on the connection that the editor will be lent, with
        // values that can be recognised afterwards.
        QVERIFY(db.run(QStringLiteral("SET statement_timeout = '60s'")));
        QVERIFY(db.run(QStringLiteral("SET lock_timeout = '7s'")));
        QVERIFY(db.run(QStringLiteral("SET default_transaction_isolation = 'repeatable read'")));
        const auto session = [&] {
            QStringList values;
            for (const QString& setting : settings) {
                const auto shown = db.rows(QStringLiteral("SHOW ") + setting);
                // A SHOW that fails gives a question mark in place of its value, so the lists keep
                // their length and the comparison shows which setting could not be read.
                values.append(shown.isEmpty() ? QStringLiteral("?") : shown[0][0].toString());
            }
            return values;
        };
        const QStringList before = session();
        // Makes sure the settings took hold, since otherwise the comparison at the end would prove
        // little. The server writes 60s back as 1min.
        QCOMPARE(before, (QStringList{QStringLiteral("1min"), QStringLiteral("7s"),
                                      QStringLiteral("repeatable read")}));
        {
            MessageRecorder messages;
            PrinterRecording printer;
            // The host's own connection is handed over by name, unlike in the tests above, where
            // the component has a separate one.
            EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                             db.connectionName());
            QVERIFY(fx.ok);
            if (path == QLatin1String("save") || path == QLatin1String("failed save")) {
                drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
                fx.form.cmdSave->click();
                QCOMPARE(fx.form.blnDirty, path == QLatin1String("save") ? False : True);
            } else if (path == QLatin1String("printing")) {
                fx.form.cmdPrintFrontBack->click();
            }
            // A failed save leaves this True; it is reset before the fixture goes out of scope.
            fx.form.blnDirty = False;
        }
        // Left in place, the trigger would refuse the rows that later tests store in this table.
        if (path == QLatin1String("failed save")) {
            QVERIFY(db.run(QStringLiteral("DROP TRIGGER refuse_all ON "
                                          "patient_data.tbpatientimage")));
        }
        // Read after the editor is gone, so what closing it does to the session is covered too.
        QCOMPARE(session(), before);
        QVERIFY(!data::Connection(db.db()).hasOpenTransaction());
    }

    // One command waits at most its limit in all: the opening's two loads under a lock, and
    // Exit's Yes saving both views under a lock, each end with one message naming both views.
    void oneLimitPerCommand_data() {
        QTest::addColumn<QString>("command");
        addBackendColumn();
        // Two commands on two backends give four rows, with tags such as "opening sqlite".
        for (const char* command : {"opening", "exit yes"}) {
            QTest::newRow(QByteArray(command) + " sqlite")
                << QString::fromLatin1(command) << TestDatabase::Kind::Sqlite;
            QTest::newRow(QByteArray(command) + " postgres")
                << QString::fromLatin1(command) << TestDatabase::Kind::Postgres;
        }
    }
    void oneLimitPerCommand() {
        QFETCH(QString, command);
        OPEN_BACKEND(db);
        const bool opening = command == QLatin1String("opening");
        const QByteArray image = bitmapOf(Qt::green);
        for (const char* name : {"FB", "SIDE"}) {
            QVERIFY2(db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, "
                                           "FileName, PatImage) VALUES (?, ?, ?)"),
                            {IdNum, QString::fromLatin1(name), image}),
                     qPrintable(db.error));
        }
        // The limit is 1 second here. Two waits of a full second each would take 2000 ms, which is
        // as much as the bound at the end allows, so a command that gave each view its own limit
        // would overrun it.
        OwnConnection own(OwnConnection::connectionStringOf(db, 1));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        // SQLite has no lock for a single table, so the database is locked as a whole; on
        // PostgreSQL the table lock needs a transaction to live in.
        const auto lock = [&] {
            if (db.kind() == TestDatabase::Kind::Sqlite) {
                return db.run(QStringLiteral("BEGIN EXCLUSIVE"));
            }
            return db.db().transaction() &&
                   db.run(QStringLiteral("LOCK TABLE patient_data.tbpatientimage IN ACCESS "
                                         "EXCLUSIVE MODE"));
        };
        // Each backend is let go the way it was locked: SQLite's BEGIN was a plain statement and
        // so is its ROLLBACK, while the other transaction was begun through Qt.
        const auto unlock = [&] {
            if (db.kind() == TestDatabase::Kind::Sqlite) {
                db.run(QStringLiteral("ROLLBACK"));
            } else {
                db.db().rollback();
            }
        };
        std::optional<EditorFixture> fx;
        // For Exit both views must have unsaved strokes before the lock is taken: one on Picture1,
        // then, after switching to the side view, one on Picture2. The recorder makes sure that
        // the opening itself had nothing to report.
        if (!opening) {
            MessageRecorder none;
            fx.emplace(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
            QCOMPARE(none.prompts(), QStringList());
            drag(fx->form.Picture1, {{1500, 1500}, {6000, 6000}});
            fx->form.cmdSide->click();
            drag(fx->form.Picture2, {{1500, 1500}, {6000, 6000}});
        }
        QVERIFY2(lock(), qPrintable(db.error));
        TimedMessages messages;
        // With Exit the yes goes to the question about saving; at the opening the one message
        // takes it.
        messages.answers = {vbYes};
        if (opening) {
            fx.emplace(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        } else {
            fx->form.cmdExit->click();
        }
        // Read before the lock is released, so the command ended by its limit and not because the
        // way became free.
        const qint64 ended = messages.clock.elapsed();
        unlock();
        // So Exit shows two boxes, with the failure at index 1, and the opening one, at index 0.
        const int first = opening ? 0 : 1; // Exit's question comes first
        QCOMPARE(messages.shown.size(), first + 1);
        const QString prompt = messages.shown[first].second;
        QVERIFY2(prompt.contains(opening ? QStringLiteral("The stored drawing of the Front and "
                                                          "Back Views and the Side Views is not "
                                                          "shown")
                                         : QStringLiteral("Not stored: the Front and Back Views "
                                                          "and the Side Views.")),
                 qPrintable(prompt));
        QVERIFY2(ended <= 1000 + MarginMs, qPrintable(QString::number(ended)));
    }

    // On SQLite a save's COMMIT, which waits for a reader to finish, waits as long as the
    // connection's Command Timeout allows, not the driver's own five seconds.
    void sqliteCommitWaitsTheGivenLimit() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        // The three times have to stay in this order: the driver's 5 seconds, the reader's 6 and
        // this limit of 9. A reader shorter than 5 would let the test pass without the limit being
        // used.
        OwnConnection own(OwnConnection::connectionStringOf(db, 9));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        QVERIFY(fx.ok);
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        // A reader in the middle of a transaction: the writer gets its reserved lock, but its
        // COMMIT waits until the reader ends, here after six seconds.
        QVERIFY(db.run(QStringLiteral("BEGIN")));
        // BEGIN alone takes no lock in SQLite. It is this read that takes the shared lock on which
        // the COMMIT has to wait.
        QVERIFY(
            !db.rows(QStringLiteral("SELECT count(*) FROM patient_data.tbpatientimage")).isEmpty());
        // The reader must end on another thread, since this one is held in the click below until
        // the Save returns.
        std::thread reader([database = db.db()] {
            QThread::msleep(6000);
            QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        });
        MessageRecorder messages;
        fx.form.cmdSave->click();
        // Joined before storedRows uses the same connection, so the two threads do not work on it
        // at the same time.
        reader.join();
        // No message means that the COMMIT outlasted the reader; with the driver's own wait it
        // would have given up about a second too early.
        QCOMPARE(messages.prompts(), QStringList());
        QCOMPARE(fx.form.blnDirty, False);
        QCOMPARE(storedRows(db, QStringLiteral("FB")).size(), 1);
    }
};

QTEST_MAIN(TestDatabaseBounds)
#include "tst_database_bounds.moc"
