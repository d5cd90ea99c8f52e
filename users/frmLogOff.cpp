/*
 * Asks for an employee id and password before letting the program end, or ends it once the Close
 * question is answered Yes. The constructor builds the form and wires both buttons. keyPressEvent
 * steers Enter through the fields. cmdOK_Click checks the pair through the session connection and
 * the configured password cipher. Both success paths set ended_ before accept(), so a caller reads
 * programEnded() after exec() to tell an ending from a dialog left some other way.
 */
#include "users/frmLogOff.h"

#include "components/Components.h"
#include "db/Connection.h"
#include "db/PasswordCipher.h"
#include "core/MessageService.h"
#include "core/Settings.h"
#include "components/ComponentSet.h"
#include "core/Session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace users {

frmLogOff::frmLogOff(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogOff"));
    setWindowTitle(QStringLiteral("LOG OFF"));
    // No control box: the window is left through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("LOG OFF"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(16);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Employee ID:"), this), 0, 0);
    txtUserName_ = new QLineEdit(this);
    txtUserName_->setObjectName(QStringLiteral("txtUserName"));
    grid->addWidget(txtUserName_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 0);
    txtPassword_ = new QLineEdit(this);
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    grid->addWidget(txtPassword_, 1, 1);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    // Auto-default is off on both buttons, so only keyPressEvent handles Enter and the dialog
    // never presses a default button.
    cmdOK_->setAutoDefault(false);
    cmdClose_ = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdClose_->setAutoDefault(false);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdClose_);
    layout->addLayout(buttons);

    connect(cmdOK_, &QPushButton::clicked, this, &frmLogOff::cmdOK_Click);
    connect(cmdClose_, &QPushButton::clicked, this, &frmLogOff::cmdClose_Click);

    resize(340, 180);
    txtUserName_->setFocus();
}

void frmLogOff::keyPressEvent(QKeyEvent *event)
{
    // Enter moves from the id to the password and from the password to "&OK"; on a button it
    // presses it. It never closes the window by itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With focus on the password, Enter only moves to OK; a second Enter then clicks it
        // through the button branch.
        QWidget *focus = focusWidget();
        if (focus == txtUserName_)
            txtPassword_->setFocus();
        else if (focus == txtPassword_)
            cmdOK_->setFocus();
        else if (auto *button = qobject_cast<QPushButton *>(focus))
            button->click();
        // Returning without calling the base class keeps QDialog's own Enter handling out.
        return;
    }
    // Other keys, Escape included, get QDialog's usual handling.
    QDialog::keyPressEvent(event);
}

void frmLogOff::cmdOK_Click()
{
    if (txtUserName_->text().isEmpty()) {
        core::MsgBox(QStringLiteral("Employee ID is blank."), core::MsgIcon::None, {}, core::MsgButtons::OK, this);
        txtUserName_->setFocus();
    }
    if (txtPassword_->text().isEmpty()) {
        core::MsgBox(QStringLiteral("Password is blank."), core::MsgIcon::None, {}, core::MsgButtons::OK, this);
        txtPassword_->setFocus();
    }

    components::LogonAttempt attempt;
    try {
        db::Connection &connection = core::session().connection();
        QString problem;
        // The cipher settings are looked up for this connection's text. When they can't be,
        // problem receives the reason, and a generic message is shown if it stays empty.
        const core::CipherSettings cipher = core::settings::cipherSettings(connection.connectionText(), &problem);
        if (!cipher.isValid()) {
            core::MsgBox(problem.isEmpty() ? QStringLiteral("The password cipher is not configured.") : problem,
                          core::MsgIcon::Critical, {}, core::MsgButtons::OK, this);
            return;
        }
        // A database failure during the check lands in the catch below and leaves the window open
        // with what was typed.
        attempt = logOffAttempt(connection, cipher, txtUserName_->text(), txtPassword_->text());
    } catch (const db::DbError &e) {
        core::showError(QStringLiteral("Unable to check the employee ID and password."), e, this);
        return;
    }
    if (!attempt.accepted()) {
        core::MsgBox(attempt.message(),
                      attempt.outcome == components::LogonAttempt::Refused ? core::MsgIcon::Question : core::MsgIcon::Warning,
                      {}, core::MsgButtons::OK, this);
        return;
    }
    // The logon component may be absent; when one is installed it receives the id that logged off.
    if (const auto &logon = components::installed().LogonComponent)
        logon->setEmployeeCode(txtUserName_->text());
    // ended_ is set before accept(), so programEnded() is already true when exec() returns.
    ended_ = true;
    accept();
}

void frmLogOff::cmdClose_Click()
{
    const core::MsgAnswer answer =
        core::MsgBox(QStringLiteral("Are you sure you want to exit the OUT-PATIENT REGISTRATION program ?"),
                      core::MsgIcon::Question, QStringLiteral("Verification"), core::MsgButtons::YesNo, this);
    // Any answer but Yes leaves the window open and ended_ false.
    if (answer != core::MsgAnswer::Yes)
        return;
    ended_ = true;
    accept();
}

} // namespace users
