#pragma once

#include <QByteArray>
#include <QString>

namespace talven::drafts {

// An open editor window's claim on its drafts: an advisory lock on a file named by the window in
// the drafts folder, held while the window is open. The system lets it go when the window's
// process ends, however it ends, so another window can tell the drafts of a window that is still
// open (not to be offered nor touched) from those of one that closed or crashed.
class WindowClaim {
public:
    WindowClaim() = default;
    ~WindowClaim();
    WindowClaim(const WindowClaim&) = delete;
    WindowClaim& operator=(const WindowClaim&) = delete;

    // Takes the claim of the window in the folder; false when it cannot be made (the drafts are
    // then kept as if no other window were open).
    bool claim(const QString& folder, const QString& windowId);
    // Lets the claim go and removes its file.
    void release();

    // Whether a window of the folder is open: its claim is held by some process.
    static bool isHeld(const QString& folder, const QString& windowId);
    // Removes the files of claims nobody holds (left by windows that crashed).
    static void removeAbandoned(const QString& folder);

private:
    QByteArray path_;
    int fd_ = -1;
};

} // namespace talven::drafts
