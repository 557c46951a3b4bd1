#include "editor/drafts/draft_writer.h"

#include "editor/drafts/draft_files.h"

#include <QFile>
#include <QMutexLocker>

#include <utility>

namespace talven::drafts {

DraftWriter::DraftWriter() {
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("draft writer"));
}

DraftWriter::~DraftWriter() {
    pool_.waitForDone();
}

void DraftWriter::write(const QString& path, Draft draft) {
    ask(path, std::move(draft));
}

void DraftWriter::remove(const QString& path) {
    ask(path, std::nullopt);
}

void DraftWriter::ask(const QString& path, std::optional<Draft> wanted) {
    QMutexLocker lock(&mutex_);
    const bool waiting = pending_.contains(path);
    pending_.insert(path, std::move(wanted));
    if (!waiting) {
        pool_.start([this, path] { carryOut(path); });
    }
}

// A draft that cannot be written is skipped and its reason kept for the window to tell: it is
// a safety net, and the window goes on.
void DraftWriter::carryOut(const QString& path) {
    std::optional<Draft> wanted;
    {
        QMutexLocker lock(&mutex_);
        wanted = pending_.take(path);
    }
    if (wanted) {
        const QString problem = writeDraftFile(path, encodeDraft(*wanted));
        if (!problem.isEmpty()) {
            QMutexLocker lock(&mutex_);
            problem_ = problem;
        }
    } else {
        QFile::remove(path);
    }
}

QString DraftWriter::takeProblem() {
    QMutexLocker lock(&mutex_);
    return std::exchange(problem_, QString());
}

void DraftWriter::waitForAll() {
    pool_.waitForDone();
}

} // namespace talven::drafts
