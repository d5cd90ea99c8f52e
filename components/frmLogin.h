#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace components {

class StationLogon;

// The log-in dialog of the log-on component: employee id (txtUserName), password
// (txtPassword, masked), "&OK" (cmdOK) and "&Cancel" (cmdCancel). Enter in the id box moves to
// the password box; Enter in the password box presses OK.
class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(StationLogon &logon, QWidget *parent = nullptr);
    void setEmployeeId(const QString &id);

private slots:
    void cmdOK_Click();

private:
    StationLogon &logon_;
    QLineEdit *txtUserName = nullptr;
    QLineEdit *txtPassword = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};

// The re-validation prompt: a user confirms who they are with id and password. With
// `allowOtherUser` false the id box is locked to the given id.
class frmValidateUser : public QDialog {
    Q_OBJECT
public:
    frmValidateUser(StationLogon &logon, const QString &employeeId, bool allowOtherUser, QWidget *parent = nullptr);
    QString validatedId() const { return validatedId_; }

private slots:
    void cmdOK_Click();

private:
    StationLogon &logon_;
    QLineEdit *txtUserName = nullptr;
    QLineEdit *txtPassword = nullptr;
    QString validatedId_;
};

} // namespace components
