#include "editor/versions/versions_window.h"

#include "platform/toolkit/picture_files.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace talven::versions {

namespace {
constexpr int ThumbnailSize = 96;
}

QString VersionsWindow::describe(const EarlierVersion& version) {
    const QString saved = version.doctorId.isEmpty()
                              ? QString()
                              : QStringLiteral(" (saved by %1)").arg(version.doctorId);
    if (version.kind == QLatin1String("deleted")) {
        return QStringLiteral("Version %1%2: deleted %3 by %4")
            .arg(version.versionNo)
            .arg(saved, version.changedAt, version.changedBy);
    }
    const QString replacer = version.replacedBy.isEmpty()
                                 ? QString()
                                 : QStringLiteral(", doctor %1").arg(version.replacedBy);
    return QStringLiteral("Version %1%2: replaced %3 by %4%5")
        .arg(version.versionNo)
        .arg(saved, version.changedAt, version.changedBy, replacer);
}

VersionsWindow::VersionsWindow(const QString& viewName, QList<EarlierVersion> versions,
                               QWidget* parent)
    : QDialog(parent), versions_(std::move(versions)) {
    setObjectName(QStringLiteral("frmEarlierVersions"));
    setWindowTitle(QStringLiteral("Earlier Versions of the %1").arg(viewName));
    setModal(true);
    decoded_.resize(versions_.size());
    decodeTried_.fill(false, versions_.size());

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
    list_->setMinimumWidth(420);
    listLabel->setBuddy(list_);
    for (const EarlierVersion& version : versions_) {
        auto* item = new QListWidgetItem(describe(version), list_);
        item->setSizeHint(QSize(400, ThumbnailSize + 8));
    }

    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("picVersion"));
    preview_->setAccessibleName(QStringLiteral("Chosen version, full size"));
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(preview_);
    scroll->setWidgetResizable(false);
    scroll->setMinimumSize(640, 480);

    auto* buttons = new QDialogButtonBox(this);
    putOnCanvas_ =
        buttons->addButton(QStringLiteral("&Put on Canvas"), QDialogButtonBox::AcceptRole);
    putOnCanvas_->setObjectName(QStringLiteral("cmdPutOnCanvas"));
    putOnCanvas_->setAccessibleName(QStringLiteral("Put on Canvas"));
    putOnCanvas_->setAccessibleDescription(
        QStringLiteral("Puts the chosen version on the canvas as unsaved drawing"));
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("cmdCloseVersions"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(putOnCanvas_, &QPushButton::clicked, this, [this] {
        chosen_ = imageOf(list_->currentRow());
        if (!chosen_.isNull()) {
            accept();
        }
    });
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

    connect(list_, &QListWidget::currentRowChanged, this, &VersionsWindow::showChosen);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &VersionsWindow::makeVisibleThumbnails);
    // Thumbnails of the rows in view once the window is laid out; the others as they scroll in.
    QTimer::singleShot(0, this, &VersionsWindow::makeVisibleThumbnails);
    if (!versions_.isEmpty()) {
        list_->setCurrentRow(0);
    }
    showChosen();
    list_->setFocus();
}

// Decoded once, when first needed; an image that cannot be read stays null and says so.
QImage VersionsWindow::imageOf(int row) {
    if (row < 0 || row >= versions_.size()) {
        return {};
    }
    if (!decodeTried_[row]) {
        decodeTried_[row] = true;
        try {
            decoded_[row] = toolkit::LoadPictureFromData(versions_[row].image).image();
        } catch (const toolkit::ToolkitError&) {
            decoded_[row] = QImage();
        }
    }
    return decoded_[row];
}

void VersionsWindow::makeVisibleThumbnails() {
    const QRect shown = list_->viewport()->rect();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (!item->icon().isNull() || !list_->visualItemRect(item).intersects(shown)) {
            continue;
        }
        const QImage image = imageOf(row);
        if (!image.isNull()) {
            item->setIcon(QPixmap::fromImage(image.scaled(
                ThumbnailSize, ThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    }
}

void VersionsWindow::showChosen() {
    const int row = list_->currentRow();
    const QImage image = imageOf(row);
    if (image.isNull()) {
        preview_->setPixmap(QPixmap());
        preview_->setText(row < 0 ? QStringLiteral("No version chosen.")
                                  : QStringLiteral("This version's image cannot be read."));
    } else {
        preview_->setPixmap(QPixmap::fromImage(image));
    }
    preview_->adjustSize();
    putOnCanvas_->setEnabled(!image.isNull());
}

} // namespace talven::versions
