#pragma once

#include "components/ComponentFactory.h"
#include "components/Components.h"
#include "components/LogonCheck.h"
#include "components/LogonThrottle.h"

#include <memory>

namespace db { class Connection; }

namespace components {

// The built-in log-on component. It opens the station's one connection from its connection
// text, checks the employee id and password against the password table through the cipher,
// and keeps who is logged in.
class StationLogon : public LogonUser {
public:
    explicit StationLogon(LogonOptions options);
    ~StationLogon() override;

    void setPasswordDeptCode(const QString &code) override { deptCode_ = code; }
    QString PasswordDeptCode() const override { return deptCode_; }
    void showmain() override;
    bool connected() const override { return connected_; }
    db::Connection *sqlconnection() const override { return connection_.get(); }
    QString EmployeeCode() const override { return employeeCode_; }
    void setEmployeeCode(const QString &code) override { employeeCode_ = code; }
    QString EmployeeName() const override { return employeeName_; }
    QString Password() const override { return password_; }
    QString ServerName() const override;
    QString UserId() const override;
    QString serverpassword() const override;
    QString Database() const override;
    QString ValidateUserID(QString &employeeCode, bool allowOtherUser = true) override;
    bool CheckUserSettings() override;
    QImage logo() const override;

    // One log-in attempt, as the dialog's OK makes it: opens the connection when needed and
    // checks the id and password. Returns the message to show (empty on success); on success
    // the component is connected.
    QString tryLogIn(const QString &employeeId, const QString &password);
    // Checks a re-validation; returns the message to show (empty when accepted) and the
    // validated id in `validatedId`. Log-in and re-validation are throttled and audited
    // (components/LogonThrottle.h).
    QString tryValidate(const QString &employeeId, const QString &password, QString &validatedId);

    const LogonOptions &options() const { return options_; }

private:
    QString openConnection();
    QString check(const QString &employeeId, const QString &password, LogonPurpose purpose, QString &validatedId);
    QString connectionValue(const QStringList &keys) const;

    LogonOptions options_;
    std::unique_ptr<db::Connection> connection_;
    QString deptCode_;
    QString employeeCode_, employeeName_, password_;
    bool connected_ = false;
};

// The messages of the log-in and re-validation dialogs.
namespace logonmessages {
inline const QString BlankId = QStringLiteral("Employee ID is blank.");
inline const QString BlankPassword = QStringLiteral("Password is blank.");
inline const QString Invalid = QStringLiteral("Invalid Username or Password");
}

} // namespace components
