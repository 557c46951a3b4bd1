// One libFuzzer target: the parser named by TALVEN_FUZZ_TARGET, checked on every input. A
// property that fails ends the run as a finding, with what went wrong.
#include "fuzz/properties/properties.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

talven::fuzz::Property property = nullptr;

// A problem quotes the input, which may hold NUL bytes and line breaks: shown escaped, the
// report stays one whole line.
QByteArray printable(const QString& text) {
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown.toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Fonts for the report's text; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    property = talven::fuzz::propertyOf(QStringLiteral(TALVEN_FUZZ_TARGET));
    if (!property) {
        std::fprintf(stderr, "no fuzz target named %s\n", TALVEN_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser sees the fuzzer's own buffer, so that a read past its end is caught at once.
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const talven::fuzz::Verdict verdict = property(input);
    if (!verdict.problem.isEmpty()) {
        std::fprintf(stderr, "%s: %s (outcome: %s)\n", TALVEN_FUZZ_TARGET,
                     printable(verdict.problem).constData(),
                     printable(verdict.outcome).constData());
        std::abort();
    }
    return 0;
}
