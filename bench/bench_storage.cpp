// The patient image store on the embedded SQLite database, each against the raw work measured in
// the same run: SaveImage of the 1000 x 752 canvas against encoding the bitmap in memory,
// writing the scratch file and inserting the blob with a prepared statement; LoadStoredImage
// against selecting the blob with a prepared statement and decoding it; and opening the editor
// with two stored images against the two raw loads plus an opening that loads nothing.
#include "editor/frmAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/toolkit/colors.h"
#include "storage/patient_image_store.h"
#include "support/admissions.h"
#include "support/ratio_reporter.h"
#include "support/sample_diagram.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QSqlQuery>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace talven;
using namespace talven::toolkit;

namespace {

struct Setup {
    TestDatabase db;
    frmAnatomicalDiagram form;
    QImage picture = bench::sampleDiagram();
    bool exposed = false;
    Setup() {
        objAD()->mvarIdNum = QStringLiteral("A1");
        objAD()->setFrontBack(QStringLiteral("FB"));
        objAD()->setSide(QStringLiteral("SIDE"));
        lendDatabase(db);
        storeImage(db, "A1", "FB", picture);
        storeImage(db, "A1", "SIDE", picture);
        objAD()->mvarDepartment = QStringLiteral("XX");
        form.Show();
        exposed = QTest::qWaitForWindowExposed(&form);
        form.Picture1->PaintPicture(StdPicture(picture), 0, 0, form.Picture1->ScaleWidth(),
                                    form.Picture1->ScaleHeight());
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void BM_SaveImage(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        SaveImage(s.form, s.form.Picture1, QStringLiteral("BENCH"), QStringLiteral("DR-7"));
        if (s.form.blnSaveOK != True) {
            state.SkipWithError("the save failed");
        }
    }
}

void BM_SaveRaw(benchmark::State& state) {
    Setup& s = setup();
    const QString path = s.form.strDrive + QStringLiteral("/temp/raw.bmp");
    QSqlQuery insert(s.db.db());
    insert.prepare(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                                  "PatImage) VALUES ('A1', 'RAW', ?)"));
    for (auto _ : state) {
        QByteArray bitmap;
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        s.form.Picture1->raster().save(&buffer, "BMP");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bitmap);
        file.close();
        insert.addBindValue(bitmap);
        if (!insert.exec()) {
            state.SkipWithError("the insert failed");
        }
    }
    s.db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE FileName = 'RAW'"));
}

void BM_LoadStoredImage(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        if (!LoadStoredImage(s.form, s.form.Picture2, QStringLiteral("FB"))) {
            state.SkipWithError("the load failed");
        }
    }
}

QImage loadRaw(QSqlQuery& select, const QString& name) {
    select.addBindValue(QStringLiteral("A1"));
    select.addBindValue(name);
    select.exec();
    select.next();
    QImage image;
    image.loadFromData(select.value(0).toByteArray(), "BMP");
    select.finish();
    return image;
}

void BM_LoadRaw(benchmark::State& state) {
    Setup& s = setup();
    QSqlQuery select(s.db.db());
    select.setForwardOnly(true);
    select.prepare(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage WHERE IDNum "
                                  "= ? AND FileName = ?"));
    for (auto _ : state) {
        if (loadRaw(select, QStringLiteral("FB")).isNull()) {
            state.SkipWithError("the raw load failed");
        }
    }
}

// Start-up to first frame and unload, department "ER" with both images stored.
void BM_OpenWithTwoStoredImages(benchmark::State& state) {
    Setup& s = setup();
    s.form.Unload();
    QCoreApplication::processEvents();
    objAD()->mvarDepartment = QStringLiteral("ER");
    for (auto _ : state) {
        s.form.Show();
        if (!QTest::qWaitForWindowExposed(&s.form)) {
            state.SkipWithError("window not exposed");
        }
        QCoreApplication::processEvents();
        s.form.Unload();
        QCoreApplication::processEvents();
    }
}

// The same opening for a department that loads nothing, plus the two raw loads.
void BM_OpenPlusRawLoads(benchmark::State& state) {
    Setup& s = setup();
    s.form.Unload();
    QCoreApplication::processEvents();
    objAD()->mvarDepartment = QStringLiteral("XX");
    QSqlQuery select(s.db.db());
    select.setForwardOnly(true);
    select.prepare(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage WHERE IDNum "
                                  "= ? AND FileName = ?"));
    for (auto _ : state) {
        s.form.Show();
        if (!QTest::qWaitForWindowExposed(&s.form)) {
            state.SkipWithError("window not exposed");
        }
        benchmark::DoNotOptimize(loadRaw(select, QStringLiteral("FB")));
        benchmark::DoNotOptimize(loadRaw(select, QStringLiteral("SIDE")));
        QCoreApplication::processEvents();
        s.form.Unload();
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    for (const auto& [name, function] :
         std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_SaveRaw", BM_SaveRaw},
             {"BM_SaveImage", BM_SaveImage},
             {"BM_LoadRaw", BM_LoadRaw},
             {"BM_LoadStoredImage", BM_LoadStoredImage},
             {"BM_OpenPlusRawLoads", BM_OpenPlusRawLoads},
             {"BM_OpenWithTwoStoredImages", BM_OpenWithTwoStoredImages}}) {
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_SaveImage", "BM_SaveRaw"},
                            {"BM_LoadStoredImage", "BM_LoadRaw"},
                            {"BM_OpenWithTwoStoredImages", "BM_OpenPlusRawLoads"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    objAD()->setUser(nullptr);
    return 0;
}
