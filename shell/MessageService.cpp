/*
 * Keeps one process-wide message service, created on first use as the dialog service unless
 * another was installed, and offers MsgBox and InputBox as the short way to reach it. Button sets
 * are expanded here into ordered answer lists. escapeAnswer and buttonAnswer derive the Escape and
 * default answers from those lists, so every service reads a button set the same way.
 */
#include "shell/MessageService.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace shell {

namespace {

std::unique_ptr<MessageService> &installed()
{
    // A function-local static, so the holder exists before any caller reaches it whatever the
    // initialisation order across files.
    static std::unique_ptr<MessageService> service;
    return service;
}

std::vector<MsgAnswer> answersOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK: return {MsgAnswer::OK};
    case MsgButtons::OKCancel: return {MsgAnswer::OK, MsgAnswer::Cancel};
    case MsgButtons::YesNo: return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::YesNoCancel: return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::RetryCancel: return {MsgAnswer::Retry, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    }
    // Only for a value outside the enumeration: a single OK, so the answer list is never empty and
    // front and back stay valid.
    return {MsgAnswer::OK};
}

QMessageBox::StandardButton standardButton(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::OK: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    case MsgAnswer::Abort: return QMessageBox::Abort;
    case MsgAnswer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageService::~MessageService() = default;

QString defaultMessageTitle() { return QStringLiteral("Clinora"); }

MessageService &MessageService::instance()
{
    auto &service = installed();
    // Lazily creates the dialog service; after install(nullptr) the next call creates a fresh one.
    if (!service)
        service = std::make_unique<DialogMessageService>();
    return *service;
}

std::unique_ptr<MessageService> MessageService::install(std::unique_ptr<MessageService> service)
{
    // Returns the service it replaces, possibly null, so a caller can put the previous one back
    // later.
    auto previous = std::move(installed());
    installed() = std::move(service);
    return previous;
}

MsgAnswer MessageService::escapeAnswer(MsgButtons buttons)
{
    const auto answers = answersOf(buttons);
    for (MsgAnswer answer : answers)
        if (answer == MsgAnswer::Cancel)
            return answer;
    // Cancel wins wherever it appears; otherwise the last answer is used: YesNo gives No,
    // AbortRetryIgnore gives Ignore, OK gives OK.
    return answers.back();
}

MsgAnswer MessageService::buttonAnswer(MsgButtons buttons, int index)
{
    const auto answers = answersOf(buttons);
    // Out-of-range indexes, negative ones included, fall back to the first answer: for YesNoCancel
    // index 1 gives No, index 5 gives Yes.
    if (index < 0 || index >= int(answers.size()))
        return answers.front();
    return answers[size_t(index)];
}

MsgAnswer DialogMessageService::show(const Message &message, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(boxIcon(message.icon),
                    message.title.isEmpty() ? defaultMessageTitle() : message.title,
                    message.text, QMessageBox::NoButton, parent);
    const auto answers = answersOf(message.buttons);
    QMessageBox::StandardButtons buttons;
    for (MsgAnswer answer : answers)
        buttons |= standardButton(answer);
    box.setStandardButtons(buttons);
    box.setDefaultButton(standardButton(buttonAnswer(message.buttons, message.defaultButton)));
    box.setEscapeButton(standardButton(escapeAnswer(message.buttons)));
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // Closed without a button: treated as the Escape answer.
    if (!clicked)
        return escapeAnswer(message.buttons);
    const auto standard = box.standardButton(clicked);
    for (MsgAnswer answer : answers)
        if (standardButton(answer) == standard)
            return answer;
    return escapeAnswer(message.buttons);
}

std::optional<QString> DialogMessageService::input(const InputRequest &request, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, request.title.isEmpty() ? defaultMessageTitle() : request.title, request.prompt,
        request.masked ? QLineEdit::Password : QLineEdit::Normal, request.defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

MsgAnswer MsgBox(const QString &text, MsgIcon icon, const QString &title, MsgButtons buttons,
                 QWidget *parent)
{
    Message message;
    message.text = text;
    message.title = title;
    message.icon = icon;
    message.buttons = buttons;
    // defaultButton is left as Message initialises it, so the default button is whatever
    // buttonAnswer makes of that value.
    return MessageService::instance().show(message, parent);
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText,
                 QWidget *parent)
{
    InputRequest request;
    request.prompt = prompt;
    request.title = title;
    request.defaultText = defaultText;
    // A cancelled prompt and an empty entry both come back as an empty string; callers that must
    // tell them apart call the service's input directly.
    return MessageService::instance().input(request, parent).value_or(QString());
}

} // namespace shell
