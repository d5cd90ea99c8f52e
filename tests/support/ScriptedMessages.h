#pragma once

#include "core/MessageService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace testsupport {

// One message box or input box the station asked for, and how it was answered.
struct RecordedMessage {
    enum class Kind { Box, Input };
    Kind kind = Kind::Box;
    QString text;                 // the box's text or the input box's prompt
    QString title;
    QString details;              // boxes: what is shown only on request
    core::MsgIcon icon = core::MsgIcon::None;
    core::MsgButtons buttons = core::MsgButtons::OK;
    core::MsgAnswer answer = core::MsgAnswer::OK;   // boxes
    QString inputText;            // input boxes: the text answered
    bool inputCancelled = false;  // input boxes: answered with Cancel
    bool scripted = false;        // false: nothing was queued, the default answer was given
};

// While it exists, every message of the station goes to this script instead of a dialog: each
// is recorded and answered from the queue, or when the queue is empty with the box's default
// button (input boxes: Cancel). Restores the previous service when destroyed.
//
//     ScriptedMessages messages;   // #include "support/ScriptedMessages.h"
//     messages.answer(core::MsgAnswer::Yes);
//     ... drive the window ...
//     QCOMPARE(messages.texts(), QStringList{"Are you sure to close this form?"});
class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages &) = delete;
    ScriptedMessages &operator=(const ScriptedMessages &) = delete;

    // Queue the answer of the next message box.
    void answer(core::MsgAnswer answer);
    // Queue the answer of the next input box: a text, or Cancel.
    void answerInput(const QString &text);
    void cancelInput();

    // Called for every message as it arrives (after it is recorded, before it is answered).
    std::function<void(const RecordedMessage &)> onMessage;

    const QList<RecordedMessage> &messages() const;
    QStringList texts() const;
    QStringList titles() const;
    int count() const { return int(messages().size()); }
    bool contains(const QString &text) const { return texts().contains(text); }
    RecordedMessage last() const;
    void clear();
    // Answers queued but never used.
    int pendingAnswers() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<core::MessageService> previous_;
};

} // namespace testsupport
