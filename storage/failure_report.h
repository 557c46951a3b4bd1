#pragma once

#include <QString>

namespace talven {

// What a failure left undone for a view.
enum class ViewFailure {
    NotShown,  // its stored drawing could not be read at opening or for printing
    NotStored, // its drawing could not be saved
    NotDeleted // its cleared image could not be deleted
};

// While one lives on the window's thread, the view failures of the command are collected and
// told by show(): the same failure once, naming every view it concerned, so that one lock or one
// silent server gives one message. An inner one adds nothing; the outermost tells.
class CommandFailures {
public:
    CommandFailures();
    ~CommandFailures();
    CommandFailures(const CommandFailures&) = delete;
    CommandFailures& operator=(const CommandFailures&) = delete;

    // Shows what was collected (outermost only), each in a message box with only an OK button.
    void show();

private:
    bool outermost_ = false;
};

// Inside a catch block: reports the failure being handled for the view named, collected by the
// command's CommandFailures or shown at once when none is open. A database failure told in
// plain words names the views and what it means for them; any other shows its own text.
void reportViewFailure(const QString& viewName, ViewFailure what);

} // namespace talven
