#pragma once

#include "components/LogonCheck.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace db { class Connection; }

namespace users {

// The log-off check: the employee id as typed and the password must match a row of
// PASSWORD..tbPasswordMain (the id exactly as stored, letter case included; the password through
// the cipher, so its letter case matters too). Throws db::DbError when the table cannot be read.
bool logOffAccepted(db::Connection &connection, const components::CipherSettings &cipher,
                    const QString &employeeId, const QString &password);

// The log-off window: the user gives an employee id and password that the password table
// accepts before the program ends, or confirms "&Close".
class frmLogOff : public QDialog {
    Q_OBJECT
public:
    explicit frmLogOff(QWidget *parent = nullptr);

    // True once the window ended the program (a matching log-off, or "&Close" confirmed).
    bool programEnded() const { return ended_; }

    void cmdOK_Click();
    void cmdClose_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *txtUserName_ = nullptr;
    QLineEdit *txtPassword_ = nullptr;
    QPushButton *cmdOK_ = nullptr;
    QPushButton *cmdClose_ = nullptr;
    bool ended_ = false;
};

} // namespace users
