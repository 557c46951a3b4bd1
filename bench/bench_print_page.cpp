// One report page printed into a PDF file (the patient-details query, the header, the stretched
// picture and the end of the job) against the raw work in the same run: a QPainter on a PDF/A
// QPdfWriter drawing the same texts and picture, its file handled the same way. Also reports the
// size of the page's file.
#include "editor/frmAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/printer/pdf_metadata.h"
#include "platform/printer/pdf_printer.h"
#include "platform/printer/printer.h"
#include "support/admissions.h"
#include "support/goals.h"
#include "support/sample_diagram.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>
#include <memory>

using namespace talven;
using namespace talven::toolkit;

namespace {

// Everything a printed page needs: a database holding admission A1 with its diagram stored as FB,
// an output folder, and the picture itself. The constructor also sets the global patient id to A1
// and lends its database to the program, so building a second Setup replaces the database lent by
// the first.
struct Setup {
    TestDatabase db;
    QTemporaryDir out;
    QImage picture = bench::sampleDiagram();
    Setup() {
        objAD()->mvarIdNum = QStringLiteral("A1");
        lendDatabase(db);
        seedAdmission(db, {"A1", "H1"});
        storeImage(db, "A1", "FB", picture);
    }
};

// Built on the first call and then shared, so the raw page and the printed page use the same
// picture and the same output folder.
Setup& setup() {
    static Setup instance;
    return instance;
}

// The page's database with `rows` other admissions, each with its patient, master record,
// address, history, vital signs and an image row (without the picture): a hospital's tables after
// some years, which the report's query reads through its indexes, or scans without them.
struct ScaledSetup : Setup {
    // Stays true only if each fill and the final ANALYZE succeeded; BM_PrintPageAtRows checks it
    // before timing.
    bool seeded = false;
    explicit ScaledSetup(int rows) {
        // A recursive query counting k from 1 to rows: for 10000, the last step runs at k = 9999
        // and yields 10000. It is put in front of the SELECT of each fill below. The X and HX
        // prefixes keep the generated keys apart from A1 and H1.
        const QString numbers = QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT "
                                               "k + 1 FROM n WHERE k < %1) ")
                                    .arg(rows);
        seeded = true;
        // Patient, master, history, signs and image rows grow with the row count, but the address
        // table does not: k < 5000 gives it 4999 rows at both 10,000 and 1,000,000 admissions.
        for (const char* fill :
             {"INSERT INTO patient_data.tbpatient (idnum, hospnum) %1 SELECT 'X' || k, 'HX' || k "
              "FROM n",
              "INSERT INTO patient_data.tbmaster (hospnum, lastname, firstname, middlename, "
              "HouseStreet, Barangay, ZipCode) %1 SELECT 'HX' || k, 'LAST', 'FIRST', 'MIDDLE', "
              "'1 Street', 'Barangay', 'Z' || (k % 5000) FROM n",
              "INSERT INTO Build_File.tbCoAddress (ZipCode, Town, Province) %1 SELECT 'Z' || k, "
              "'Town', 'Province' FROM n WHERE k < 5000",
              "INSERT INTO patient_data.tbpatienthistory (idnum, AdmDiagnosis) %1 SELECT 'X' || k, "
              "'Diagnosis' FROM n",
              "INSERT INTO station.tbNurseVitalSigns (idnum, TransDate, BP, PulseRate, RespRate) "
              "%1 SELECT 'X' || k, '2026-12-01 08:00:00', '120/80', '80', '16' FROM n",
              "INSERT INTO patient_data.tbpatientimage (HospNum, IDNum, DoctorID, TransDate, "
              "FileName, FileType, FileSize, imgnote) %1 SELECT 'HX' || k, 'X' || k, 'DR-1', "
              "'2026-12-01 08:00:00', 'FB', 'image/jpg', 100, 'Photo' FROM n"}) {
            // The && skips the remaining fills once one has failed.
            seeded = seeded && db.run(QString::fromLatin1(fill).arg(numbers));
        }
        // Gathers the statistics the query planner chooses indexes by, so it has to come after the
        // fills.
        seeded = seeded && db.run(QStringLiteral("ANALYZE"));
    }
};

// One database per row count, filled on first use and kept: the benchmark library may call a
// benchmark function several times to settle its iteration count, and a million rows should be
// inserted only once.
ScaledSetup& scaledSetup(int rows) {
    static std::map<int, std::unique_ptr<ScaledSetup>> setups;
    std::unique_ptr<ScaledSetup>& made = setups[rows];
    if (!made) {
        made = std::make_unique<ScaledSetup>(rows);
    }
    return *made;
}

// Deletes only the PDF files directly in the folder. The list of names is complete before the
// first removal.
void removeFiles(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        dir.remove(name);
    }
}

void printPages(benchmark::State& state, Setup& s) {
    // Lent again on each call, because a cached setup does not rerun its constructor and another
    // setup may have lent its own database since.
    lendDatabase(s.db);
    auto backend = std::make_unique<PdfPrinterBackend>(s.out.path(), QPageSize(QPageSize::Letter));
    // The printer takes ownership of the backend on the next line; this pointer is for reading its
    // file list and must not be used once the previous backend is put back.
    PdfPrinterBackend* pdf = backend.get();
    auto previous = Printer().setBackend(std::move(backend));
    frmAnatomicalDiagram form;
    const StdPicture picture(s.picture);
    qint64 bytes = 0;
    for (auto _ : state) {
        PrinterObject& printer = Printer();
        // The query is inside the loop because it is part of the measured page. A failure breaks
        // out instead of returning, so the previous printer backend is still restored.
        if (!form.LoadPatientDetails(QStringLiteral("FB"))) {
            state.SkipWithError("no patient details");
            break;
        }
        form.PrintReportHeader();
        // The picture starts where the header left the cursor and fills the same 12000 x 10000 box
        // as on the raw page.
        printer.PaintPicture(picture, printer.CurrentX(), printer.CurrentY(), 12000, 10000);
        printer.setCurrentY(14500);
        printer.setCurrentX(4000);
        printer.Print(QStringLiteral("PREPARED BY:"));
        // Both coordinates are set again after Print, so the name stands on the same line as its
        // label, whatever Print did to the cursor.
        printer.setCurrentY(14500);
        printer.setCurrentX(8000);
        printer.Print(QStringLiteral("DR. ELENA MARSH"));
        printer.EndDoc();
        // Reading the size and deleting the file are not timed. The size must be read before the
        // removal.
        state.PauseTiming();
        bytes = QFileInfo(pdf->files().last()).size();
        removeFiles(s.out.path());
        state.ResumeTiming();
    }
    // The size of the last page printed, not a sum over the iterations.
    state.counters["pdf_bytes"] = double(bytes);
    Printer().setBackend(std::move(previous));
}

void BM_PrintPageToPdf(benchmark::State& state) {
    printPages(state, setup());
}

// The same page with the hospital's tables at 10^4 and 10^6 rows.
void BM_PrintPageAtRows(benchmark::State& state) {
    ScaledSetup& s = scaledSetup(int(state.range(0)));
    // A partly filled database would give a time that does not belong to its row count.
    if (!s.seeded) {
        state.SkipWithError("the tables were not filled");
        return;
    }
    printPages(state, s);
}

// The same page drawn straight onto a PDF/A writer, its file handled as the measured side
// handles its own: rendered into a private temporary folder, read back and removed, then written
// into a new report file in the empty output folder, created exclusively and flushed to disk.
void BM_RawPdfPage(benchmark::State& state) {
    Setup& s = setup();
    const QString file = QDir(s.out.path()).filePath(QStringLiteral("report-0001.pdf"));
    // The report is created exclusively under a fixed name, so a file left in the folder would
    // make the first open fail.
    removeFiles(s.out.path());
    QTemporaryDir rendering;
    const QString rendered = rendering.filePath(QStringLiteral("job.pdf"));
    const QStringList texts = {"VELDRA MEDICAL CENTER",
                               "Casmere, Del Varo",
                               "MEDICAL EXAMINATION REPORT",
                               "NAME:  DELA ROSA, MARCO  SANTOS",
                               "BP:  120/80",
                               "ADDRESS:  12 Mabini St. Brgy. San Isidro, Casmere, Del Varo",
                               "HR:  88",
                               "ALLEGED CASE:  Contusion, left shoulder",
                               "RR:  18",
                               "DATE & TIME OF EXAMINATION:  22 Dec 2026 09:35:00",
                               "ANATOMICAL DIAGRAM",
                               "PREPARED BY:",
                               "DR. ELENA MARSH"};
    // Sizes and places are matched to the texts by index, 13 of each; the loop's bound comes from
    // the texts alone, so the three lists must change together.
    const int sizes[] = {20, 12, 14, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    const QPointF places[] = {{3000, 1000}, {4800, 1400},  {3300, 1650}, {500, 2100},  {9000, 2340},
                              {500, 2400},  {9000, 2640},  {500, 2700},  {9000, 2940}, {500, 3000},
                              {4900, 3500}, {4000, 14500}, {8000, 14500}};
    qint64 bytes = 0;
    for (auto _ : state) {
        {
            // The braces matter: leaving them destroys the painter and then the writer, which
            // completes the PDF before it is read back.
            QPdfWriter writer(rendered);
            writer.setResolution(1200);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0), QPageLayout::Point));
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
            writer.setTitle(QStringLiteral("Medical examination report"));
            writer.setCreator(QStringLiteral("prjTalvenDLL"));
            writer.setDocumentXmpMetadata(pdfaXmpPacket(
                {QStringLiteral("Medical examination report")}, QDateTime::currentDateTime(),
                QStringLiteral("prjTalvenDLL"), QStringLiteral("Qt ") + QLatin1String(qVersion())));
            QPainter painter(&writer);
            // Keeps the picture from being stored as JPEG, which would change both the time and
            // the file size.
            painter.setRenderHint(QPainter::LosslessImageRendering);
            // Places are in 1/1440 inch. At 1200 dots per inch the scale is 0.8333, so x = 4800
            // becomes dot 4000 and the 12000-wide picture spans 10000 dots.
            const double scale = writer.resolution() / 1440.0;
            for (qsizetype i = 0; i < texts.size(); ++i) {
                QFont font(QStringLiteral("Arial"));
                font.setPointSizeF(sizes[i]);
                painter.setFont(font);
                // drawText takes the baseline, while the places give the top of the text, so the
                // ascent is added; it is already in dots and is not scaled.
                painter.drawText(places[i] * scale + QPointF(0, painter.fontMetrics().ascent()),
                                 texts[i]);
            }
            painter.drawImage(QRectF(0, 4200 * scale, 12000 * scale, 10000 * scale), s.picture);
        }
        QFile page(rendered);
        page.open(QIODevice::ReadOnly);
        const QByteArray pdf = page.readAll();
        page.close();
        QFile::remove(rendered);
        QFile report(file);
        // The order counts: flush hands Qt's buffer to the system before fsync forces it to disk.
        // The empty check catches a failed read, since writing zero bytes of an empty page would
        // pass the length comparison.
        if (!report.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            report.write(pdf) != pdf.size() || !report.flush() || ::fsync(report.handle()) != 0 ||
            pdf.isEmpty()) {
            state.SkipWithError("no page written");
        }
        report.close();
        bytes = pdf.size();
        state.PauseTiming();
        // Needed on each pass, or the next exclusive open would find the file already there.
        removeFiles(s.out.path());
        state.ResumeTiming();
    }
    state.counters["pdf_bytes"] = double(bytes);
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed; a platform already set
    // is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    bench::add("BM_RawPdfPage", BM_RawPdfPage)->Unit(benchmark::kMillisecond);
    bench::add("BM_PrintPageToPdf", BM_PrintPageToPdf)->Unit(benchmark::kMillisecond);
    bench::add("BM_PrintPageAtRows", BM_PrintPageAtRows)
        ->Arg(10000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);
    // The names must match the registered ones, including the argument the library appends, such
    // as /10000. With a factor of 1.20, a page taking 40 ms at 10,000 rows may take 48 ms at a
    // million.
    return bench::runBenchmarks(argc, argv,
                                {{"print_page_to_pdf", "BM_PrintPageToPdf", "BM_RawPdfPage", 1.25},
                                 {"print_page_at_a_million_rows", "BM_PrintPageAtRows/1000000",
                                  "BM_PrintPageAtRows/10000", 1.20}});
}
