#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>
#include <stdexcept>

class QWidget;

namespace core {

// Every message box and input box of the station goes through the one MessageService: the
// station's own windows never create a QMessageBox or QInputDialog themselves. The station
// installs the service that shows Qt dialogs (shell/MessageBoxUi.h); tests install a scripted one (tests/support/ScriptedMessages.h) that records
// each message and answers it.

enum class MsgIcon { None, Information, Warning, Critical, Question };

enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class MsgAnswer { OK, Cancel, Yes, No, Retry, Abort, Ignore };

struct Message {
    QString text;
    QString title;                 // empty: the program's name, "Clinora"
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    int defaultButton = 0;         // 0 the first button, 1 the second, 2 the third
    QString details;               // shown only on request (the statement, the server's text)
};

struct InputRequest {
    QString prompt;
    QString title;                 // empty: "Clinora"
    QString defaultText;
    bool masked = false;           // a password: typed characters are not shown
};

class MessageService {
public:
    virtual ~MessageService();

    // Shows the message and waits for the answer. A message box closed without a button (Esc,
    // the close box) answers Cancel when it has a Cancel button, else its only or last button.
    virtual MsgAnswer show(const Message &message, QWidget *parent = nullptr) = 0;
    // Asks for a line of text; nullopt when the user cancels.
    virtual std::optional<QString> input(const InputRequest &request, QWidget *parent = nullptr) = 0;

    // The service in force. Until one is installed, the log service.
    static MessageService &instance();
    // Installs `service` and returns the one it replaces (nullptr for the built-in one).
    static std::unique_ptr<MessageService> install(std::unique_ptr<MessageService> service);

    // The answer a box gives when closed without a button.
    static MsgAnswer escapeAnswer(MsgButtons buttons);
    // The answers of a box's buttons, in their order.
    static std::vector<MsgAnswer> answers(MsgButtons buttons);
    // The answer of button `index` (0-based) of `buttons`; the first when out of range.
    static MsgAnswer buttonAnswer(MsgButtons buttons, int index);
};

// Until a program installs its own service (the station installs the dialog one), messages go to
// the log and every box answers as if it were closed without a button.
class LogMessageService : public MessageService {
public:
    MsgAnswer show(const Message &message, QWidget *parent = nullptr) override;
    std::optional<QString> input(const InputRequest &request, QWidget *parent = nullptr) override;
};

// Shorthands in the station's usual style.
MsgAnswer MsgBox(const QString &text, MsgIcon icon = MsgIcon::None, const QString &title = {},
                 MsgButtons buttons = MsgButtons::OK, QWidget *parent = nullptr);
// The entered text; empty when the user cancels (as the station's input boxes answer).
QString InputBox(const QString &prompt, const QString &title = {}, const QString &defaultText = {},
                 QWidget *parent = nullptr);

QString defaultMessageTitle();   // "Clinora"

// The one way a failure reaches the clerk: a short sentence (the station's own words where it
// has them, "Unable to ..." where it has none), a critical icon, and what failed technically (the
// statement, the server's number and text) only as details.
void showError(const QString &sentence, const QString &details, QWidget *parent = nullptr,
               const QString &title = {});
// The same for an exception: details from a db::DbError (number, text, statement) or what() of
// any other.
void showError(const QString &sentence, const std::exception &error, QWidget *parent = nullptr,
               const QString &title = {});
// The details text of an exception as showError writes it.
QString errorDetails(const std::exception &error);

} // namespace core
