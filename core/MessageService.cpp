/*
 * Keeps one process-wide MessageService behind a function-local pointer. instance() creates the
 * logging fallback on first use, and install() swaps in another service and hands back the old
 * one. The static helpers turn a button set into its answers, its escape answer and an indexed
 * answer. MsgBox, InputBox and showError each build a Message or InputRequest and send it through
 * instance(), so whichever service is installed decides how it appears. errorDetails gives a
 * db::DbError its number, text and statement.
 */
#include "core/MessageService.h"

#include "db/Error.h"
#include "db/Log.h"

#include <QDebug>

#include <vector>

namespace core {

namespace {

std::unique_ptr<MessageService> &installed()
{
    // A local static exists from the first call, whatever order statics elsewhere are set up in.
    static std::unique_ptr<MessageService> service;
    return service;
}

} // namespace

std::vector<MsgAnswer> MessageService::answers(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK: return {MsgAnswer::OK};
    case MsgButtons::OKCancel: return {MsgAnswer::OK, MsgAnswer::Cancel};
    case MsgButtons::YesNo: return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::YesNoCancel: return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::RetryCancel: return {MsgAnswer::Retry, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    }
    // Reached only for a value outside the listed cases. It keeps the list non-empty, which back()
    // and front() below rely on.
    return {MsgAnswer::OK};
}


MessageService::~MessageService() = default;

QString defaultMessageTitle() { return QStringLiteral("Clinora"); }

MessageService &MessageService::instance()
{
    auto &service = installed();
    if (!service)
        service = std::make_unique<LogMessageService>();
    return *service;
}

std::unique_ptr<MessageService> MessageService::install(std::unique_ptr<MessageService> service)
{
    // Before instance() is first called this is null; afterwards it may be the log service that
    // instance() created.
    auto previous = std::move(installed());
    installed() = std::move(service);
    return previous;
}

MsgAnswer MessageService::escapeAnswer(MsgButtons buttons)
{
    const auto buttonAnswers = answers(buttons);
    for (MsgAnswer answer : buttonAnswers)
        if (answer == MsgAnswer::Cancel)
            return answer;
    // With no Cancel button the last button answers, so YesNo gives No and AbortRetryIgnore gives
    // Ignore.
    return buttonAnswers.back();
}

MsgAnswer MessageService::buttonAnswer(MsgButtons buttons, int index)
{
    const auto buttonAnswers = answers(buttons);
    // An out-of-range index falls back to the first button: index 3 of YesNo gives Yes.
    if (index < 0 || index >= int(buttonAnswers.size()))
        return buttonAnswers.front();
    return buttonAnswers[size_t(index)];
}

MsgAnswer LogMessageService::show(const Message &message, QWidget *)
{
    qWarning().noquote() << (message.title.isEmpty() ? defaultMessageTitle() : message.title) << ":" << message.text;
    if (!message.details.isEmpty())
        qWarning().noquote() << message.details;
    // Nobody can press a button, so every box answers as if it were closed with Esc.
    return MessageService::escapeAnswer(message.buttons);
}

std::optional<QString> LogMessageService::input(const InputRequest &request, QWidget *)
{
    qWarning().noquote() << (request.title.isEmpty() ? defaultMessageTitle() : request.title) << ":" << request.prompt;
    // Always cancelled, so InputBox returns an empty string under this service.
    return std::nullopt;
}

MsgAnswer MsgBox(const QString &text, MsgIcon icon, const QString &title, MsgButtons buttons,
                 QWidget *parent)
{
    Message message;
    message.text = text;
    message.title = title;
    message.icon = icon;
    message.buttons = buttons;
    return MessageService::instance().show(message, parent);
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText,
                 QWidget *parent)
{
    InputRequest request;
    request.prompt = prompt;
    request.title = title;
    request.defaultText = defaultText;
    return MessageService::instance().input(request, parent).value_or(QString());
}

QString errorDetails(const std::exception &error)
{
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&error)) {
        // Gives, for example, "Error 3704: <description>", with the statement appended below when
        // there is one.
        QString details = QStringLiteral("Error %1: %2").arg(dbError->number()).arg(dbError->description());
        if (!dbError->statement().isEmpty())
            details += QStringLiteral("\n\nStatement:\n") + dbError->statement();
        return details;
    }
    return QString::fromUtf8(error.what());
}

void showError(const QString &sentence, const QString &details, QWidget *parent, const QString &title)
{
    // The sentence is the station's own words; the details (the server's text, values a check
    // quotes) stay out of the log. A failed statement is logged where it failed.
    qCWarning(lcUi).noquote() << "Error shown:" << sentence.simplified();
    Message message;
    message.text = sentence;
    message.title = title;
    message.icon = MsgIcon::Critical;
    message.details = details;
    MessageService::instance().show(message, parent);
}

void showError(const QString &sentence, const std::exception &error, QWidget *parent, const QString &title)
{
    // Only the server's error number is logged next to the sentence. The details text is left to
    // the shown message.
    if (const auto *db = dynamic_cast<const db::DbError *>(&error))
        qCWarning(lcUi).noquote() << QStringLiteral("Error %1 behind:").arg(db->number()) << sentence.simplified();
    showError(sentence, errorDetails(error), parent, title);
}

} // namespace core
