#pragma once

#include "editor/history/changed_pixels.h"
#include "editor/history/packed_pixels.h"
#include "platform/toolkit/vb_types.h"

#include <QImage>
#include <QPointer>

#include <deque>
#include <optional>
#include <vector>

namespace talven::toolkit {
class PictureBox;
}

namespace talven::history {

// A canvas's changed and cleared flags.
struct CanvasFlags {
    toolkit::VBBoolean changed = toolkit::False;
    toolkit::VBBoolean cleared = toolkit::False;
};

// The undo and redo history of one canvas while its window is open. An action (a freehand
// stroke, a line, a stamped text, a clear) is opened on the raster before it and closed once
// drawn; only the pixels it changed are kept, compressed. The oldest actions are dropped when
// the kept pixels pass the byte limit.
class CanvasHistory {
public:
    static constexpr qsizetype DefaultByteLimit = qsizetype(64) * 1024 * 1024;

    explicit CanvasHistory(qsizetype byteLimit = DefaultByteLimit) : byteLimit_(byteLimit) {}
    ~CanvasHistory() { stopWatching(); }
    // The canvas it watches holds a pointer to it.
    CanvasHistory(const CanvasHistory&) = delete;
    CanvasHistory& operator=(const CanvasHistory&) = delete;

    // Opens an action with the flags it finds; nothing when one is open already (a stroke
    // opened by its press goes on through its moves). On a canvas, the action watches what is
    // drawn and copies each tile of the raster just before it first changes; on a bare raster,
    // which reports nothing, it copies the whole raster now.
    void begin(toolkit::PictureBox& canvas, CanvasFlags found);
    void begin(const QImage& raster, CanvasFlags found);
    bool isOpen() const { return open_.has_value(); }
    // Closes the open action against the raster it left. A drawing action that changed no pixel
    // is no action; a clear always is one, for its flags.
    void commit(const QImage& raster);
    void commitClear(const QImage& raster);

    // Undoes or redoes the last action on the canvas and returns the flags the canvas is to have
    // afterwards; nothing when there is nothing to undo or redo.
    std::optional<CanvasFlags> undo(toolkit::PictureBox& canvas);
    std::optional<CanvasFlags> redo(toolkit::PictureBox& canvas);

    // The canvas was saved: the flags an action found no longer say what the stored image is.
    void noteSaved() { ++saves_; }
    // Forgets everything (the window is loaded or unloaded).
    void clear();

    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    qsizetype bytes() const { return bytes_; }
    size_t undoDepth() const { return done_.size(); }

private:
    struct Patch {
        QPoint at;
        PackedPixels before;
        PackedPixels after;
    };
    struct Step {
        std::vector<Patch> patches;
        bool isClear = false;
        CanvasFlags found;
        quint64 savesBefore = 0;
        qsizetype bytes = 0;
    };
    struct OpenAction {
        RasterBefore before;
        CanvasFlags found;
    };

    std::optional<Step> closeOpenAction(const QImage& raster);
    void stopWatching();
    void push(Step step);
    void dropOldestBeyondLimit();
    CanvasFlags flagsAfterUndo(const Step& step) const;

    qsizetype byteLimit_;
    qsizetype bytes_ = 0;
    quint64 saves_ = 0;
    std::optional<OpenAction> open_;
    QPointer<toolkit::PictureBox> watched_;
    std::deque<Step> done_;
    std::deque<Step> undone_;
};

} // namespace talven::history
