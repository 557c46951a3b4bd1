// Saving over a stored diagram, against the raw work measured in the same run, on the embedded
// SQLite database and, when TALVEN_PG_CONNECTION_FILE names a running server's connection file
// (tests/database/postgres_fixture.sh), on PostgreSQL through psqlODBC: SaveImage of the
// 1000 x 752 canvas over an existing row (finding the key columns, asking nothing, updating in
// its own transaction and reading the key columns back) against encoding the bitmap, writing the
// scratch file and one prepared UPDATE of the row; and the save's find of the key columns
// against a find that reads the whole row, stored image included; and the same save with the
// image history's triggers on against it with them off.
#include "editor/frmAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/toolkit/colors.h"
#include "storage/patient_image_store.h"
#include "support/admissions.h"
#include "support/goals.h"
#include "support/sample_diagram.h"
#include "support/sqlite_history.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

using namespace talven;
using namespace talven::toolkit;

namespace {

// A database and the editor window that saves to it: a window keeps the rows it wrote, and a
// window of one database would find another's rows changed by "another workstation".
struct Backend {
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<frmAnatomicalDiagram> form;
    bool ok = false;
};

// SQLite, PostgreSQL, and SQLite with the image history (SQLite cannot turn triggers off).
Backend backends[3];

Backend& backend(TestDatabase::Kind kind, bool history = false) {
    Backend& b = backends[kind == TestDatabase::Kind::Postgres ? 1 : history ? 2 : 0];
    if (!b.db) {
        if (kind == TestDatabase::Kind::Postgres &&
            TestDatabase::postgresConnectionString().isEmpty()) {
            return b;
        }
        b.db = std::make_unique<TestDatabase>(kind);
        b.ok = b.db->ok() && storeImage(*b.db, "A1", "FB", bench::sampleDiagram()) &&
               storeImage(*b.db, "A1", "SIDE", bench::sampleDiagram()) &&
               // The raw update's own row: its writes are not the window's to be asked about.
               storeImage(*b.db, "A1", "RAW", bench::sampleDiagram());
        if (b.ok && history && kind == TestDatabase::Kind::Sqlite) {
            b.ok = installSqliteHistory(*b.db);
        }
    }
    return b;
}

// The test server has the history installed; its trigger is turned on or off for the run.
TestDatabase* use(benchmark::State& state, TestDatabase::Kind kind, bool history = false) {
    Backend& b = backend(kind, history);
    if (!b.ok) {
        state.SkipWithError("no database of this kind for the run");
        return nullptr;
    }
    if (kind == TestDatabase::Kind::Postgres &&
        !b.db->run(QStringLiteral("ALTER TABLE patient_data.tbpatientimage %1 TRIGGER "
                                  "tbpatientimage_keep_history")
                       .arg(history ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE")))) {
        state.SkipWithError("the image history's trigger could not be switched");
        return nullptr;
    }
    lendDatabase(*b.db);
    return b.db.get();
}

// The window of the database in use, shown with the sample diagram on its front canvas.
frmAnatomicalDiagram& form(TestDatabase::Kind kind, bool history = false) {
    Backend& b = backend(kind, history);
    if (!b.form) {
        b.form = std::make_unique<frmAnatomicalDiagram>();
        objAD()->mvarDepartment = QStringLiteral("XX");
        objAD()->mvarIdNum = QStringLiteral("A1");
        objAD()->setFrontBack(QStringLiteral("FB"));
        objAD()->setSide(QStringLiteral("SIDE"));
        b.form->Show();
        if (!QTest::qWaitForWindowExposed(b.form.get())) {
            qFatal("the editor window was not shown");
        }
        const QImage picture = bench::sampleDiagram();
        b.form->Picture1->PaintPicture(StdPicture(picture), 0, 0, b.form->Picture1->ScaleWidth(),
                                       b.form->Picture1->ScaleHeight());
    }
    return *b.form;
}

void saveImageUpdate(benchmark::State& state, TestDatabase::Kind kind, bool history = false) {
    if (!use(state, kind, history)) {
        return;
    }
    frmAnatomicalDiagram& f = form(kind, history);
    for (auto _ : state) {
        SaveImage(f, f.Picture1, QStringLiteral("FB"), QStringLiteral("DR-7"));
        if (f.blnSaveOK != True) {
            state.SkipWithError("the save failed");
        }
    }
}

void rawUpdate(benchmark::State& state, TestDatabase::Kind kind) {
    TestDatabase* db = use(state, kind);
    if (!db) {
        return;
    }
    frmAnatomicalDiagram& f = form(kind);
    const QString path = f.strDrive + QStringLiteral("/temp/raw.bmp");
    QSqlQuery update(db->db());
    update.prepare(QStringLiteral("UPDATE patient_data.tbpatientimage SET DoctorID = ?, "
                                  "TransDate = ?, PatImage = ? WHERE IDNum = 'A1' AND FileName = "
                                  "'RAW'"));
    for (auto _ : state) {
        QByteArray bitmap;
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        f.Picture1->raster().save(&buffer, "BMP");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bitmap);
        file.close();
        update.addBindValue(QStringLiteral("DR-7"));
        update.addBindValue(QDateTime::currentDateTime());
        update.addBindValue(bitmap);
        if (!update.exec()) {
            state.SkipWithError("the update failed");
        }
    }
}

void find(benchmark::State& state, TestDatabase::Kind kind, const char* columns) {
    TestDatabase* db = use(state, kind);
    if (!db) {
        return;
    }
    QSqlQuery select(db->db());
    select.setForwardOnly(true);
    select.prepare(QStringLiteral("SELECT %1 FROM patient_data.tbpatientimage WHERE IDNum = ? AND "
                                  "FileName = ?")
                       .arg(QLatin1String(columns)));
    for (auto _ : state) {
        select.addBindValue(QStringLiteral("A1"));
        select.addBindValue(QStringLiteral("FB"));
        if (!select.exec() || !select.next()) {
            state.SkipWithError("the find failed");
        }
        for (int column = 0; column < select.record().count(); ++column) {
            benchmark::DoNotOptimize(select.value(column));
        }
        select.finish();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::vector<bench::Goal> goals;
    const auto keep = [](benchmark::internal::Benchmark* b) {
        bench::registered().push_back(b);
        b->Unit(benchmark::kMillisecond);
    };
    for (const auto& [suffix, kind] : {std::pair{"sqlite", TestDatabase::Kind::Sqlite},
                                       std::pair{"postgres", TestDatabase::Kind::Postgres}}) {
        const std::string s = suffix;
        const TestDatabase::Kind k = kind;
        keep(benchmark::RegisterBenchmark(("BM_RawUpdate/" + s).c_str(),
                                          [k](benchmark::State& st) { rawUpdate(st, k); }));
        keep(benchmark::RegisterBenchmark(("BM_SaveImageUpdate/" + s).c_str(),
                                          [k](benchmark::State& st) { saveImageUpdate(st, k); }));
        keep(benchmark::RegisterBenchmark(
            ("BM_SaveImageUpdateWithHistory/" + s).c_str(),
            [k](benchmark::State& st) { saveImageUpdate(st, k, true); }));
        keep(benchmark::RegisterBenchmark(("BM_FindWholeRow/" + s).c_str(),
                                          [k](benchmark::State& st) { find(st, k, "*"); }));
        keep(benchmark::RegisterBenchmark(
            ("BM_FindKeyColumns/" + s).c_str(),
            [k](benchmark::State& st) { find(st, k, "TransDate, DoctorID"); }));
        goals.push_back(
            {"save_over_stored_" + s, "BM_SaveImageUpdate/" + s, "BM_RawUpdate/" + s, 2.0});
        // Keeping the replaced image in the history costs a save less than a third more.
        goals.push_back({"save_with_history_" + s, "BM_SaveImageUpdateWithHistory/" + s,
                         "BM_SaveImageUpdate/" + s, 1.3});
        // The find of a save reads only the key columns: far less than the whole row.
        goals.push_back(
            {"find_key_columns_" + s, "BM_FindKeyColumns/" + s, "BM_FindWholeRow/" + s, 0.5});
    }
    bench::runBenchmarks(argc, argv, goals);
    objAD()->setUser(nullptr);
    // The windows and the databases go while the application still exists.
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
