#include "editor/history/canvas_history.h"

#include "platform/toolkit/picture_box.h"

namespace talven::history {

using namespace toolkit;

namespace {

// A drawing action, done or redone, leaves its canvas changed and not cleared, as the release
// that ended it did.
constexpr CanvasFlags DrawnFlags{True, False};
constexpr CanvasFlags ClearedFlags{False, True};

} // namespace

void CanvasHistory::begin(PictureBox& canvas, CanvasFlags found) {
    if (open_) {
        return;
    }
    open_ = OpenAction{RasterBefore(canvas.raster()), found};
    canvas.watchDrawing([this](const QImage& raster, const QRect& area) {
        if (open_) {
            open_->before.keep(raster, area);
        }
    });
    watched_ = &canvas;
}

void CanvasHistory::begin(const QImage& raster, CanvasFlags found) {
    if (open_) {
        return;
    }
    open_ = OpenAction{RasterBefore(raster), found};
    open_->before.keepAll(raster);
}

void CanvasHistory::stopWatching() {
    if (watched_) {
        watched_->watchDrawing({});
    }
    watched_.clear();
}

// The open action as a step, with the pixels it changed packed; nothing when none is open.
std::optional<CanvasHistory::Step> CanvasHistory::closeOpenAction(const QImage& raster) {
    if (!open_) {
        return std::nullopt;
    }
    Step step;
    for (const PixelPatch& change : open_->before.changesTo(raster)) {
        step.patches.push_back(
            {change.at, PackedPixels(change.before), PackedPixels(change.after)});
    }
    step.found = open_->found;
    step.savesBefore = saves_;
    stopWatching();
    open_.reset();
    return step;
}

void CanvasHistory::commit(const QImage& raster) {
    std::optional<Step> step = closeOpenAction(raster);
    if (step && !step->patches.empty()) {
        push(std::move(*step));
    }
}

void CanvasHistory::commitClear(const QImage& raster) {
    std::optional<Step> step = closeOpenAction(raster);
    if (step) {
        step->isClear = true;
        push(std::move(*step));
    }
}

void CanvasHistory::push(Step step) {
    // What the step holds, its own records included: a short stroke's patches are small enough
    // that the records are a good part of it.
    step.patches.shrink_to_fit();
    step.bytes = qsizetype(sizeof(Step) + step.patches.capacity() * sizeof(Patch));
    for (const Patch& patch : step.patches) {
        step.bytes += patch.before.bytes() + patch.after.bytes();
    }
    bytes_ += step.bytes;
    done_.push_back(std::move(step));
    for (const Step& dropped : undone_) {
        bytes_ -= dropped.bytes;
    }
    undone_.clear();
    dropOldestBeyondLimit();
}

void CanvasHistory::dropOldestBeyondLimit() {
    // The newest action stays even alone above the limit: a single clear of a huge canvas can
    // still be undone.
    while (bytes_ > byteLimit_ && done_.size() > 1) {
        bytes_ -= done_.front().bytes;
        done_.pop_front();
    }
}

// Undo gives back the flags the action found, unless the canvas was saved since: then the
// stored image is no longer what those flags described, and the canvas counts as changed.
CanvasFlags CanvasHistory::flagsAfterUndo(const Step& step) const {
    return step.savesBefore == saves_ ? step.found : DrawnFlags;
}

std::optional<CanvasFlags> CanvasHistory::undo(PictureBox& canvas) {
    if (done_.empty()) {
        return std::nullopt;
    }
    Step step = std::move(done_.back());
    done_.pop_back();
    for (auto patch = step.patches.rbegin(); patch != step.patches.rend(); ++patch) {
        canvas.restorePixels(patch->before.unpacked(), patch->at);
    }
    const CanvasFlags flags = flagsAfterUndo(step);
    undone_.push_back(std::move(step));
    return flags;
}

std::optional<CanvasFlags> CanvasHistory::redo(PictureBox& canvas) {
    if (undone_.empty()) {
        return std::nullopt;
    }
    Step step = std::move(undone_.back());
    undone_.pop_back();
    for (const Patch& patch : step.patches) {
        canvas.restorePixels(patch.after.unpacked(), patch.at);
    }
    const CanvasFlags flags = step.isClear ? ClearedFlags : DrawnFlags;
    // The action's own record of what it found stays as it was, so a later undo can use it.
    done_.push_back(std::move(step));
    return flags;
}

void CanvasHistory::clear() {
    stopWatching();
    open_.reset();
    done_.clear();
    undone_.clear();
    bytes_ = 0;
}

} // namespace talven::history
