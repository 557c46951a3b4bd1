/*
 * Shows the earlier versions of one view in a modal dialog, a list with thumbnails beside a
 * full-size preview, and lets the user print one or hand one back for the canvas. Images come
 * through the readImage callback one at a time, and busy_ is set while one is read or a page is
 * printed. Requests that arrive meanwhile only set a pending flag, which catchUp serves
 * afterwards. The last chosen picture is kept in picture_ with its row in pictureRow_, and
 * preview, thumbnails and both commands use that pair. Reading starts only after the list has
 * first been painted.
 */
#include "editor/versions/versions_window.h"

#include "platform/toolkit/picture_files.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_failure_words.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace talven::versions {

namespace {

constexpr int ThumbnailSize = 96;
constexpr QSize DiagramSize(1000, 752);

} // namespace

// Builds a row's text, for example "Version 3 (saved by 12): replaced 5 Mar 2024 14:07:09 by
// clerk, doctor 7". The texts go in through a single arg call, so a percent sign with a digit
// inside a name is not taken for a placeholder.
QString VersionsWindow::describe(const EarlierVersion& version) {
    const QString saved = version.doctorId.isEmpty()
                              ? QString()
                              : QStringLiteral(" (saved by %1)").arg(version.doctorId);
    if (version.deleted()) {
        return QStringLiteral("Version %1%2: deleted %3 by %4")
            .arg(version.versionNo)
            .arg(saved, changedAtText(version), version.changedBy);
    }
    const QString replacer = version.replacedBy.isEmpty()
                                 ? QString()
                                 : QStringLiteral(", doctor %1").arg(version.replacedBy);
    return QStringLiteral("Version %1%2: replaced %3 by %4%5")
        .arg(version.versionNo)
        .arg(saved, changedAtText(version), version.changedBy, replacer);
}

VersionsWindow::VersionsWindow(const QString& viewName, QList<EarlierVersion> versions,
                               VersionActions actions, QWidget* parent)
    : QDialog(parent), versions_(std::move(versions)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("frmEarlierVersions"));
    setWindowTitle(QStringLiteral("Earlier Versions of the %1").arg(viewName));
    setModal(true);
    // One flag for each row. List rows, versions_ and thumbnailTried_ share the same index, so the
    // list must keep the order of versions_ and neither may be sorted or filtered alone.
    thumbnailTried_.fill(false, versions_.size());

    auto* listLabel = new QLabel(QStringLiteral("&Versions, newest first:"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstVersions"));
    list_->setAccessibleName(QStringLiteral("Earlier versions"));
    list_->setAccessibleDescription(
        QStringLiteral("Earlier versions of the %1, newest first: when each was replaced or "
                       "deleted, and by whom")
            .arg(viewName));
    list_->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    list_->setUniformItemSizes(true);
    list_->setMinimumWidth(380);
    list_->setWordWrap(true);
    listLabel->setBuddy(list_);
    for (const EarlierVersion& version : versions_) {
        auto* item = new QListWidgetItem(describe(version), list_);
        // The height is fixed at 96 + 8 = 104 pixels before any icon exists, so rows do not move
        // when their thumbnails arrive.
        item->setSizeHint(QSize(360, ThumbnailSize + 8));
        item->setToolTip(item->text());
    }

    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("picVersion"));
    preview_->setAccessibleName(QStringLiteral("Chosen version, full size"));
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview_->setMargin(6);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(preview_);
    // The label keeps its own size and the area scrolls over it, which is why showPreview calls
    // adjustSize after each change of content.
    scroll->setWidgetResizable(false);
    scroll->setMinimumSize(640, 480);

    auto* buttons = new QDialogButtonBox(this);
    print_ = buttons->addButton(QStringLiteral("P&rint"), QDialogButtonBox::ActionRole);
    print_->setObjectName(QStringLiteral("cmdPrintVersion"));
    print_->setAccessibleName(QStringLiteral("Print"));
    print_->setAccessibleDescription(
        QStringLiteral("Prints the chosen version as the report page, marked as an earlier "
                       "version"));
    // No button is the default: Return in the list changes nothing on the canvas.
    putOnCanvas_ =
        buttons->addButton(QStringLiteral("&Put on Canvas"), QDialogButtonBox::ActionRole);
    putOnCanvas_->setObjectName(QStringLiteral("cmdPutOnCanvas"));
    putOnCanvas_->setAccessibleName(QStringLiteral("Put on Canvas"));
    putOnCanvas_->setAccessibleDescription(
        QStringLiteral("Puts the chosen version on the canvas as unsaved drawing"));
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("cmdCloseVersions"));
    close->setAccessibleName(QStringLiteral("Close"));
    for (QPushButton* button : {print_, putOnCanvas_, close}) {
        button->setAutoDefault(false);
    }
    connect(print_, &QPushButton::clicked, this, &VersionsWindow::printChosen);
    connect(putOnCanvas_, &QPushButton::clicked, this, &VersionsWindow::putChosenOnCanvas);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(list_);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(scroll, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Room for a whole diagram (a canvas is 1000 x 752) beside the list, where the screen has it.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // At least 380 + 1000 + 60 = 1440 by 752 + 90 = 842 pixels. If the screen offers only 1366 x
    // 768, the 95% bound makes it 1298 x 730.
    const QSize wanted = sizeHint().expandedTo(
        QSize(list_->minimumWidth() + DiagramSize.width() + 60, DiagramSize.height() + 90));
    resize(screen ? wanted.boundedTo(screen->availableGeometry().size() * 0.95) : wanted);

    // Nothing is read until the list is on the screen; then the chosen version's image, and the
    // thumbnails of the rows in view, the others as they scroll in.
    list_->viewport()->installEventFilter(this);
    // Choosing row 0 below already calls showChosen, which returns at once because listShown_ is
    // still false. The showPreview call after it therefore puts up the "Reading this version..."
    // text with both commands disabled.
    connect(list_, &QListWidget::currentRowChanged, this, &VersionsWindow::showChosen);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &VersionsWindow::makeVisibleThumbnails);
    if (!versions_.isEmpty()) {
        list_->setCurrentRow(0);
    }
    showPreview();
    list_->setFocus();
}

bool VersionsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        // The first paint proves the list is on the screen. The zero timer lets that paint finish
        // before a read begins; a later resize may uncover more rows, so it asks for thumbnails
        // again.
        if (event->type() == QEvent::Paint && !listShown_) {
            listShown_ = true;
            chosenPending_ = true;
            thumbnailsPending_ = true;
            QTimer::singleShot(0, this, &VersionsWindow::catchUp);
        } else if (event->type() == QEvent::Resize && listShown_) {
            thumbnailsPending_ = true;
            QTimer::singleShot(0, this, &VersionsWindow::catchUp);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// What was asked for while the window read an image (or printed) runs once it is done.
void VersionsWindow::catchUp() {
    // Each flag is cleared before its work starts, so a request made during that work is kept for
    // the next catchUp instead of being wiped.
    if (std::exchange(chosenPending_, false)) {
        showChosen();
    }
    if (std::exchange(thumbnailsPending_, false)) {
        makeVisibleThumbnails();
    }
}

// Reads and decodes one image without touching picture_ or the preview. The caller must have
// checked that the row is valid and that busy_ is false. Failures come back as text in problem
// with a null picture.
VersionsWindow::ReadPicture VersionsWindow::pictureOf(int row) {
    ReadPicture read;
    busy_ = true;
    // Runs on every way out, an exception included; otherwise busy_ would stay set and block
    // further reads and both commands. catchUp is queued, not called, so it starts after the
    // caller has stored the result.
    const auto done = qScopeGuard([this] {
        busy_ = false;
        QTimer::singleShot(0, this, &VersionsWindow::catchUp);
    });
    QByteArray bytes;
    try {
        bytes = actions_.readImage(versions_[row]);
    } catch (const toolkit::ToolkitError& failure) {
        // A database failure brings its own sentence and details; any other is the detail.
        const auto* database = dynamic_cast<const data::DatabaseError*>(&failure);
        const QString unread =
            QStringLiteral("This version's image could not be read from the hospital database.");
        read.problem = database && !plainWords(database->kind()).isEmpty()
                           ? unread + u' ' + databaseFailureText(*database)
                           : unread + QStringLiteral("\n\nDetails: ") + failureDescription(failure);
        read.databaseFailed = true;
        return read;
    }
    try {
        read.picture = toolkit::LoadPictureFromData(bytes);
    } catch (const toolkit::ToolkitError&) {
        read.problem = QStringLiteral("This version's image is not a picture this editor can "
                                      "read, or it is damaged.");
    }
    return read;
}

// Makes picture_ belong to the current row, reading only if another row is held, and tells whether
// there is a picture to use.
bool VersionsWindow::readChosen() {
    const int row = list_->currentRow();
    if (row < 0 || row >= versions_.size()) {
        return false;
    }
    if (row != pictureRow_) {
        ReadPicture read = pictureOf(row);
        // The row noted before the read is stored, since the choice may have moved meanwhile. A
        // failed read is recorded too, so the same row is not read again until another has been
        // chosen.
        pictureRow_ = row;
        picture_ = read.picture;
        pictureProblem_ = read.problem;
    }
    return !picture_.isNull();
}

// A queued call can arrive after the window has closed, hence the visibility test.
void VersionsWindow::showChosen() {
    if (!listShown_ || !isVisible()) {
        return;
    }
    if (busy_) {
        chosenPending_ = true;
        return;
    }
    readChosen();
    showPreview();
    makeVisibleThumbnails();
}

void VersionsWindow::showPreview() {
    const int row = list_->currentRow();
    // The picture counts only if it belongs to the current row. This keeps both commands disabled
    // while the preview shows a message, whether nothing is chosen, the read failed or it is still
    // to come.
    const bool shown = row >= 0 && row == pictureRow_ && !picture_.isNull();
    if (shown) {
        preview_->setPixmap(QPixmap::fromImage(picture_.image()));
    } else {
        preview_->setPixmap(QPixmap());
        preview_->setText(row < 0              ? QStringLiteral("No version chosen.")
                          : row == pictureRow_ ? pictureProblem_
                                               : QStringLiteral("Reading this version..."));
    }
    preview_->adjustSize();
    putOnCanvas_->setEnabled(shown);
    print_->setEnabled(shown);
}

// One image read at a time, the rows in view as they are when each read ends (the list may
// have scrolled meanwhile); a version chosen meanwhile comes first. Once the database fails to
// give one, no more are asked for this showing: each would wait its time limit again.
void VersionsWindow::makeVisibleThumbnails() {
    if (!listShown_ || thumbnailsStopped_ || !isVisible()) {
        return;
    }
    if (busy_) {
        thumbnailsPending_ = true;
        return;
    }
    for (;;) {
        // The window may have been closed during the read of the previous pass.
        if (!isVisible()) {
            return;
        }
        // The chosen version comes first (the list scrolls to it before it says it is chosen).
        if (list_->currentRow() >= 0 && list_->currentRow() != pictureRow_) {
            // This read serves the pending request. The loop then starts over, as the choice may
            // have changed again; it moves on because readChosen records the row even when the
            // read fails.
            chosenPending_ = false;
            readChosen();
            showPreview();
            continue;
        }
        // Finds the topmost row in view that has not been tried. With rows of 104 pixels and a
        // viewport 500 high, scrolled to the top, these are rows 0 to 4, since row 5 begins at
        // 520.
        const QRect shown = list_->viewport()->rect();
        int next = -1;
        for (int row = 0; row < list_->count(); ++row) {
            if (!thumbnailTried_[row] &&
                list_->visualItemRect(list_->item(row)).intersects(shown)) {
                next = row;
                break;
            }
        }
        if (next < 0) {
            return;
        }
        // Marked before the read, so a row whose image cannot be decoded goes without an icon and
        // is not asked for again.
        thumbnailTried_[next] = true;
        toolkit::StdPicture picture;
        // The chosen version is already in memory, which saves a second read of the same image.
        if (next == pictureRow_) {
            picture = picture_;
        } else {
            const ReadPicture read = pictureOf(next);
            if (read.databaseFailed) {
                thumbnailsStopped_ = true;
                return;
            }
            picture = read.picture;
        }
        if (!picture.isNull()) {
            // The proportions are kept: a diagram of 1000 x 752 becomes 96 x 72.
            list_->item(next)->setIcon(QPixmap::fromImage(picture.image().scaled(
                ThumbnailSize, ThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    }
}

// A click while busy is dropped, not queued. readChosen must come before busy_ is set here,
// because a read clears the flag when it ends.
void VersionsWindow::printChosen() {
    if (busy_ || !readChosen() || !actions_.print) {
        return;
    }
    busy_ = true;
    const auto done = qScopeGuard([this] {
        busy_ = false;
        QTimer::singleShot(0, this, &VersionsWindow::catchUp);
    });
    // busy_ keeps picture_ and pictureRow_ unchanged while the callback holds references to them.
    // Using pictureRow_ instead of the list's current row keeps the printed details with the
    // picture they describe.
    actions_.print(versions_[pictureRow_], picture_);
}

void VersionsWindow::putChosenOnCanvas() {
    if (busy_ || !readChosen()) {
        return;
    }
    // Stored before accept() ends exec(), since mnuVersions_Click then takes the image and does
    // the drawing itself; this window leaves the canvas alone.
    chosen_ = picture_.image();
    accept();
}

} // namespace talven::versions
