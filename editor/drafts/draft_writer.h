#pragma once

#include "editor/drafts/draft.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <optional>

namespace talven::drafts {

// Writes and removes draft files on a thread of its own. For each file only the last thing asked
// for is done: a write asked for while an older one still waits replaces it, and a removal is
// never overtaken by an older write. The caller hands over its own copy of the raster; encoding
// and writing never hold up the window, and a slow disk holds at most one raster a file.
class DraftWriter {
public:
    DraftWriter();
    ~DraftWriter();
    DraftWriter(const DraftWriter&) = delete;
    DraftWriter& operator=(const DraftWriter&) = delete;

    void write(const QString& path, Draft draft);
    void remove(const QString& path);
    // Returns once everything asked for so far is done.
    void waitForAll();
    // Why the last draft that could not be written failed, once; empty when none failed since.
    QString takeProblem();

private:
    // What is to become of a file: a draft to write, or nothing (removal).
    void ask(const QString& path, std::optional<Draft> wanted);
    void carryOut(const QString& path);

    QThreadPool pool_;
    QMutex mutex_;
    QHash<QString, std::optional<Draft>> pending_;
    QString problem_;
};

} // namespace talven::drafts
