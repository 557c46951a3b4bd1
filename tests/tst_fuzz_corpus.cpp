// Every input kept for the fuzz targets, seeds and findings, through the real parser with the
// property its target checks. A finding also gives the outcome written beside it. Each input
// ends where a page of memory that may not be read begins, so that a read past its end crashes
// even without the sanitizers; each runs in a child process, so that a crash fails its own case
// and the others still run.
#include "fuzz/properties/properties.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talven::fuzz;

namespace {

const QString CorpusRoot = QStringLiteral(TALVEN_FUZZ_DIR);

// A copy of the bytes that ends right before an unreadable page.
class GuardedBytes {
public:
    explicit GuardedBytes(const QByteArray& bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t pages = (size_t(bytes.size()) + page - 1) / page + 1;
        length_ = pages * page;
        void* mapped =
            mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            return;
        }
        base_ = static_cast<char*>(mapped);
        char* guard = base_ + length_ - page;
        mprotect(guard, page, PROT_NONE);
        char* start = guard - bytes.size();
        memcpy(start, bytes.constData(), size_t(bytes.size()));
        view_ = QByteArray::fromRawData(start, bytes.size());
    }
    ~GuardedBytes() {
        if (base_) {
            munmap(base_, length_);
        }
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    bool isValid() const { return base_ != nullptr; }
    const QByteArray& bytes() const { return view_; }

private:
    char* base_ = nullptr;
    size_t length_ = 0;
    QByteArray view_;
};

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The property's verdict on the input, found in a child process; a crash is the problem.
Verdict verdictInChild(Property property, const QByteArray& input) {
    int channel[2];
    if (pipe(channel) != 0) {
        return {{}, QStringLiteral("no pipe")};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const GuardedBytes guarded(input);
        Verdict verdict{{}, QStringLiteral("no guarded copy")};
        if (guarded.isValid()) {
            verdict = property(guarded.bytes());
        }
        const QByteArray answer = verdict.outcome.toUtf8() + '\0' + verdict.problem.toUtf8();
        for (qsizetype written = 0; written < answer.size();) {
            const ssize_t n =
                write(channel[1], answer.constData() + written, size_t(answer.size() - written));
            if (n <= 0) {
                break;
            }
            written += n;
        }
        _exit(0);
    }
    close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, n);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        return {{}, QStringLiteral("the parser crashed (signal %1)").arg(WTERMSIG(status))};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {
            {},
            QStringLiteral("the parser ended the process (status %1)").arg(WEXITSTATUS(status))};
    }
    const qsizetype nul = answer.indexOf('\0');
    return {QString::fromUtf8(answer.left(nul)), QString::fromUtf8(answer.mid(nul + 1))};
}

} // namespace

class TstFuzzCorpus : public QObject {
    Q_OBJECT
private slots:
    // Seeds hold every property; findings also end as their outcome file says.
    void corpusKeepsItsProperties_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("outcome");
        int rows = 0;
        for (const Target& target : targets()) {
            for (const char* kind : {"seeds", "findings"}) {
                const QDir folder(CorpusRoot + QLatin1Char('/') + QLatin1String(kind) +
                                  QLatin1Char('/') + QLatin1String(target.name));
                const QStringList files = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
                for (const QString& file : files) {
                    if (file.endsWith(QLatin1String(".outcome"))) {
                        continue;
                    }
                    QString outcome;
                    if (QLatin1String(kind) == QLatin1String("findings")) {
                        outcome =
                            QString::fromUtf8(
                                contentsOf(folder.filePath(file + QStringLiteral(".outcome"))))
                                .trimmed();
                        if (outcome.isEmpty()) {
                            outcome = QStringLiteral("<no outcome file>");
                        }
                    }
                    QTest::addRow("%s/%s/%s", kind, target.name, qPrintable(file))
                        << QString::fromLatin1(target.name) << folder.filePath(file) << outcome;
                    ++rows;
                }
            }
        }
        if (rows == 0) {
            QTest::newRow("no corpus") << QString() << QString() << QString();
        }
    }
    void corpusKeepsItsProperties() {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFETCH(QString, outcome);
        if (target.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("no corpus under ") + CorpusRoot));
        }
        const Property property = propertyOf(target);
        QVERIFY(property);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));

        const Verdict verdict = verdictInChild(property, file.readAll());

        QVERIFY2(verdict.problem.isEmpty(), qPrintable(verdict.problem));
        if (!outcome.isEmpty()) {
            QCOMPARE(verdict.outcome, outcome);
        }
    }
};

QTEST_MAIN(TstFuzzCorpus)
#include "tst_fuzz_corpus.moc"
