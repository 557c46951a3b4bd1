#include "editor/frmAnatomicalDiagram.h"
#include "editor/versions/versions_window.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/host_connection.h"
#include "host/modAD.h"
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/toolkit_error.h"
#include "printing/earlier_version_page.h"
#include "storage/database_failure_words.h"

namespace talven {

using namespace toolkit;

// Ctrl+H works wherever the keyboard focus is in the window; the canvases offer the same
// command on their context menu (the right button draws nothing).
void frmAnatomicalDiagram::createVersionsKey() {
    noHistoryTold_ = false;
    mnuVersions = new QAction(QStringLiteral("&Earlier Versions..."), this);
    mnuVersions->setObjectName(QStringLiteral("mnuVersions"));
    mnuVersions->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    addAction(mnuVersions);
}

void frmAnatomicalDiagram::offerVersionsOnCanvas(PictureBox* canvas) {
    canvas->setContextMenuPolicy(Qt::ActionsContextMenu);
    canvas->addAction(mnuVersions);
}

QString frmAnatomicalDiagram::storedNameOf(const CanvasParts& parts) const {
    const bool frontBack = parts.canvas == Picture1;
    if (objAD()->mvarDepartment == QLatin1String("OR")) {
        return frontBack ? QStringLiteral("OR_frontback") : QStringLiteral("OR_side");
    }
    return frontBack ? objAD()->FrontBack() : objAD()->Side();
}

void frmAnatomicalDiagram::mnuVersions_Click() {
    commitOpenActions();
    const CanvasParts parts = shownParts();
    const QString view = viewNameOf(parts.canvas);
    std::optional<QList<versions::EarlierVersion>> read;
    try {
        read = versions::readEarlierVersions(hostConnection(), objAD()->mvarIdNum,
                                             storedNameOf(parts));
    } catch (const ToolkitError& failure) {
        // A database failure brings its own sentence and details; any other is the detail.
        const auto* database = dynamic_cast<const data::DatabaseError*>(&failure);
        const QString plain = database ? plainWords(database->kind()) : QString();
        const QString unread =
            QStringLiteral("The earlier versions of the %1 could not be read.").arg(view);
        MsgBox(plain.isEmpty()
                   ? unread + QStringLiteral("\n\nDetails: ") + failureDescription(failure)
                   : unread + u' ' + databaseFailureText(*database),
               vbOKOnly);
        return;
    }
    if (!read) {
        if (!noHistoryTold_) {
            noHistoryTold_ = true;
            MsgBox(
                QStringLiteral("This hospital database keeps no earlier versions of the diagrams."),
                vbOKOnly);
        }
        return;
    }
    if (read->isEmpty()) {
        MsgBox(QStringLiteral("The %1 have no earlier versions.").arg(view), vbOKOnly);
        return;
    }
    // Each image is read when the window shows it, by its entry's number; a page printed from
    // the window leaves the canvas, its flags and the stored rows as they are.
    versions::VersionActions actions;
    actions.readImage = [](const versions::EarlierVersion& version) {
        return versions::readVersionImage(hostConnection(), version.histId);
    };
    actions.print = [this](const versions::EarlierVersion& version, const StdPicture& picture) {
        printEarlierVersion(*this, version, picture);
    };
    versions::VersionsWindow window(view, std::move(*read), std::move(actions), this);
    const bool put = window.exec() == QDialog::Accepted && !window.chosenImage().isNull();
    // The keyboard back on the shown canvas, whatever the window system activates next.
    activateWindow();
    parts.canvas->setFocus();
    if (put) {
        putVersionOnCanvas(parts, window.chosenImage());
    }
}

// The version becomes unsaved drawing, one undoable action as a Clear is: Save then stores it
// as a new version, and the history keeps what it replaces.
void frmAnatomicalDiagram::putVersionOnCanvas(const CanvasParts& parts, const QImage& image) {
    commitOpenActions();
    beginAction(parts);
    parts.canvas->setPicture(StdPicture(image));
    parts.history->commit(parts.canvas->raster());
    blnDirty = True;
    *parts.changed = True;
    *parts.cleared = False;
    draftChanged(parts);
}

} // namespace talven
