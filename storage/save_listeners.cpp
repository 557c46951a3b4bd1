/*
 * Keeps the callbacks for stored canvases and for discarded changes in two process-wide maps keyed
 * by id, and calls them in ascending id, which is the order they were added.
 */
#include "storage/save_listeners.h"

#include <map>

namespace talven {

namespace {

struct Listeners {
    // One counter serves both maps, so an id is in at most one of them and removeSaveListener can
    // erase it from both: with 1 in saved and 2 in discarded, removing 2 leaves 1 in place.
    int nextId = 1;
    std::map<int, CanvasSavedListener> saved;
    std::map<int, ChangesDiscardedListener> discarded;
};

Listeners& listeners() {
    static Listeners all;
    return all;
}

} // namespace

int addCanvasSavedListener(CanvasSavedListener listener) {
    const int id = listeners().nextId++;
    listeners().saved.emplace(id, std::move(listener));
    return id;
}

int addChangesDiscardedListener(ChangesDiscardedListener listener) {
    const int id = listeners().nextId++;
    listeners().discarded.emplace(id, std::move(listener));
    return id;
}

void removeSaveListener(int id) {
    listeners().saved.erase(id);
    listeners().discarded.erase(id);
}

void notifyCanvasSaved(frmAnatomicalDiagram& form, const frmAnatomicalDiagram::CanvasParts& parts) {
    // A copy: a listener may remove itself.
    const auto saved = listeners().saved;
    for (const auto& [id, listener] : saved) {
        listener(form, parts);
    }
}

void notifyChangesDiscarded(frmAnatomicalDiagram& form) {
    const auto discarded = listeners().discarded;
    for (const auto& [id, listener] : discarded) {
        listener(form);
    }
}

} // namespace talven
