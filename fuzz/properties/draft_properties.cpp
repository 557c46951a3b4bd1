#include "fuzz/properties/properties.h"

#include "editor/drafts/draft.h"

#include <QCryptographicHash>

namespace talven::fuzz {

namespace {

// The draft a sealed file of these contents would be: its header and checksum are what a
// fuzzer would never guess, so the fields and raster behind them are reached this way.
QByteArray sealed(const QByteArray& payload) {
    return QByteArrayLiteral("TALVEN-DRAFT\n") +
           QCryptographicHash::hash(payload, QCryptographicHash::Sha256) + payload;
}

bool sameDraft(const drafts::Draft& a, const drafts::Draft& b) {
    return a.admission == b.admission && a.fileName == b.fileName && a.writtenAt == b.writtenAt &&
           a.changed == b.changed && a.cleared == b.cleared && a.raster == b.raster;
}

// A decoded draft holds a raster of a canvas's kind, and written again it reads back the same.
QString problemOf(const drafts::Draft& draft) {
    if (draft.raster.isNull() || draft.raster.format() != QImage::Format_RGB32) {
        return QStringLiteral("a draft without a 32-bit raster");
    }
    if (draft.raster.width() > 8192 || draft.raster.height() > 8192) {
        return QStringLiteral("a draft raster larger than any canvas");
    }
    const std::optional<drafts::Draft> again = drafts::decodeDraft(drafts::encodeDraft(draft));
    if (!again || !sameDraft(*again, draft)) {
        return QStringLiteral("the draft written again does not read back the same");
    }
    return {};
}

QString describe(const std::optional<drafts::Draft>& draft) {
    if (!draft) {
        return QStringLiteral("refused");
    }
    return QStringLiteral("draft %1x%2").arg(draft->raster.width()).arg(draft->raster.height());
}

} // namespace

Verdict checkDraft(const QByteArray& input) {
    const std::optional<drafts::Draft> asFile = drafts::decodeDraft(input);
    const std::optional<drafts::Draft> asPayload = drafts::decodeDraft(sealed(input));
    Verdict verdict{
        QStringLiteral("file: %1, sealed: %2").arg(describe(asFile), describe(asPayload)), {}};
    if (asFile) {
        verdict.problem = problemOf(*asFile);
    }
    if (asPayload && verdict.problem.isEmpty()) {
        verdict.problem = problemOf(*asPayload);
    }
    return verdict;
}

} // namespace talven::fuzz
