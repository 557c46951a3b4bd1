#include "editor/frmAnatomicalDiagram.h"

#include "platform/data/bounded_call.h"
#include "platform/os/system_directory.h"
#include "platform/toolkit/msg_box.h"

#include <QScopeGuard>

namespace talven {

using namespace toolkit;

frmAnatomicalDiagram::frmAnatomicalDiagram() {
    QFont standard(QStringLiteral("Arial"));
    standard.setPointSizeF(8.25);
    setFont(standard);
}

frmAnatomicalDiagram::~frmAnatomicalDiagram() = default;

// Start-up, each time the window is loaded. A failure before the scratch folder step ends the
// load and reaches the caller of ShowForm.
void frmAnatomicalDiagram::Form_Load() {
    takeEveryPointerMove();
    if (!Picture1) {
        createControls();
    }
    applyLayout();
    resetStateFields();

    setMousePointer(vbDefault);
    DoEvents();

    Picture2->setHeight(Picture1->Height());
    Picture2->setWidth(Picture1->Width());
    Picture2->setTop(Picture1->Top());
    clipDrawingToClientArea();

    // The start-up's uses of the system directory (the scratch folder, the loads' scratch files,
    // the drafts folder and the window's claim) share one look at it.
    const os::SystemDirectoryLook oneLook;
    // The scratch folder is found before anything is loaded: the load writes its scratch file
    // there, and without it the file would land at the root of the file system.
    findScratchFolder();
    // The opening's statements (the loads, the caption's and the draft offer's questions)
    // share one time limit.
    const data::CommandTimeBudget openingLimit;
    {
        openingStoredDiagrams_ = true;
        const auto opened = qScopeGuard([this] { openingStoredDiagrams_ = false; });
        openStoredDiagrams();
    }
    showPatientInCaption();

    intDrawWidth = 2;
    blnChangedFB = False;
    blnChangedSide = False;
    blnClearedFB = False;
    blnClearedSide = False;

    Line1->setBorderWidth(2);
    Line2->setBorderWidth(2);

    lblArr(0)->setAutoSize(true);
    lblArr1(0)->setAutoSize(true);

    strColor = QStringLiteral("0");
    Picture1->setForeColor(vbBlack);
    Picture2->setForeColor(vbBlack);

    Picture1->setMousePointer(vbCustom);
    Picture2->setMousePointer(vbCustom);
    Picture1->setMouseIcon(Image3.Picture());
    Picture2->setMouseIcon(Image3.Picture());

    strTool = QStringLiteral("Pencil");
    btnPencil1_Click();

    setMousePointer(vbDefault);

    dblFontSize = 10.25;
    Picture1->setFontSize(10.25);
    Picture2->setFontSize(10.25);

    describeDrawingState();
    startDrafts();
}

void frmAnatomicalDiagram::Form_Unload() {
    finishDrafts();
    unloadRunTimeControls();
    forgetHistory();
    restorePointerMoveCompression();
}

void frmAnatomicalDiagram::resetStateFields() {
    strDrive.clear();
    strTool = QStringLiteral("Pencil");
    strColor = QStringLiteral("0");
    lblText = nullptr;
    dblLastX = 0;
    dblLastY = 0;
    dblFontSize = 10.25;
    intDrawWidth = 2;
    intDotIndex = 1;
    blnChangedFB = blnChangedSide = False;
    blnClearedFB = blnClearedSide = False;
    blnDirty = False;
    blnSaveOK = False;
    blnPrintFB = blnPrintSide = False;
    strPatientName.clear();
    strAddress.clear();
    strAllegedCase.clear();
    strBP.clear();
    strRR.clear();
    strHR.clear();
    dtExamDate = zeroDate();
    storedRowsSeen_.clear();
    unprintableCharactersTold_ = false;
    commandRunning_ = false;
    runningButton_ = nullptr;
    waitingButtons_.clear();
    frontBackState_.storedPictureShown = sideState_.storedPictureShown = true;
    forgetHistory();
}

} // namespace talven
