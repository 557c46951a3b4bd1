// A message box that no test answers would wait for a person until the suite's time limit, and
// every later test would go with it. Each suite links this: a box shown while no responder of
// the test is set fails the test at once and is answered as its close box would answer it.
#include "platform/toolkit/msg_box.h"

#include <QTest>

namespace {

using namespace talven::toolkit;

int failUnansweredMessageBox(const MsgBoxRequest& request) {
    const QByteArray what = "a message box that no test answers: " + request.prompt.toUtf8();
    if (QTest::currentTestFunction()) {
        QTest::qFail(what.constData(), __FILE__, __LINE__);
    } else {
        qCritical("%s", what.constData());
    }
    switch (request.buttons & 0x7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbYesNo:
        return vbCancel;
    default:
        return vbOK;
    }
}

[[maybe_unused]] const bool installed = (setMsgBoxResponder(failUnansweredMessageBox), true);

} // namespace
