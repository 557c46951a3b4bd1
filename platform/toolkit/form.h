#pragma once

#include <QDialog>

class QEventLoop;
class QScrollArea;

namespace talven::toolkit {

// A window of the old toolkit: loaded (its controls made and its load event run) each time it
// is shown, unloaded (its controls destroyed) when it closes. The object itself outlives its
// showings.
class Form : public QDialog {
    Q_OBJECT
public:
    Form();
    ~Form() override;

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);
    // Client area in twips. The window is made that size, unless the screen's available area
    // is smaller: then it is made as large as the area allows and the client area scrolls, so
    // that every part of it can be reached.
    void setClientSize(double width, double height);
    double ScaleWidth() const;
    double ScaleHeight() const;
    // The container of the window's controls: the client area, at its full size.
    QWidget* clientArea() const { return client_; }
    // The part of the client area shown, in its own pixels.
    QRect shownClientArea() const;

    // Loads the window and shows it modally without an owner; returns once it is unloaded.
    // A failure while loading unloads it again and is thrown on.
    void ShowModal();
    // Loads the window and shows it without waiting (a window beside its host's).
    void Show();
    // Closes the window; its controls go once its modal showing has returned, or right after
    // the current event for a window shown without waiting.
    void Unload();
    bool isLoaded() const { return loaded_; }

protected:
    // Makes the controls and runs the start-up.
    virtual void Form_Load() = 0;
    // Destroys the controls made by Form_Load.
    virtual void Form_Unload() = 0;
    // Asked before the close box (or the window manager) closes the window; setting Cancel to
    // True keeps it open. Unload itself asks nothing.
    virtual void Form_QueryUnload(int& Cancel, int UnloadMode) {
        (void)Cancel;
        (void)UnloadMode;
    }

    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sizes the window to the client area, or to the screen's available area where that is
    // smaller, and keeps it inside that area.
    void fitToScreen();
    void putClientInScrollArea();

    void load(bool modal);
    void finishUnload();

    QScrollArea* scroll_ = nullptr;
    QWidget* client_ = nullptr;
    QSize clientSize_;
    bool fitting_ = false;
    bool screenWatched_ = false;
    int mousePointer_ = 0;
    bool loaded_ = false;
    bool modal_ = false;
    QEventLoop* modalLoop_ = nullptr;
    bool unloadRequested_ = false;
};

} // namespace talven::toolkit
