#pragma once

// Procedures that windows of several subsystems share: the user re-validation after a
// transaction, the server clock, the holiday check, code checks, key filters for typed and
// pasted text, and text and age helpers.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QValidator>

#include <functional>

class QWidget;

namespace db { class Connection; }
namespace core { struct HospitalSettings; }
namespace components { class LogonUser; }

namespace shell {


// ---- Errors ---------------------------------------------------------------------------------

// The station's report of a failed numbered statement: a warning titled "Application Error"
// reading the description, a line break, "in prjClinora." + `where` + " " and "at line " + `line`.
void ShowApplicationError(const QString &description, const QString &where, int line, QWidget *parent = nullptr);
QString applicationErrorText(const QString &description, const QString &where, int line);

// ---- Log-on and clock -----------------------------------------------------------------------

// When ValidateUserOnTransaction is on, asks the log-on component to confirm the user and keeps
// the code it returns as the component's EmployeeCode (a cancelled prompt keeps the current
// code). Any error is ignored. When the flag is off nothing is called.
void RevalidateTransactionUser();
void RevalidateTransactionUser(bool validateUserOnTransaction, components::LogonUser *logon);

// The server's date and time ("select GETDATE() AS Tdate"). Throws db::DbError.
QDateTime ServerNow();
QDateTime ServerNow(db::Connection &connection);

// Runs Build_file..Build_GetHolidayToday. A row sets IsHolidayToday and keeps HolidayName and
// HolidayGreeting of the first row; no row clears the three. Returns the flag: today's answer,
// every time. Throws db::DbError.
bool IsHolidayToday();
bool IsHolidayToday(db::Connection &connection, core::HospitalSettings &settings);

// True when `code` is a doctor of Build_File..tbCoDoctor. Throws db::DbError.
bool IsDoctorCode(const QString &code);
bool IsDoctorCode(db::Connection &connection, const QString &code);

// True when `account` is an HMO or company account (Patient_Data..SP_AOPD_CheckCompanyAccount).
// A failure is shown as an "Application Error" and answers false.
bool CheckHMOAccount(const QString &account);
bool CheckHMOAccount(db::Connection &connection, const QString &account);

// ---- Key filters ----------------------------------------------------------------------------
// Each takes the code of the character typed (its Unicode value; control keys below 32) and
// returns the code to use; 0 drops the key.

int FilterNameKey(int keyCode);   // letters upper-cased; A-Z, Ñ, comma, hyphen, blank; controls pass
int UpperKey(int keyCode);        // upper case; 0 stays 0
int FilterKeyToSet(int keyCode, const QString &allowed);   // upper-cased letters of `allowed`; BS, Tab, Enter, Esc
QString LetterSet();              // "ABCDEFGHIJKLMNOPQRSTUVWXYZÑ."
QString DigitSet();               // "1234567890"

using KeyFilterFunction = std::function<int(int)>;

// The text as the filter lets it through, one character at a time (typed or pasted text).
QString filterText(const KeyFilterFunction &filter, const QString &text);

// A validator that runs every character of a line edit's text through a key filter, so that
// typed and pasted text are both filtered. Install it with setValidator or the helpers below.
class KeyFilterValidator : public QValidator {
    Q_OBJECT
public:
    explicit KeyFilterValidator(KeyFilterFunction filter, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    KeyFilterFunction filter_;
};

// An event filter for any widget that takes key presses (grids, text editors): a key the filter
// drops is eaten, a key it changes is replaced by the changed character. shell/KeyFilterUi.h
// installs these on line edits and other widgets.
class KeyFilterEventFilter : public QObject {
    Q_OBJECT
public:
    explicit KeyFilterEventFilter(KeyFilterFunction filter, QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyFilterFunction filter_;
};

// ---- Text and dates -------------------------------------------------------------------------

int TrimmedLength(const QString &text);
bool IsBlank(const QString &text);
// Whole years from the birth date to `today` (the workstation's date); 0 when the text is not a
// date or lies after today. A two-digit birth year is the latest such year not after today.
int AgeInYears(const QString &birthDate, const QDate &today = QDate::currentDate());
// Reads the dates the station shows and stores: "mm/dd/yyyy" or "mm/dd/yy" (with or without a
// time), "yyyy-mm-dd", "yyyy/mm/dd", "Dec 13, 2000", "December 13, 2000", "Dec 13 2000 12:00AM"
// (the server's style 100), "13-Dec-2000". A two-digit year follows the server's cut-off
// (00-49: 2000s). An invalid date for anything else.
QDate parseDateText(const QString &text);

} // namespace shell
