/*
 * Holds the helpers several windows share: an error report shown as a warning box, database
 * lookups, per-character key filters with a validator and an event filter that apply them, and
 * date parsing with age arithmetic. Each lookup without a connection argument fetches the
 * session's connection or settings and forwards to its overload, which does the work for any
 * connection. Every key filter maps one character code to another, with 0 meaning drop.
 * filterText, the validator and the event filter are the three ways that mapping reaches text.
 */
#include "shell/SharedProcedures.h"

#include "components/Components.h"
#include "db/Connection.h"
#include "core/MessageService.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>

namespace shell {

// ---- Errors ---------------------------------------------------------------------------------

QString applicationErrorText(const QString &description, const QString &where, int line)
{
    return description + QLatin1Char('\n') + QStringLiteral("in prjClinora.") + where + QLatin1Char(' ')
        + QStringLiteral("at line ") + QString::number(line);
}

void ShowApplicationError(const QString &description, const QString &where, int line, QWidget *parent)
{
    core::MsgBox(applicationErrorText(description, where, line), core::MsgIcon::Warning, QStringLiteral("Application Error"),
           core::MsgButtons::OK, parent);
}

// ---- Log-on and clock -----------------------------------------------------------------------

void RevalidateTransactionUser()
{
    // The flag comes from the session and the component from the installed set; a missing
    // component makes the overload return at once.
    RevalidateTransactionUser(core::session().ValidateUserOnTransaction, components::installed().LogonComponent.get());
}

void RevalidateTransactionUser(bool validateUserOnTransaction, components::LogonUser *logon)
{
    if (!validateUserOnTransaction || !logon)
        return;
    try {
        QString code = logon->EmployeeCode();
        const QString confirmed = logon->ValidateUserID(code);
        // A cancelled prompt answers nothing: the user of record stays who it was.
        if (!confirmed.trimmed().isEmpty())
            logon->setEmployeeCode(confirmed);
    } catch (...) {
        // Re-validation never stops the save that asked for it.
    }
}

QDateTime ServerNow()
{
    return ServerNow(core::session().connection());
}

QDateTime ServerNow(db::Connection &connection)
{
    db::Recordset rs = connection.openRecordset(QStringLiteral("select GETDATE() AS Tdate"));
    return rs.field(QStringLiteral("Tdate")).toDateTime();
}

bool IsHolidayToday()
{
    return IsHolidayToday(core::session().connection(), core::hospitalSettings());
}

bool IsHolidayToday(db::Connection &connection, core::HospitalSettings &settings)
{
    db::Recordset rs = connection.callProcedure(QStringLiteral("Build_file..Build_GetHolidayToday"));
    // The answer is today's, every time: a station running past midnight leaves yesterday's
    // holiday (its banner and its rates) behind.
    if (rs.recordCount() > 0) {
        // Only the first row is read if the procedure returns several.
        rs.moveFirst();
        settings.IsHolidayToday = true;
        settings.HolidayName = rs.field(QStringLiteral("HolidayName")).toString();
        settings.HolidayGreeting = rs.field(QStringLiteral("HolidayGreeting")).toString();
    } else {
        settings.IsHolidayToday = false;
        settings.HolidayName.clear();
        settings.HolidayGreeting.clear();
    }
    return settings.IsHolidayToday;
}

bool IsDoctorCode(const QString &code)
{
    return IsDoctorCode(core::session().connection(), code);
}

bool IsDoctorCode(db::Connection &connection, const QString &code)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("Select DoctorID from Build_File..tbCoDoctor Where DoctorID = ?"), {code});
    // Any matching row counts, so a code present twice still answers true.
    return rs.recordCount() > 0;
}

bool CheckHMOAccount(const QString &account)
{
    try {
        return CheckHMOAccount(core::session().connection(), account);
    } catch (const db::DbError &e) {
        // No connection at all: reported the same way.
        ShowApplicationError(e.description(), QStringLiteral("mod_RegOPDFunc.CheckHMOAccount"), 1);
        return false;
    }
}

bool CheckHMOAccount(db::Connection &connection, const QString &account)
{
    try {
        db::Recordset rs = connection.callProcedure(QStringLiteral("Patient_Data..SP_AOPD_CheckCompanyAccount"), {account});
        // Existence only: any returned row makes the account valid.
        return rs.recordCount() > 0;
    } catch (const db::DbError &e) {
        ShowApplicationError(e.description(), QStringLiteral("mod_RegOPDFunc.CheckHMOAccount"), 1);
        return false;
    }
}

// ---- Key filters ----------------------------------------------------------------------------

namespace {
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
// The code points of ñ and Ñ, the same in Latin-1 and Unicode.
constexpr int kSmallNTilde = 0xF1, kCapitalNTilde = 0xD1;

int upperCode(int keyCode)
{
    // Codes that are not a single UTF-16 unit come back unchanged, zero and negatives included.
    if (keyCode <= 0 || keyCode > 0xFFFF)
        return keyCode;
    // Case mapping of one UTF-16 unit only, so a letter whose upper case needs more than one
    // character keeps its own code.
    const QChar upper = QChar(char16_t(keyCode)).toUpper();
    return upper.unicode();
}
} // namespace

int FilterNameKey(int keyCode)
{
    const int key = upperCode(keyCode);
    // Every control code below 32 passes, so keys such as Backspace and Enter keep working;
    // negative codes also fall here.
    if (key < 32)
        return key;
    // Checked after upper-casing: 'a' becomes 'A' and is kept, ñ becomes Ñ and is kept, while '.'
    // or a digit returns 0.
    if ((key >= 'A' && key <= 'Z') || key == kCapitalNTilde || key == ',' || key == '-' || key == ' ')
        return key;
    return 0;
}

int UpperKey(int keyCode)
{
    if (keyCode == 0)
        return 0;
    return upperCode(keyCode);
}

int FilterKeyToSet(int keyCode, const QString &allowed)
{
    int key = keyCode;
    // Lower-case letters, the n with tilde included, so that a set holding "Ñ" takes "ñ" typed.
    if ((key >= 'a' && key <= 'z') || key == kSmallNTilde)
        key = upperCode(key);
    // Only a-z and ñ were upper-cased above; any other character is looked up as typed. With
    // DigitSet '5' is kept, while 'a' becomes 'A' and is dropped.
    if (key > 0 && key <= 0xFFFF && allowed.contains(QChar(char16_t(key))))
        return key;
    // These four pass even when `allowed` lacks them, so editing and dialog keys still work in a
    // restricted box.
    if (key == kBackspace || key == kTab || key == kEnter || key == kEsc)
        return key;
    return 0;
}

QString LetterSet()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + QChar(char16_t(kCapitalNTilde)) + QLatin1Char('.');
}

QString DigitSet()
{
    return QStringLiteral("1234567890");
}

QString filterText(const KeyFilterFunction &filter, const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const int code = filter(c.unicode());
        // Drops both the 0 a filter returns for rejected keys and any code outside one UTF-16
        // unit.
        if (code > 0 && code <= 0xFFFF)
            out.append(QChar(char16_t(code)));
    }
    return out;
}

KeyFilterValidator::KeyFilterValidator(KeyFilterFunction filter, QObject *parent)
    : QValidator(parent), filter_(std::move(filter))
{
}

QValidator::State KeyFilterValidator::validate(QString &input, int &pos) const
{
    // Keep the cursor after the same characters it followed before filtering.
    const QString before = filterText(filter_, input.left(pos));
    // Example with FilterNameKey: "ab1c" with the cursor at 3 filters "ab1" to "AB" and "c" to
    // "C", giving "ABC" with the cursor at 2.
    input = before + filterText(filter_, input.mid(pos));
    pos = int(before.size());
    // Always Acceptable, since the text has already been reduced to what the filter allows;
    // nothing is rejected outright.
    return Acceptable;
}

void KeyFilterValidator::fixup(QString &input) const
{
    input = filterText(filter_, input);
}

KeyFilterEventFilter::KeyFilterEventFilter(KeyFilterFunction filter, QObject *parent)
    : QObject(parent), filter_(std::move(filter))
{
}

bool KeyFilterEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Only single characters typed without Control, Alt or Meta are filtered; anything else, such
    // as arrows or Ctrl+V, reaches the widget unchanged.
    if (text.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QObject::eventFilter(watched, event);   // navigation, shortcuts, editing keys
    const int code = text.at(0).unicode();
    const int filtered = filter_(code);
    // Returning true eats the key press; returning false lets the original event go on to the
    // widget.
    if (filtered == 0)
        return true;
    if (filtered == code)
        return false;
    const QChar replacement{char16_t(filtered)};
    // The copy keeps the key, modifiers, repeat flag and count, changing only the text the widget
    // will insert.
    QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), QString(replacement), key->isAutoRepeat(),
                      ushort(key->count()));
    // The replacement must not come through this filter again.
    watched->removeEventFilter(this);
    QCoreApplication::sendEvent(watched, &changed);
    // Reinstalling puts this filter back on the object, now ahead of its other filters, since Qt
    // runs the most recently installed one first.
    watched->installEventFilter(this);
    return true;
}

// ---- Text and dates -------------------------------------------------------------------------

int TrimmedLength(const QString &text)
{
    // Counts after trimming whitespace at both ends; blanks inside the text still count.
    return int(text.trimmed().size());
}

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

namespace {

int monthOfName(const QString &name)
{
    static const char *const names[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString n = name.toLower();
    // Fewer than three letters never match a month.
    if (n.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const QString full = QLocale::c().monthName(m + 1).toLower();
        // Both tests must hold: "sept" starts with "sep" and begins "september", giving 9, while
        // "junk" starts with "jun" but does not begin "june", giving 0.
        if (n.startsWith(QLatin1String(names[m])) && full.startsWith(n))
            return m + 1;
    }
    return n == QLatin1String("sept") ? 9 : 0;
}

// The date of a text, and whether its year was written with two digits (which the caller may
// place in a century of its own).
QDate parseDate(const QString &text, bool *twoDigitYear)
{
    *twoDigitYear = false;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A time may follow the date: "12/13/2000 10:30:00 AM", "Dec 13 2000 12:00AM".
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4}|\\d{2})(?:[ T].*)?$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:[ T].*)?$"));
    static const QRegularExpression named(QStringLiteral("^([A-Za-z]{3,9})\\.?\\s+(\\d{1,2}),?\\s+(\\d{4})(?:\\s.*)?$"));
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[-\\s]([A-Za-z]{3,9})[-\\s,]+(\\d{4})(?:\\s.*)?$"));
    auto year = [twoDigitYear](const QString &y) {
        if (y.size() != 2)
            return y.toInt();
        *twoDigitYear = true;
        const int v = y.toInt();
        // Example: "49" becomes 2049, "50" becomes 1950.
        return v < 50 ? 2000 + v : 1900 + v;   // the server's two-digit year cut-off
    };
    if (const auto m = mdy.match(t); m.hasMatch())
        return QDate(year(m.captured(3)), m.captured(1).toInt(), m.captured(2).toInt());
    if (const auto m = ymd.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const auto m = named.match(t); m.hasMatch()) {
        const int month = monthOfName(m.captured(1));
        return month ? QDate(m.captured(3).toInt(), month, m.captured(2).toInt()) : QDate();
    }
    if (const auto m = dayFirst.match(t); m.hasMatch()) {
        const int month = monthOfName(m.captured(2));
        return month ? QDate(m.captured(3).toInt(), month, m.captured(1).toInt()) : QDate();
    }
    return {};
}

} // namespace

QDate parseDateText(const QString &text)
{
    bool twoDigitYear = false;
    return parseDate(text, &twoDigitYear);
}

int AgeInYears(const QString &birthDate, const QDate &today)
{
    bool twoDigitYear = false;
    // A two-digit year first follows the server's cut-off: "12/13/30" reads as 2030, which on a
    // day in 2025 is after today, so it becomes 1930.
    QDate born = parseDate(birthDate, &twoDigitYear);
    if (!born.isValid() || !today.isValid())
        return 0;
    // A birth year of two digits is the latest such year that is not after today.
    if (twoDigitYear && born.year() > today.year())
        born = born.addYears(-100);
    // Fixed-width yyyy/MM/dd strings sort like the dates they show for four-digit years, so this
    // compares the dates themselves.
    if (born.toString(QStringLiteral("yyyy/MM/dd")) > today.toString(QStringLiteral("yyyy/MM/dd")))
        return 0;
    int years = today.year() - born.year();
    // Takes off one year until the birthday has come: for someone born 1980/12/13, on 2025/06/01
    // the difference 45 drops to 44 because "12/13" sorts after "06/01".
    if (born.toString(QStringLiteral("MM/dd")) > today.toString(QStringLiteral("MM/dd")))
        --years;
    return years;
}

} // namespace shell
