#pragma once

#include "editor/versions/earlier_versions.h"
#include "platform/toolkit/std_picture.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace talven::versions {

// What the window asks of the editor: a version's stored image (throws toolkit::ToolkitError
// when it cannot be read), and the report page of a version printed.
struct VersionActions {
    std::function<QByteArray(const EarlierVersion&)> readImage;
    std::function<void(const EarlierVersion&, const toolkit::StdPicture&)> print;
};

// The read-only window of a view's earlier versions: the list, newest first, each with when it
// was replaced or deleted and by whom, and its thumbnail; the chosen one full size. Images are
// read one version at a time, once the list is on the screen: a row's when it first comes into
// view, the chosen one's when it is chosen. "Print" prints the chosen version's page; "Put on
// Canvas" closes the window with that version chosen.
class VersionsWindow : public QDialog {
    Q_OBJECT
public:
    VersionsWindow(const QString& viewName, QList<EarlierVersion> versions, VersionActions actions,
                   QWidget* parent);

    // The version put on the canvas; null unless the window was closed with "Put on Canvas".
    const QImage& chosenImage() const { return chosen_; }
    QListWidget* list() const { return list_; }
    QLabel* preview() const { return preview_; }
    QPushButton* putOnCanvasButton() const { return putOnCanvas_; }
    QPushButton* printButton() const { return print_; }
    // Whether the list has been drawn on the screen.
    bool listShown() const { return listShown_; }
    // Whether the window is reading an image or printing a page (and handling the window
    // system's events meanwhile).
    bool busy() const { return busy_; }

    // What a row of the list says of a version.
    static QString describe(const EarlierVersion& version);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window reads one image at a time: what is asked for while it reads waits for it.
    void showChosen();
    void makeVisibleThumbnails();
    void catchUp();
    void printChosen();
    void putChosenOnCanvas();
    // A version's picture as read: null with the reason when it could not be had, and whether
    // the database failed to give it (rather than giving an image that cannot be decoded).
    struct ReadPicture {
        toolkit::StdPicture picture;
        QString problem;
        bool databaseFailed = false;
    };
    ReadPicture pictureOf(int row);
    // The chosen row's picture, read and decoded once; false when it cannot be had.
    bool readChosen();
    void showPreview();

    QList<EarlierVersion> versions_;
    VersionActions actions_;
    QList<bool> thumbnailTried_;
    QListWidget* list_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* putOnCanvas_ = nullptr;
    QPushButton* print_ = nullptr;
    QImage chosen_;

    int pictureRow_ = -1; // the row whose full picture is read
    toolkit::StdPicture picture_;
    QString pictureProblem_;
    bool listShown_ = false;
    bool busy_ = false; // an image is being read, or a page printed
    bool chosenPending_ = false;
    bool thumbnailsPending_ = false;
    bool thumbnailsStopped_ = false; // a read failed: no more thumbnails this showing
};

} // namespace talven::versions
