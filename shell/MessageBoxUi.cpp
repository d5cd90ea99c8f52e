/*
 * Shows the station's messages and text prompts as modal Qt dialogs, translating the service's
 * answers and icons to Qt's standard buttons and icons through two local tables. The base message
 * service supplies which answers a button set offers, which one is the default and which one
 * Escape gives, so this code only translates, shows the dialog and maps the click back.
 */
#include "shell/MessageBoxUi.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace shell {

using core::MessageService;
using core::MsgAnswer;
using core::MsgButtons;
using core::MsgIcon;

namespace {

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
    // Reached only for a value outside the enumeration; falls back to OK.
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

MsgAnswer DialogMessageService::show(const core::Message &message, QWidget *parent)
{
    // Without a given parent the dialog is tied to the active window, which is null when no window
    // of the application has focus.
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(boxIcon(message.icon),
                    message.title.isEmpty() ? core::defaultMessageTitle() : message.title,
                    message.text, QMessageBox::NoButton, parent);
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    const auto answers = MessageService::answers(message.buttons);
    QMessageBox::StandardButtons buttons;
    for (MsgAnswer answer : answers)
        buttons |= standardButton(answer);
    box.setStandardButtons(buttons);
    box.setDefaultButton(standardButton(MessageService::buttonAnswer(message.buttons, message.defaultButton)));
    box.setEscapeButton(standardButton(MessageService::escapeAnswer(message.buttons)));
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // No clicked button means the box was closed without one, for instance from the title bar,
    // which is answered as Escape would be.
    if (!clicked)
        return MessageService::escapeAnswer(message.buttons);
    const auto standard = box.standardButton(clicked);
    for (MsgAnswer answer : answers)
        if (standardButton(answer) == standard)
            return answer;
    return MessageService::escapeAnswer(message.buttons);
}

std::optional<QString> DialogMessageService::input(const core::InputRequest &request, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, request.title.isEmpty() ? core::defaultMessageTitle() : request.title, request.prompt,
        request.masked ? QLineEdit::Password : QLineEdit::Normal, request.defaultText, &ok);
    // A cancelled dialog gives nullopt, so a caller can tell it apart from text the user cleared.
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace shell
