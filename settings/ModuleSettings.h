#pragma once

// The module's mark-up settings (stat, holiday, weekend and after-five rates with their
// combinations) and the registration's required entries: loading, checking and saving them.

#include <QList>
#include <QString>

namespace db { class Connection; }

namespace settings {

struct MarkupSettings {
    bool stat = false, holiday = false, afterFive = false, weekend = false;
    bool chemistryOnly = false, allRevenues = false;   // after five: which revenues
    bool assessment = false, postCharge = false;
    // Rates as typed (whole percentages).
    QString statRate, holidayRate, afterFiveRate, weekendRate, maximumRate;
    QString statAfterFive, statWeekend, holidayWeekend, holidayAfterFive, afterFiveWeekend;
    // Weekend windows, "HH:mm:ss".
    QString saturdayStart = QStringLiteral("00:00:00"), saturdayEnd = QStringLiteral("12:00:00");
    QString sundayStart = QStringLiteral("00:00:00"), sundayEnd = QStringLiteral("12:00:00");
};

// The settings row (defaults when there is none). Throws db::DbError.
MarkupSettings loadMarkupSettings(db::Connection &connection);

// The first problem with the settings: its message and the rate box it concerns (the field's
// name in MarkupSettings, e.g. "statRate"); empty when they may be saved. A ticked rate, and a
// combination whose switches are both ticked, must be a whole number above 0.
struct SettingsProblem {
    QString message;
    QString field;
    bool ok() const { return message.isEmpty(); }
};
SettingsProblem validateMarkupSettings(const MarkupSettings &s);

// Saves the settings through Patient_Data..OPD_SaveOPDSettings with the audit row, in one
// transaction. Refuses (db::DbError 50000) settings that do not pass validateMarkupSettings.
void saveMarkupSettings(db::Connection &connection, const MarkupSettings &s);

// ---- Required entries of registration ---------------------------------------------------------

struct RequiredEntry {
    QString entryId;
    QString entry;
    bool required = false;
};
QList<RequiredEntry> loadRequiredEntries(db::Connection &connection);
// Saves every row's status in one transaction with its audit row: all rows or none.
void saveRequiredEntries(db::Connection &connection, const QList<RequiredEntry> &entries);

} // namespace settings
