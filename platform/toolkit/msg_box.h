#pragma once

#include <QString>

#include <functional>

namespace talven::toolkit {

// Buttons and icon of a message box, added together as the toolkit does.
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
// Which button Return chooses: the first, second or third.
inline constexpr int vbDefaultButton1 = 0;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;

// Why a window is asked before it closes (Form_QueryUnload).
inline constexpr int vbFormControlMenu = 0;
inline constexpr int vbFormCode = 1;

// Answers.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

struct MsgBoxRequest {
    QString prompt;
    int buttons = vbOKOnly;
    QString title;
};

using MsgBoxResponder = std::function<int(const MsgBoxRequest&)>;

// Shows a modal message box and returns the answer's code. Escape and the close box answer
// Cancel, also on a box of Yes and No alone (neither was chosen), and OK on a box of OK alone.
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = {});

// Replaces what answers MsgBox (tests script answers and record what was asked); an empty
// responder brings back the real message box. Returns the previous responder.
MsgBoxResponder setMsgBoxResponder(MsgBoxResponder responder);

// Lets the pending window events run once.
void DoEvents();

} // namespace talven::toolkit
