#pragma once

#include "editor/versions/earlier_versions.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QListWidget;
class QPushButton;

namespace talven::versions {

// The read-only window of a view's earlier versions: the list, newest first, each with when it
// was replaced or deleted and by whom, and its thumbnail (made when the row is first shown);
// the chosen one full size. "Put on Canvas" closes it with that version chosen.
class VersionsWindow : public QDialog {
    Q_OBJECT
public:
    VersionsWindow(const QString& viewName, QList<EarlierVersion> versions, QWidget* parent);

    // The version put on the canvas; null unless the window was closed with "Put on Canvas".
    const QImage& chosenImage() const { return chosen_; }
    QListWidget* list() const { return list_; }
    QLabel* preview() const { return preview_; }
    QPushButton* putOnCanvasButton() const { return putOnCanvas_; }

    // What a row of the list says of a version.
    static QString describe(const EarlierVersion& version);

private:
    void showChosen();
    void makeVisibleThumbnails();
    QImage imageOf(int row);

    QList<EarlierVersion> versions_;
    QList<QImage> decoded_;
    QList<bool> decodeTried_;
    QListWidget* list_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* putOnCanvas_ = nullptr;
    QImage chosen_;
};

} // namespace talven::versions
