#include "host/modAD.h"

#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/host_application.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/module.h"
#include "platform/com/status.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_failure_words.h"

#include <QApplication>

#include <exception>
#include <new>
#include <utility>

namespace talven {

namespace {

// Never destroyed: releasing the held object at the end of the process would call into the
// host's user object, whose code may be gone by then.
com::ComPtr<clsAnatomicalDiagram>& heldDiagram() {
    static auto* held = new com::ComPtr<clsAnatomicalDiagram>();
    return *held;
}

frmAnatomicalDiagram*& window() {
    static frmAnatomicalDiagram* created = nullptr;
    return created;
}

// The window must go before the application object does; after that a new application would
// need a new window.
void deleteWindow() {
    delete std::exchange(window(), nullptr);
}

// The two views are two rows of the image table and two drafts: under one name they would
// overwrite each other.
void refuseSharedFileName(clsAnatomicalDiagram& diagram) {
    const QString frontBack = diagram.FrontBack();
    const QString side = diagram.Side();
    if (!nameTheSameImage(frontBack, side)) {
        return;
    }
    throw toolkit::ToolkitError(
        5, frontBack.isEmpty() && side.isEmpty()
               ? QStringLiteral("The diagram's stored file names FrontBack and Side are both "
                                "empty; each view needs a name of its own.")
               : QStringLiteral("The diagram's stored file names FrontBack (\"%1\") and Side "
                                "(\"%2\") name the same image; each view needs a name of its "
                                "own.")
                     .arg(frontBack, side));
}

} // namespace

bool nameTheSameImage(const QString& first, const QString& second) {
    const auto rowKey = [](QString name) {
        while (name.endsWith(u' ')) {
            name.chop(1);
        }
        return name.toCaseFolded();
    };
    return rowKey(first) == rowKey(second);
}

clsAnatomicalDiagram* objAD() {
    if (!heldDiagram()) {
        heldDiagram() = com::ComPtr<clsAnatomicalDiagram>::adopt(clsAnatomicalDiagram::Create());
    }
    return heldDiagram().get();
}

void setObjAD(clsAnatomicalDiagram* diagram) {
    heldDiagram() = com::ComPtr<clsAnatomicalDiagram>(diagram);
}

frmAnatomicalDiagram& editorWindow() {
    if (!window()) {
        window() = new frmAnatomicalDiagram();
        qAddPostRoutine(deleteWindow);
    }
    return *window();
}

ShowFormOutcome showEditorFor(clsAnatomicalDiagram* diagram) {
    try {
        QString reason;
        if (!ensureApplication(&reason)) {
            return {E_FAIL, reason};
        }
        // The editor's objects live in this library from now on.
        com::pinModule(reinterpret_cast<const void*>(&showEditorFor));
        frmAnatomicalDiagram& form = editorWindow();
        // A window already open keeps the context it was opened with: objAD changes only for
        // a showing that can happen.
        if (form.isLoaded()) {
            throw toolkit::ToolkitError(
                400, QStringLiteral("Form already displayed; can't show modally"));
        }
        refuseSharedFileName(*diagram);
        setObjAD(diagram);
        form.ShowModal();
        return {S_OK, QString()};
    } catch (const toolkit::ToolkitError& failure) {
        return {com::statusFromErrorNumber(failure.Number()), failureDescription(failure)};
    } catch (const std::bad_alloc&) {
        return {E_OUTOFMEMORY, QStringLiteral("Out of memory")};
    } catch (const std::exception& failure) {
        return {E_FAIL, QString::fromLocal8Bit(failure.what())};
    } catch (...) {
        return {E_UNEXPECTED, QStringLiteral("Unexpected failure while showing the editor window")};
    }
}

HRESULT clsAnatomicalDiagram::ShowForm() {
    const HRESULT entered = enterCall();
    if (FAILED(entered)) {
        return entered;
    }
    const ShowFormOutcome outcome = showEditorFor(this);
    if (FAILED(outcome.status)) {
        com::setErrorInfo(IID__clsAnatomicalDiagram, QStringLiteral("prjTalvenDLL"),
                          outcome.description);
    }
    return outcome.status;
}

} // namespace talven
