// The patient image store on the embedded SQLite database, each against the least work for the
// same job measured in the same run. SaveImage of the 1000 x 752 canvas (the scratch file, its
// check by loading it, the stream and the row written through the recordset) against encoding
// the 24-bit bitmap in memory and writing it with one prepared statement: an UPDATE of the
// existing row, and an INSERT when there is none. LoadStoredImage (the row, the scratch file,
// the picture on the canvas) against selecting the blob with a prepared statement and decoding
// it in memory. Opening the editor with two stored images against the two raw loads plus an
// opening that loads nothing.
#include "editor/frmAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/os/paths.h"
#include "platform/toolkit/bitmap_file.h"
#include "platform/toolkit/colors.h"
#include "platform/toolkit/picture_files.h"
#include "storage/patient_image_store.h"
#include "support/admissions.h"
#include "support/goals.h"
#include "support/sample_diagram.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSqlQuery>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // The rows the updating saves find.
        storeImage(db, "A1", "BENCH", picture);
        storeImage(db, "A1", "RAW", picture);
        objAD()->mvarDepartment = QStringLiteral("XX");
        form.Show();
        exposed = QTest::qWaitForWindowExposed(&form);
        form.Picture1->PaintPicture(StdPicture(picture), 0, 0, form.Picture1->ScaleWidth(),
                                    form.Picture1->ScaleHeight());
    }
};

// Made by the first benchmark that needs it and gone before the application: its window may not
// outlive QApplication.
std::unique_ptr<Setup>& setupHolder() {
    static std::unique_ptr<Setup> instance;
    return instance;
}

Setup& setup() {
    if (!setupHolder()) {
        setupHolder() = std::make_unique<Setup>();
    }
    return *setupHolder();
}

long minorFaults() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults an iteration takes: large buffers made and dropped each time fault their pages in
// again.
struct FaultCounter {
    benchmark::State& state;
    long start = minorFaults();
    ~FaultCounter() {
        if (state.iterations() > 0) {
            state.counters["faults"] = double(minorFaults() - start) / double(state.iterations());
        }
    }
};

const QString FileNameColumns = QStringLiteral("HospNum, IDNum, DoctorID, TransDate, FileName, "
                                               "FileType, FileSize, imgnote, PatImage");

// SaveImage of a row that exists (update) or does not (insert: the row is deleted, untimed,
// before each save).
void BM_SaveImage(benchmark::State& state) {
    Setup& s = setup();
    const FaultCounter faults{state};
    const bool insert = state.range(0) != 0;
    const QString name = insert ? QStringLiteral("NEW") : QStringLiteral("BENCH");
    for (auto _ : state) {
        if (insert) {
            state.PauseTiming();
            s.db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE FileName = ?"),
                     {name});
            // As a window that found no row of that name: its first Save stores one, asking
            // nothing (the deletion is the benchmark's, not another workstation's).
            s.form.rememberStoredRow(name, StoredRow::none());
            state.ResumeTiming();
        }
        SaveImage(s.form, s.form.Picture1, name, QStringLiteral("DR-7"));
        if (s.form.blnSaveOK != True) {
            state.SkipWithError("the save failed");
        }
    }
}

// The file steps a save and a load take, with plain system calls: the bytes written to a new
// private file in place of the old one, read back whole and decoded to check them. False when a
// step failed.
bool throughScratchFile(const QString& path, QByteArray& bytes, QImage* decoded) {
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    const int out = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (out < 0 || ::write(out, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
        return false;
    }
    ::close(out);
    const int in = ::open(native.constData(), O_RDONLY | O_NOFOLLOW);
    struct stat info {};
    if (in < 0 || ::fstat(in, &info) != 0) {
        return false;
    }
    QByteArray back(qsizetype(info.st_size), Qt::Uninitialized);
    const bool read = ::read(in, back.data(), size_t(back.size())) == back.size();
    ::close(in);
    if (!read) {
        return false;
    }
    const QImage image = LoadPictureFromData(back).image();
    if (decoded) {
        *decoded = image;
    }
    bytes = std::move(back);
    return !image.isNull();
}

// The least work for the same row: the 24-bit bitmap encoded in memory a row at a time and
// written with one prepared UPDATE (or INSERT) of the same nine values; with range(1), also
// through the scratch file as a save's steps go (written, read back, checked).
void BM_SaveRaw(benchmark::State& state) {
    Setup& s = setup();
    const FaultCounter faults{state};
    const bool insert = state.range(0) != 0;
    const bool withFile = state.range(1) != 0;
    const QString path = os::toNativePath(s.form.strDrive + QStringLiteral("\\temp\\raw-save.bmp"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString name = insert ? QStringLiteral("RAWNEW") : QStringLiteral("RAW");
    QSqlQuery write(s.db.db());
    write.prepare(insert ? QStringLiteral("INSERT INTO patient_data.tbpatientimage (%1) VALUES "
                                          "(?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(FileNameColumns)
                         : QStringLiteral("UPDATE patient_data.tbpatientimage SET HospNum = ?, "
                                          "IDNum = ?, DoctorID = ?, TransDate = ?, FileName = ?, "
                                          "FileType = ?, FileSize = ?, imgnote = ?, PatImage = ? "
                                          "WHERE IDNum = ? AND FileName = ?"));
    for (auto _ : state) {
        if (insert) {
            state.PauseTiming();
            s.db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE FileName = ?"),
                     {name});
            state.ResumeTiming();
        }
        QByteArray bitmap = encodeBitmap24(s.form.Picture1->raster());
        if (withFile && !throughScratchFile(path, bitmap, nullptr)) {
            state.SkipWithError("the scratch file failed");
        }
        for (const QVariant& value :
             {QVariant(QStringLiteral("H1")), QVariant(QStringLiteral("A1")),
              QVariant(QStringLiteral("DR-7")), QVariant(QDateTime::currentDateTime()),
              QVariant(name), QVariant(QStringLiteral("image/jpg")), QVariant(100),
              QVariant(QStringLiteral("Photo")), QVariant(bitmap)}) {
            write.addBindValue(value);
        }
        if (!insert) {
            write.addBindValue(QStringLiteral("A1"));
            write.addBindValue(name);
        }
        if (!write.exec() || write.numRowsAffected() != 1) {
            state.SkipWithError("the write failed");
        }
    }
}

void BM_LoadStoredImage(benchmark::State& state) {
    Setup& s = setup();
    const FaultCounter faults{state};
    for (auto _ : state) {
        if (!LoadStoredImage(s.form, s.form.Picture2, QStringLiteral("FB"))) {
            state.SkipWithError("the load failed");
        }
    }
}

// The blob selected with a prepared statement and decoded in memory; given a path, through the
// scratch file as a load's steps go (written, read back, decoded, removed).
QImage loadRaw(QSqlQuery& select, const QString& name, const QString& path = {}) {
    select.addBindValue(QStringLiteral("A1"));
    select.addBindValue(name);
    select.exec();
    select.next();
    QByteArray bytes = select.value(0).toByteArray();
    select.finish();
    if (path.isEmpty()) {
        return LoadPictureFromData(bytes).image();
    }
    QImage image;
    throughScratchFile(path, bytes, &image);
    ::unlink(QFile::encodeName(path).constData());
    return image;
}

// range(0): through the scratch file.
void BM_LoadRaw(benchmark::State& state) {
    Setup& s = setup();
    const FaultCounter faults{state};
    const QString path = state.range(0) != 0
                             ? os::toNativePath(s.form.strDrive + QStringLiteral("\\raw-load.bmp"))
                             : QString();
    QSqlQuery select(s.db.db());
    select.setForwardOnly(true);
    select.prepare(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage WHERE IDNum "
                                  "= ? AND FileName = ?"));
    for (auto _ : state) {
        if (loadRaw(select, QStringLiteral("FB"), path).isNull()) {
            state.SkipWithError("the raw load failed");
        }
    }
}

// The process's resident size now and at its peak since the last reset, in bytes.
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field)) {
                return line.mid(qsizetype(std::strlen(field)))
                           .trimmed()
                           .split(' ')
                           .value(0)
                           .toLongLong() *
                       1024;
            }
        }
    }
    return 0;
}

void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// A stored image just under the 64 MB limit (a 24-bit bitmap of 4,620 x 4,620 pixels): how far
// the process grows at the load's peak, against the picture's decoded size.
void BM_LoadLargeStoredImage(benchmark::State& state) {
    Setup& s = setup();
    constexpr int Side = 4620;
    static const bool stored = [&s] {
        QImage large(Side, Side, QImage::Format_RGB32);
        for (int y = 0; y < Side; ++y) {
            auto* line = reinterpret_cast<quint32*>(large.scanLine(y));
            for (int x = 0; x < Side; ++x) {
                line[x] = 0xFF000000u | quint32((x * 7) & 0xFF) << 16 | quint32(y & 0xFF) << 8;
            }
        }
        return storeImage(s.db, "A1", "LARGE", large);
    }();
    if (!stored) {
        state.SkipWithError("the large image was not stored");
        return;
    }
    const double decoded = double(Side) * Side * 4;
    double peak = 0;
    for (auto _ : state) {
        s.form.Picture2->setPicture(StdPicture());
        QCoreApplication::processEvents();
        resetPeakResident();
        const qint64 before = statusBytes("VmRSS:");
        if (!LoadStoredImage(s.form, s.form.Picture2, QStringLiteral("LARGE"))) {
            state.SkipWithError("the load failed");
        }
        peak = std::max(peak, double(statusBytes("VmHWM:") - before));
    }
    state.counters["MB_peak_growth"] = peak / (1024.0 * 1024.0);
    state.counters["peak_per_decoded"] = peak / decoded;
}

// Start-up to first frame and unload, department "ER" with both images stored.
void BM_OpenWithTwoStoredImages(benchmark::State& state) {
    Setup& s = setup();
    const FaultCounter faults{state};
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
    const FaultCounter faults{state};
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
    // BM_SaveRaw/INSERT/WITH_FILE; BM_LoadRaw/WITH_FILE.
    bench::add("BM_SaveRaw", BM_SaveRaw)
        ->Args({0, 0})
        ->Args({1, 0})
        ->Args({0, 1})
        ->Args({1, 1})
        ->Unit(benchmark::kMillisecond);
    bench::add("BM_SaveImage", BM_SaveImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    bench::add("BM_LoadRaw", BM_LoadRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    bench::add("BM_LoadStoredImage", BM_LoadStoredImage)->Unit(benchmark::kMillisecond);
    // Before the openings, which leave the window unloaded.
    bench::add("BM_LoadLargeStoredImage", BM_LoadLargeStoredImage)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    bench::add("BM_OpenPlusRawLoads", BM_OpenPlusRawLoads)->Unit(benchmark::kMillisecond);
    bench::add("BM_OpenWithTwoStoredImages", BM_OpenWithTwoStoredImages)
        ->Unit(benchmark::kMillisecond);
    const int result = bench::runBenchmarks(
        argc, argv,
        {{"save_update", "BM_SaveImage/0", "BM_SaveRaw/0/0", 2.00},
         {"save_insert", "BM_SaveImage/1", "BM_SaveRaw/1/0", 2.00},
         {"save_update_vs_file_steps", "BM_SaveImage/0", "BM_SaveRaw/0/1", 1.50},
         {"save_insert_vs_file_steps", "BM_SaveImage/1", "BM_SaveRaw/1/1", 1.50},
         {"load_stored_image", "BM_LoadStoredImage", "BM_LoadRaw/0", 1.50},
         {"load_vs_file_steps", "BM_LoadStoredImage", "BM_LoadRaw/1", 1.25},
         {"open_with_two_stored_images", "BM_OpenWithTwoStoredImages", "BM_OpenPlusRawLoads",
          1.50}},
        {{"large_load_peak_per_decoded_size", "BM_LoadLargeStoredImage", "peak_per_decoded", 3.0,
          "x"}});
    setupHolder().reset();
    objAD()->setUser(nullptr);
    return result;
}
