/*
 * Runs the station's log-on: it opens a single database connection on demand, passes each log-in
 * or re-validation through check, which throttles and audits it via attemptLogon, and keeps the
 * employee, name and password once a log-in succeeds. showmain drives the log-in either from
 * scripted options or through the frmLogin dialog, which calls tryLogIn. Whenever the log-in does
 * not end connected, the connection is dropped, so sqlconnection is null afterwards. The server,
 * user, password and database accessors read the open connection's text, or else the configured
 * one, and understand only the odbc: and embedded: forms.
 */
#include "components/Logon.h"

#include "components/LogonThrottle.h"
#include "components/frmLogin.h"
#include "db/Connection.h"
#include "db/ConnectionText.h"
#include "db/Error.h"
#include "db/Log.h"
#include "core/MessageService.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace components {

StationLogon::StationLogon(LogonOptions options) : options_(std::move(options)) {}

StationLogon::~StationLogon() = default;

QString StationLogon::openConnection()
{
    // An already open connection is reused, so repeated attempts do not reconnect; a closed one is
    // discarded before a new open.
    if (connection_ && connection_->isOpen())
        return {};
    connection_.reset();
    if (options_.connectionText.trimmed().isEmpty())
        return QStringLiteral("No database connection is configured.");
    try {
        connection_ = db::Connection::open(options_.connectionText);
    } catch (const db::DbError &e) {
        // The password is masked before the connection text goes into the message shown to the
        // user.
        return QStringLiteral("Cannot connect to the database %1:\n%2")
            .arg(db::maskPassword(options_.connectionText), e.description());
    }
    return {};
}

QString StationLogon::tryLogIn(const QString &employeeId, const QString &password)
{
    if (employeeId.trimmed().isEmpty())
        return logonmessages::BlankId;
    if (password.trimmed().isEmpty())
        return logonmessages::BlankPassword;
    if (QString failure = openConnection(); !failure.isEmpty())
        return failure;
    QString validated;
    const QString failure = check(employeeId, password, LogonPurpose::LogOn, validated);
    if (!failure.isEmpty())
        return failure;
    // The id kept is the one the password table returned, not the typed text, so its spelling
    // follows the table.
    employeeCode_ = validated;
    try {
        // A failed name lookup does not undo the log-in: the validated id is used as the display
        // name instead.
        employeeName_ = employeeName(*connection_, validated);
    } catch (const db::DbError &) {
        employeeName_ = validated;
    }
    password_ = password;
    connected_ = true;
    return {};
}

QString StationLogon::tryValidate(const QString &employeeId, const QString &password, QString &validatedId)
{
    return check(employeeId, password, LogonPurpose::Validate, validatedId);
}

QString StationLogon::check(const QString &employeeId, const QString &password, LogonPurpose purpose,
                            QString &validatedId)
{
    if (employeeId.trimmed().isEmpty())
        return logonmessages::BlankId;
    if (password.trimmed().isEmpty())
        return logonmessages::BlankPassword;
    // Unlike tryLogIn, re-validation never opens a connection: without one it is refused.
    if (!connection_)
        return QStringLiteral("There is no database connection.");
    CipherSettings cipher{options_.cipherKey, options_.cipherSeed};
    if (!cipher.isValid()) {
        qCWarning(lcSecurity) << "Log-on refused: the password cipher's settings are missing or malformed";
        return QStringLiteral("The password cipher is not configured: set CipherKey (13 letters) and CipherSeed (below 255) in the [Security] settings.");
    }
    try {
        const LogonAttempt attempt = attemptLogon(*connection_, employeeId, password, cipher, purpose);
        if (attempt.accepted())
            validatedId = attempt.storedId;
        else if (attempt.unknownId)
            // Not the text itself: a password typed into the id field must not reach the log.
            qCWarning(lcSecurity) << "Log-on refused: unknown employee id";
        else if (attempt.outcome == LogonAttempt::Refused)
            qCWarning(lcSecurity).noquote() << "Log-on refused: wrong password for employee" << employeeId.trimmed();
        else
            qCWarning(lcSecurity).noquote() << "Log-on refused: employee" << employeeId.trimmed()
                                            << (attempt.outcome == LogonAttempt::Locked ? "is locked" : "must wait");
        // The attempt builds its own message: empty when accepted, otherwise the refusal, wait or
        // lock text.
        return attempt.message();
    } catch (const db::DbError &e) {
        return QStringLiteral("The log-on cannot be checked or recorded:\n%1").arg(e.description());
    }
}

void StationLogon::showmain()
{
    // connected_ is cleared first, so a refused or cancelled run leaves the component disconnected
    // even after an earlier success.
    connected_ = false;
    // The scripted path needs both a non-blank id and the password flag; otherwise the dialog is
    // shown with the configured id filled in.
    if (!options_.userId.trimmed().isEmpty() && options_.hasPassword) {
        // A scripted log-in: no dialog. A refusal is shown and the log-in ends, as a cancelled one.
        const QString failure = tryLogIn(options_.userId, options_.password);
        if (!failure.isEmpty()) {
            core::MsgBox(failure, core::MsgIcon::Critical, QStringLiteral("Log In"));
            connection_.reset();
        }
        return;
    }
    frmLogin dialog(*this);
    dialog.setEmployeeId(options_.userId.trimmed());
    dialog.exec();
    // Only tryLogIn, called from the dialog, sets connected_; a cancel leaves it false and
    // releases the connection.
    if (!connected_)
        connection_.reset();
}

QString StationLogon::ValidateUserID(QString &employeeCode, bool allowOtherUser)
{
    frmValidateUser dialog(*this, employeeCode.trimmed(), allowOtherUser);
    // On cancel the caller's code is left unchanged and an empty string is returned.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    employeeCode = dialog.validatedId();
    return employeeCode;
}

bool StationLogon::CheckUserSettings()
{
    // Rights are looked up only after a successful log-in; before it, or with no connection, the
    // answer is false.
    if (!connection_ || !connected_)
        return false;
    return hasSettingsRight(*connection_, employeeCode_);
}

QImage StationLogon::logo() const
{
    if (options_.logoPath.isEmpty() || !QFileInfo::exists(options_.logoPath))
        return {};
    return QImage(options_.logoPath);
}

QString StationLogon::connectionValue(const QStringList &keys) const
{
    const QString text = connection_ ? connection_->connectionText() : options_.connectionText;
    if (!text.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive))
        return {};
    // Example: "odbc:DRIVER=x;SERVER={host1};UID=u" asked for SERVER gives host1 with the braces
    // stripped. Keys match case-insensitively, parts with no "=" or an empty key are skipped, and
    // the first part matching any wanted key wins.
    const QStringList parts = text.mid(5).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = part.left(eq).trimmed();
        for (const QString &wanted : keys)
            if (key.compare(wanted, Qt::CaseInsensitive) == 0) {
                QString value = part.mid(eq + 1).trimmed();
                if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
                    value = value.mid(1, value.size() - 2);
                return value;
            }
    }
    return {};
}

QString StationLogon::ServerName() const
{
    const QString text = connection_ ? connection_->connectionText() : options_.connectionText;
    // An embedded connection text names its server directly after the nine-character prefix.
    if (text.startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive))
        return text.mid(9);
    return connectionValue({QStringLiteral("SERVER"), QStringLiteral("SERVERNAME"), QStringLiteral("DSN")});
}

QString StationLogon::UserId() const
{
    return connectionValue({QStringLiteral("UID"), QStringLiteral("USER ID"), QStringLiteral("USER")});
}

QString StationLogon::serverpassword() const
{
    // Read as ODBC reads it: a braced password may hold ";" and "}}".
    const QString text = connection_ ? connection_->connectionText() : options_.connectionText;
    if (!text.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive))
        return {};
    return db::connectionPassword(text);
}

QString StationLogon::Database() const
{
    const QString database = connectionValue({QStringLiteral("DATABASE"), QStringLiteral("INITIAL CATALOG")});
    // With no DATABASE or INITIAL CATALOG key, which includes any text that is not odbc:, the name
    // falls back to Patient_Data.
    return database.isEmpty() ? QStringLiteral("Patient_Data") : database;
}

} // namespace components
