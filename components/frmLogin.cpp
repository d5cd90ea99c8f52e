/*
 * Builds the log-in and re-validation dialogs from one shared layout and checks the entries
 * through StationLogon, which answers an empty string on success or the message to show.
 * buildDialog creates the boxes and buttons and wires up Enter and Cancel. Each dialog connects OK
 * to its own handler, which accepts only when the check passes and otherwise calls refuse to
 * report the problem and move the focus. An event filter on each dialog stops Enter from pressing
 * a button a second time.
 */
#include "components/frmLogin.h"

#include "components/Logon.h"
#include "core/MessageService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace components {

namespace {

// Enter is handled by the boxes themselves (the id box moves on, the password box presses OK);
// the key must not then reach the dialog, which would press its default button a second time.
class EnterKeyGuard : public QObject {
public:
    using QObject::QObject;
    // The filter is installed on the dialog, so it sees the key presses a box passes up after
    // handling them. Enter is swallowed here; when a push button has the focus, that button is
    // clicked instead, so Enter on Cancel cancels.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget()))
                    button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Boxes {
    QLineEdit *id;
    QLineEdit *password;
    QPushButton *ok;
    QPushButton *cancel;
};

Boxes buildDialog(QDialog *dialog, const QString &caption, const QString &heading)
{
    dialog->setWindowTitle(caption);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(heading, dialog);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    title->setFont(font);
    layout->addWidget(title);

    auto *form = new QFormLayout;
    auto *id = new QLineEdit(dialog);
    id->setObjectName(QStringLiteral("txtUserName"));
    auto *password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("txtPassword"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Employee ID:"), id);
    form->addRow(QStringLiteral("Password:"), password);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(dialog);
    // OK is not tied to accept here, because each dialog connects it to its own check.
    auto *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto *cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Neither button is auto-default, so no button becomes the dialog's default. Enter then acts
    // only through the boxes' returnPressed wiring and the guard.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    layout->addWidget(buttons);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(id, &QLineEdit::returnPressed, password, [password] { password->setFocus(); });
    QObject::connect(password, &QLineEdit::returnPressed, ok, &QPushButton::click);
    dialog->installEventFilter(new EnterKeyGuard(dialog));
    return {id, password, ok, cancel};
}

// Shows a refusal and puts the focus where the user has to act.
void refuse(const QString &message, QLineEdit *id, QLineEdit *password, QWidget *parent)
{
    // The blank-id message sends the focus back to the id box. Any other refusal clears the
    // password so that it has to be typed again. The Invalid message uses the question icon; every
    // other message uses a warning.
    const bool blankId = message == logonmessages::BlankId;
    core::MsgBox(message, message == logonmessages::Invalid ? core::MsgIcon::Question : core::MsgIcon::Warning,
                  QStringLiteral("Log In"), core::MsgButtons::OK, parent);
    if (blankId) {
        id->setFocus();
    } else {
        password->clear();
        password->setFocus();
    }
}

} // namespace

frmLogin::frmLogin(StationLogon &logon, QWidget *parent) : QDialog(parent), logon_(logon)
{
    setObjectName(QStringLiteral("frmLogin"));
    const Boxes boxes = buildDialog(this, QStringLiteral("Clinora - Log In"), QStringLiteral("Clinora"));
    txtUserName = boxes.id;
    txtPassword = boxes.password;
    cmdOK = boxes.ok;
    cmdCancel = boxes.cancel;
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    txtUserName->setFocus();
}

void frmLogin::setEmployeeId(const QString &id)
{
    txtUserName->setText(id);
    // A known id lets the user go straight to the password.
    if (!id.isEmpty())
        txtPassword->setFocus();
}

void frmLogin::cmdOK_Click()
{
    // An empty answer from tryLogIn means success. Otherwise the dialog stays open and the message
    // is shown.
    const QString failure = logon_.tryLogIn(txtUserName->text(), txtPassword->text());
    if (failure.isEmpty()) {
        accept();
        return;
    }
    refuse(failure, txtUserName, txtPassword, this);
}

frmValidateUser::frmValidateUser(StationLogon &logon, const QString &employeeId, bool allowOtherUser, QWidget *parent)
    : QDialog(parent), logon_(logon)
{
    setObjectName(QStringLiteral("frmValidateUser"));
    const Boxes boxes = buildDialog(this, QStringLiteral("User Validation"), QStringLiteral("Validate User"));
    txtUserName = boxes.id;
    txtPassword = boxes.password;
    connect(boxes.ok, &QPushButton::clicked, this, &frmValidateUser::cmdOK_Click);
    txtUserName->setText(employeeId);
    // The id box is read-only unless another user may confirm. The given id may still be empty,
    // and then the id box takes the focus.
    txtUserName->setReadOnly(!allowOtherUser);
    if (employeeId.isEmpty())
        txtUserName->setFocus();
    else
        txtPassword->setFocus();
}

void frmValidateUser::cmdOK_Click()
{
    QString validated;
    // validatedId_ is set only after a successful check, so it stays empty when the dialog is
    // cancelled or every attempt fails.
    const QString failure = logon_.tryValidate(txtUserName->text(), txtPassword->text(), validated);
    if (failure.isEmpty()) {
        validatedId_ = validated;
        accept();
        return;
    }
    refuse(failure, txtUserName, txtPassword, this);
}

} // namespace components
