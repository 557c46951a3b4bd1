#pragma once

#include "editor/drafts/draft.h"

#include <QThreadPool>

namespace talven::drafts {

// Writes and removes draft files on a thread of its own, one job after the other in the order
// they were asked for, so that a removal is never overtaken by an older write. The caller hands
// over its own copy of the raster; encoding and writing never hold up the window.
class DraftWriter {
public:
    DraftWriter();
    ~DraftWriter();
    DraftWriter(const DraftWriter&) = delete;
    DraftWriter& operator=(const DraftWriter&) = delete;

    void write(const QString& path, Draft draft);
    void remove(const QString& path);
    // Returns once every job asked for so far is done.
    void waitForAll();

private:
    QThreadPool pool_;
};

} // namespace talven::drafts
