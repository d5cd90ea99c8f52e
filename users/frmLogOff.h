#pragma once

#include "users/UserAccounts.h"

#include "components/LogonCheck.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace db { class Connection; }

namespace users {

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
