/*
 * Replaces the program's message service with a scripted one for as long as a ScriptedMessages
 * object lives. Every message box and input request is recorded, answered from queues the test
 * filled beforehand, and passed to the onMessage callback. The object and the installed service
 * share one State, and the destructor puts back the service that was installed before.
 */
#include "ScriptedMessages.h"

#include <QQueue>

#include <optional>

namespace testsupport {

struct ScriptedMessages::State {
    QList<RecordedMessage> messages;
    QQueue<core::MsgAnswer> answers;
    QQueue<std::optional<QString>> inputs;
    // Points at the owner's onMessage member; the destructor clears it before the previous service
    // is reinstalled.
    std::function<void(const RecordedMessage &)> *onMessage = nullptr;
};

namespace {

class ScriptedService : public core::MessageService {
public:
    explicit ScriptedService(std::shared_ptr<ScriptedMessages::State> state) : state_(std::move(state)) {}

    core::MsgAnswer show(const core::Message &message, QWidget *) override
    {
        RecordedMessage recorded;
        recorded.kind = RecordedMessage::Kind::Box;
        recorded.text = message.text;
        recorded.title = message.title;
        recorded.details = message.details;
        recorded.icon = message.icon;
        recorded.buttons = message.buttons;
        // Boxes take answers only from the answers queue, first in first out. When that queue is
        // empty, the answer comes from buttonAnswer on the message's buttons and default button,
        // and scripted stays false.
        if (!state_->answers.isEmpty()) {
            recorded.answer = state_->answers.dequeue();
            recorded.scripted = true;
        } else {
            recorded.answer = buttonAnswer(message.buttons, message.defaultButton);
        }
        state_->messages.append(recorded);
        // The callback runs after the message is appended, so it already sees it in messages().
        if (state_->onMessage && *state_->onMessage)
            (*state_->onMessage)(recorded);
        return recorded.answer;
    }

    std::optional<QString> input(const core::InputRequest &request, QWidget *) override
    {
        RecordedMessage recorded;
        recorded.kind = RecordedMessage::Kind::Input;
        recorded.text = request.prompt;
        recorded.title = request.title;
        std::optional<QString> answer;
        // Inputs take only from the inputs queue; a queued cancelInput comes out as nullopt, so
        // that record is scripted but cancelled. With the queue empty the request counts as
        // cancelled and unscripted.
        if (!state_->inputs.isEmpty()) {
            answer = state_->inputs.dequeue();
            recorded.scripted = true;
        }
        recorded.inputCancelled = !answer.has_value();
        recorded.inputText = answer.value_or(QString());
        state_->messages.append(recorded);
        if (state_->onMessage && *state_->onMessage)
            (*state_->onMessage)(recorded);
        return answer;
    }

private:
    std::shared_ptr<ScriptedMessages::State> state_;
};

} // namespace

ScriptedMessages::ScriptedMessages() : state_(std::make_shared<State>())
{
    state_->onMessage = &onMessage;
    previous_ = core::MessageService::install(std::make_unique<ScriptedService>(state_));
}

ScriptedMessages::~ScriptedMessages()
{
    state_->onMessage = nullptr;
    core::MessageService::install(std::move(previous_));
}

void ScriptedMessages::answer(core::MsgAnswer answer) { state_->answers.enqueue(answer); }
void ScriptedMessages::answerInput(const QString &text) { state_->inputs.enqueue(text); }
void ScriptedMessages::cancelInput() { state_->inputs.enqueue(std::nullopt); }

const QList<RecordedMessage> &ScriptedMessages::messages() const { return state_->messages; }

QStringList ScriptedMessages::texts() const
{
    QStringList list;
    for (const RecordedMessage &m : state_->messages)
        list.append(m.text);
    return list;
}

QStringList ScriptedMessages::titles() const
{
    QStringList list;
    for (const RecordedMessage &m : state_->messages)
        list.append(m.title);
    return list;
}

RecordedMessage ScriptedMessages::last() const
{
    return state_->messages.isEmpty() ? RecordedMessage() : state_->messages.last();
}

// Drops the records only; queued answers stay pending.
void ScriptedMessages::clear() { state_->messages.clear(); }

// Counts unused box answers and input answers together, so zero means the script was used up.
int ScriptedMessages::pendingAnswers() const { return int(state_->answers.size() + state_->inputs.size()); }

} // namespace testsupport
