#pragma once

// The out-patient list's statement and rows, apart from the window: what the filters select,
// how the rows read, and which colour a row takes. Tests and the benchmark drive these directly.

#include "db/Connection.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace outpatients {

// The filter band of the list as the user left it.
struct ListFilters {
    QString lastName;          // "&Last Name:"; a numeric entry is a card number
    QString hospNum;           // "&Hospital Num:"
    QString admissionNumber;   // "&Admission #:"
    QString zipCode;           // the chosen locale's zip code; empty for "(All)"
    QString serviceId;         // the chosen service's identifier; empty for "(ALL)"
    bool discharged = false;   // "Dischar&ged Patient": discharged visits (mode "D")
    QString regDate;           // "Reg. Date:" as text ("MM/dd/yyyy"); used only in mode "D"
    bool revoked = false;      // "&Revoked Registration"
};

// One statement ready to run: its text (values as `?`) and the values in order.
struct ListStatement {
    QString sql;
    db::Params params;
    bool isProcedure = false;      // the revoked search: call `sql` as a procedure with `params`
    bool cardNumberSearch = false; // the last-name entry was a card number: clear the box after
};

// Builds the list's statement from the filters. Every typed value is bound; a last-name entry
// is matched as a literal prefix (its %, _ and [ find themselves).
ListStatement buildListStatement(const ListFilters &filters);

// The last-name entry as a LIKE prefix of the server's dialect: wildcards taken literally.
QString literalLikePrefix(const QString &text);

// Runs the statement on `connection`. Throws db::DbError.
db::Recordset runListStatement(db::Connection &connection, const ListStatement &statement);

// The list's ten columns.
enum Column {
    ColHospNum = 0,
    ColAdmissionNumber,
    ColPatientName,
    ColAdmDate,
    ColExpiration,
    ColBillingDate,
    ColFileNum,
    ColService,
    ColCompleteVitalSigns,
    ColRegisteredBy,
    ColumnCount
};

struct ColumnSpec {
    QString caption;
    int widthTwips;
};
// The columns every load sets: "HOSPITAL #" 1800, "OUTPATIENT #" 1800, …
const QList<ColumnSpec> &loadedColumns();
// The captions the window shows before its first load: "HOSPITAL #", "ADMISSION #", …
const QList<ColumnSpec> &initialColumns();
// Twips to pixels (15 twips a pixel).
inline int twipsToPixels(int twips) { return twips / 15; }

// The record set's rows as the list shows them: ten texts each, nulls as empty, in the order
// returned. Date-times are shown as the consultation date is ("03/10/2026 11:59PM"; a date at
// midnight as the date alone).
QList<QStringList> listRows(const db::Recordset &records);

// The colour of a row: black unless its complete-vital-signs value is "0", then orange.
QColor rowColor(const QString &completeVitalSigns);
inline QColor incompleteColor() { return QColor(255, 128, 0); }
// Whether a load colours its rows: only with the switch on, and never with both boxes ticked.
bool coloursRows(bool isAllowCodeIncVitalSigns, bool discharged, bool revoked);
// The colours of every row, computed in one pass.
QList<QColor> rowColors(const QList<QStringList> &rows);

// The column a header click sorts by: the second column sorts by the consultation date.
int sortColumnFor(int clickedColumn);
// The consultation, expiration and billing dates sort by their value, not their text.
bool isDateColumn(int column);
// The value of a date cell as the list shows it ("03/10/2026 12:59AM", "03/10/2026"); invalid
// for an empty or unreadable cell.
QDateTime listDateValue(const QString &cell);
// The order of two cells of `column`: negative, 0 or positive. Dates by value (empty first),
// numbers of digits by value, other text without regard to case.
int compareCells(int column, const QString &a, const QString &b);

// The zip code inside the closing bracket of a locale entry "ADDRESS (1000)"; empty for "(All)".
QString zipOfLocale(const QString &entry);

// True when the trimmed text is a card number: digits 0-9 only.
bool isNumericEntry(const QString &text);
// The key filter of the last-name box: the name filter, and the digits of a card number when the
// hospital allows the card search (isAllowOPDSearchCardNumber).
int FilterLastNameKey(int keyCode, bool cardNumberSearch);

} // namespace outpatients
