#pragma once

#include "platform/toolkit/msg_box.h"

#include <QList>

// Records every message box shown while it lives and answers each from a script of answers
// (OK once the script runs out); the real message box comes back afterwards.
class MessageRecorder {
public:
    explicit MessageRecorder(QList<int> answers = {}) : answers_(std::move(answers)) {
        previous_ = talven::toolkit::setMsgBoxResponder(
            [this](const talven::toolkit::MsgBoxRequest& request) {
                shown.append(request);
                return answers_.isEmpty() ? talven::toolkit::vbOK : answers_.takeFirst();
            });
    }
    ~MessageRecorder() { talven::toolkit::setMsgBoxResponder(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList prompts() const {
        QStringList texts;
        for (const auto& request : shown) {
            texts.append(request.prompt);
        }
        return texts;
    }

    QList<talven::toolkit::MsgBoxRequest> shown;

private:
    QList<int> answers_;
    talven::toolkit::MsgBoxResponder previous_;
};

// Answers every message box with the one answer given and keeps what was asked.
struct Answering {
    explicit Answering(int answer)
        : previous(talven::toolkit::setMsgBoxResponder(
              [this, answer](const talven::toolkit::MsgBoxRequest& request) {
                  asked << request;
                  return answer;
              })) {}
    ~Answering() { talven::toolkit::setMsgBoxResponder(previous); }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

    QList<talven::toolkit::MsgBoxRequest> asked;
    talven::toolkit::MsgBoxResponder previous;
};
