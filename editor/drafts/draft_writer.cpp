#include "editor/drafts/draft_writer.h"

#include "editor/drafts/draft_files.h"

#include <QFile>

namespace talven::drafts {

DraftWriter::DraftWriter() {
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("draft writer"));
}

DraftWriter::~DraftWriter() {
    pool_.waitForDone();
}

// A draft that cannot be written is skipped: it is a safety net, and the window goes on.
void DraftWriter::write(const QString& path, Draft draft) {
    pool_.start([path, draft = std::move(draft)] { writeDraftFile(path, encodeDraft(draft)); });
}

void DraftWriter::remove(const QString& path) {
    pool_.start([path] { QFile::remove(path); });
}

void DraftWriter::waitForAll() {
    pool_.waitForDone();
}

} // namespace talven::drafts
