// Opening the earlier versions window on 100 versions of a 2.2 MB diagram (the 1000 x 752
// canvas as a bitmap), on the embedded SQLite database and, when TALVEN_PG_CONNECTION_FILE names
// a running server's connection file (tests/database/postgres_fixture.sh), on PostgreSQL through
// psqlODBC: from Ctrl+H until the list is painted (the goal), and until the chosen version and
// the thumbnails of the rows in view have been read and drawn.
#include "editor/frmAnatomicalDiagram.h"
#include "editor/versions/versions_window.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "support/admissions.h"
#include "support/goals.h"
#include "support/sample_diagram.h"
#include "support/sqlite_history.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace talven;

namespace {

constexpr int Versions = 100;

struct Backend {
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<frmAnatomicalDiagram> form;
    QString admission;
    bool tried = false;
    bool ok = false;
};

Backend backends[2];

// The sample diagram with one more mark for each version, so that no two images are alike.
QImage version(int number) {
    QImage image = bench::sampleDiagram();
    QPainter painter(&image);
    painter.setPen(QPen(Qt::red, 3));
    painter.drawLine(100 + number * 8, 600, 140 + number * 8, 700);
    return image;
}

// An admission of its own (the server's history outlives a run) with 100 earlier versions of
// its front and back views, saved by plain SQL as another program of the hospital would.
Backend& backend(TestDatabase::Kind kind) {
    Backend& b = backends[kind == TestDatabase::Kind::Postgres ? 1 : 0];
    if (b.tried) {
        return b;
    }
    b.tried = true;
    if (kind == TestDatabase::Kind::Postgres &&
        TestDatabase::postgresConnectionString().isEmpty()) {
        return b;
    }
    b.db = std::make_unique<TestDatabase>(kind);
    b.admission = QStringLiteral("BV-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    b.ok = b.db->ok() && (kind != TestDatabase::Kind::Sqlite || installSqliteHistory(*b.db)) &&
           storeImage(*b.db, b.admission, QStringLiteral("FB"), version(0));
    for (int number = 1; b.ok && number <= Versions; ++number) {
        b.ok = b.db->run(
            QStringLiteral("UPDATE patient_data.tbpatientimage SET PatImage = ?, "
                           "DoctorID = ? WHERE IDNum = ? AND FileName = 'FB'"),
            {bitmapFile(version(number)), QStringLiteral("DR-%1").arg(number % 7), b.admission});
    }
    if (!b.ok) {
        std::fprintf(stderr, "the versions could not be stored: %s\n", qPrintable(b.db->error));
        return b;
    }
    lendDatabase(*b.db);
    objAD()->mvarDepartment = QStringLiteral("XX");
    objAD()->mvarIdNum = b.admission;
    objAD()->setFrontBack(QStringLiteral("FB"));
    objAD()->setSide(QStringLiteral("SIDE"));
    b.form = std::make_unique<frmAnatomicalDiagram>();
    b.form->Show();
    if (!QTest::qWaitForWindowExposed(b.form.get())) {
        qFatal("the editor window was not shown");
    }
    return b;
}

bool allInViewHaveThumbnails(const versions::VersionsWindow& window) {
    const QListWidget* list = window.list();
    for (int row = 0; row < list->count(); ++row) {
        if (list->visualItemRect(list->item(row)).intersects(list->viewport()->rect()) &&
            list->item(row)->icon().isNull()) {
            return false;
        }
    }
    return true;
}

// Notes the moment the list of a versions window is first painted.
class FirstListPaint : public QObject {
public:
    explicit FirstListPaint(std::function<void()> painted) : painted_(std::move(painted)) {
        qApp->installEventFilter(this);
    }
    ~FirstListPaint() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->parent() &&
            watched->parent()->objectName() == QLatin1String("lstVersions")) {
            painted_();
        }
        return false;
    }

private:
    std::function<void()> painted_;
};

void openVersionsWindow(benchmark::State& state, TestDatabase::Kind kind) {
    Backend& b = backend(kind);
    if (!b.ok) {
        state.SkipWithError("no database of this kind for the run");
        return;
    }
    lendDatabase(*b.db);
    objAD()->mvarIdNum = b.admission;
    double listMs = 0;
    double thumbnailsMs = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        double listed = -1;
        double thumbnails = -1;
        // The window runs its own event loop; this looks at it on every turn of that loop.
        const FirstListPaint paint([&] {
            if (listed < 0) {
                listed = double(clock.nsecsElapsed()) / 1e6;
            }
        });
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* window =
                qobject_cast<versions::VersionsWindow*>(QApplication::activeModalWidget());
            if (!window) {
                return;
            }
            if (window->listShown() && !window->busy() && allInViewHaveThumbnails(*window)) {
                rows = window->list()->count();
                thumbnails = double(clock.nsecsElapsed()) / 1e6;
                watch.stop();
                window->reject();
            }
        });
        watch.start();
        clock.start();
        b.form->mnuVersions->trigger();
        watch.stop();
        if (listed < 0 || thumbnails < 0 || rows != Versions) {
            state.SkipWithError("the versions window did not show the list");
            return;
        }
        state.SetIterationTime(listed / 1000);
        listMs += listed;
        thumbnailsMs += thumbnails;
    }
    state.counters["list_shown_ms"] =
        benchmark::Counter(listMs, benchmark::Counter::kAvgIterations);
    state.counters["thumbnails_in_view_ms"] =
        benchmark::Counter(thumbnailsMs, benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::vector<bench::CounterGoal> goals;
    for (const auto& [suffix, kind] : {std::pair{"sqlite", TestDatabase::Kind::Sqlite},
                                       std::pair{"postgres", TestDatabase::Kind::Postgres}}) {
        const std::string name = std::string("BM_OpenVersionsWindow/") + suffix;
        const TestDatabase::Kind k = kind;
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
            name.c_str(), [k](benchmark::State& st) { openVersionsWindow(st, k); });
        bench::registered().push_back(b);
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
        // The list of 100 versions is on the screen in under 300 ms.
        goals.push_back(
            {std::string("versions_list_") + suffix, name, "list_shown_ms", 300, " ms"});
    }
    bench::runBenchmarks(argc, argv, {}, goals);
    objAD()->setUser(nullptr);
    for (Backend& b : backends) {
        if (b.form) {
            b.form->Unload();
            QCoreApplication::processEvents();
            b.form.reset();
        }
        b.db.reset();
    }
    return 0;
}
