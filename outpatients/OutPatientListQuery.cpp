/*
 * Builds and runs the out-patient list's query, turns the record set into display texts, and
 * orders and colours those texts. buildListStatement appends one bound clause per non-empty filter
 * to kBase, or switches to the revoked procedure, and runListStatement picks a procedure call or a
 * plain query to match. listRows reads the columns by name through cellText. compareCells, with
 * listDateValue and isNumericEntry, gives the order that the model's sortBy applies, and
 * zipOfLocale reads the zip code out of a locale entry for the filters.
 */
#include "outpatients/OutPatientListQuery.h"

#include "shell/SharedProcedures.h"

#include <QDateTime>

namespace outpatients {

namespace {

// The list's statement up to its WHERE clause: revoked visits and emergency-room visits never show.
const QString kBase = QStringLiteral(
    "SELECT top 500 tbOutPatient.HospNum AS [Hospital #],tbOutPatient.IDNum AS [Admission #],RTRIM(isnull(tbMaster.LastName,'')) "
    " + ', ' + RTRIM(isnull(tbMaster.FirstName,'')) "
    " + '  ' + RTRIM(isnull(tbMaster.MiddleName,'')) AS  [Patient Name],convert(varchar(10),tbOutPatient.AdmDate,101) + substring(convert(varchar(19),tbOutPatient.AdmDate,100),12,8) AS [Admission Date], tbmaster.accountnum as account, "
    " tboutpatient.billingdate as billingdate, tbOutPatient.ExpirationDate as [ExpirationDate], tbOutPatient.OPDStatus, tbMaster.FileNum,Service.Service,Password.LastName+', '+Password.FirstName+' '+Password.MiddleName as [Registered By], "
    " Patient_Data.dbo.fn_WithCompleteVitalSigns(tbOutPatient.IDnum) as CompleteVitalSigns "
    " FROM PATIENT_DATA..tbOutPatient AS tbOutPatient With(NoLock) "
    "  LEFT OUTER JOIN PATIENT_DATA..tbMaster AS tbMaster ON  tbOutPatient.Hospnum = tbMaster.HospNum "
    "  LEFT OUTER JOIN BUILD_FILE..tbCoService AS Service ON  tbOutPatient.ServiceID1 = Service.ServiceID "
    "  LEFT OUTER JOIN PASSWORD..tbPasswordMaster as Password ON tbOutPatient.UserID =  Password.EmployeeID "
    " WHERE tbOutPatient.opdstatus <> 'R' and isnull(tbOutPatient.ERNum,'')=''  ");

const QString kRevokedProcedure = QStringLiteral("patient_data..sp_AOPD_Search_RevokedOutPatients");

// A null field becomes an empty text, a date-time becomes the form below, and any other value
// becomes the field's own string.
QString cellText(const db::Field &field)
{
    if (field.isNull())
        return QString();
    const QVariant &v = field.value();
    if (v.metaType().id() == QMetaType::QDateTime) {
        // The time is padded on the left to seven characters, so 9:05 in the morning shows as
        // "03/10/2026  9:05AM" with two spaces; listDateValue collapses those spaces when it reads
        // the cell back.
        const QDateTime dt = v.toDateTime();
        // A date without a time of day shows as the date alone, as the server's client renders it.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("MM/dd/yyyy"));
        // With its time as the consultation date shows one (the server's style 100, "11:59PM").
        return dt.date().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char(' ')
            + QStringLiteral("%1").arg(dt.time().toString(QStringLiteral("h:mmAP")), 7);
    }
    return field.toString();
}

} // namespace

bool isNumericEntry(const QString &text)
{
    // A card number is digits only: no sign, point, exponent or words a number reader takes
    // ("INF", "NAN", "1e5").
    const QString t = text.trimmed();
    // An empty or all-blank entry is not a card number, so it is searched as a name.
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A digit is passed through unchanged only when the card search is on; every other key, and a
// digit when the search is off, goes to shell::FilterNameKey.
int FilterLastNameKey(int keyCode, bool cardNumberSearch)
{
    if (cardNumberSearch && keyCode >= '0' && keyCode <= '9')
        return keyCode;
    return shell::FilterNameKey(keyCode);
}

// Each %, _ or [ is wrapped in brackets, which the server's LIKE reads as that character itself:
// "50%_A" becomes "50[%][_]A". The '%' the statement appends then stays the only wildcard.
QString literalLikePrefix(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            out += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

ListStatement buildListStatement(const ListFilters &f)
{
    ListStatement st;
    // The revoked box takes precedence: zip code, service, discharged and registration-date
    // filters are all ignored.
    if (f.revoked) {
        // The revoked registrations come from their own procedure, with the same columns.
        st.isProcedure = true;
        st.sql = kRevokedProcedure;
        // The procedure takes the last name, hospital number and admission number, in that order,
        // untrimmed.
        st.params = {f.lastName, f.hospNum, f.admissionNumber};
        return st;
    }

    QString sql = kBase;
    // The values are bound by position, so each clause below pushes its value at the same point
    // where it appends its `?`.
    db::Params &p = st.params;
    if (!f.discharged) {
        sql += QStringLiteral(" And (tbOutPatient.DcrDate is null)  ");
    } else {
        // The date is read strictly as MM/dd/yyyy: "03/10/2026" binds 03/10/2026 00:00 and
        // 03/11/2026 00:00, a half-open range that covers every time of that day.
        const QDate day = QDate::fromString(f.regDate.trimmed(), QStringLiteral("MM/dd/yyyy"));
        if (day.isValid()) {
            // Discharged visits registered on that day: the whole day, to its last millisecond.
            sql += QStringLiteral(" and (tbOutPatient.AdmDate >= ? and tbOutPatient.AdmDate < ? ) and DcrDate is not null ");
            p << QDateTime(day, QTime(0, 0)) << QDateTime(day.addDays(1), QTime(0, 0));
        } else if (f.regDate.trimmed().isEmpty()) {
            sql += QStringLiteral(" and DcrDate is not Null");
        }
        // A text that is not a date adds nothing.
    }

    // The emptiness test uses the untrimmed text. A card number is compared trimmed, while a name
    // keeps its leading blanks and the server's rtrim drops only the trailing ones.
    if (!f.lastName.isEmpty()) {
        if (isNumericEntry(f.lastName)) {
            sql += QStringLiteral(" and (tbMaster.cardnumber = ?) ");
            p << f.lastName.trimmed();
            st.cardNumberSearch = true;
        } else {
            sql += QStringLiteral(" and (tbMaster.LastName like rtrim(?) + '%' ) ");
            p << literalLikePrefix(f.lastName);
        }
    }
    if (!f.hospNum.isEmpty()) {
        sql += QStringLiteral("  and tboutpatient.HospNum = ? ");
        p << f.hospNum;
    }
    if (!f.admissionNumber.isEmpty()) {
        sql += QStringLiteral(" and tbOutPatient.IDNum = ?   ");
        p << f.admissionNumber;
    }
    if (!f.zipCode.isEmpty()) {
        // Patients without a zip code (null or blank) are listed under every locale.
        sql += QStringLiteral("  and (isnull(tbMaster.ZipCode,'') = '' OR tbMaster.ZipCode = ? ) ");
        p << f.zipCode;
    }
    if (!f.serviceId.isEmpty()) {
        // The same identifier is bound five times, once per placeholder, because positional values
        // cannot be reused.
        sql += QStringLiteral(" and (ServiceID1 = ? or ServiceID2 = ? or ServiceID3 = ? or ServiceID4 = ? or ServiceID5 = ?) ");
        for (int i = 0; i < 5; ++i)
            p << f.serviceId;
    }
    sql += QStringLiteral(" order by admdate desc ");
    st.sql = sql;
    return st;
}

db::Recordset runListStatement(db::Connection &connection, const ListStatement &statement)
{
    if (statement.isProcedure)
        return connection.callProcedure(statement.sql, statement.params);
    return connection.openRecordset(statement.sql, statement.params);
}

// The widths are in twips, and the vital-signs column has width 0, so it takes no room. The order
// must follow the Column enum, and only the second, fourth and seventh captions differ from
// initialColumns.
const QList<ColumnSpec> &loadedColumns()
{
    static const QList<ColumnSpec> columns = {
        {QStringLiteral("HOSPITAL #"), 1800},        {QStringLiteral("OUTPATIENT #"), 1800},
        {QStringLiteral("PATIENT NAME"), 3500},      {QStringLiteral("CONSULTATION DATE"), 2300},
        {QStringLiteral("EXPIRATION"), 1300},        {QStringLiteral("BILLING DATE"), 1800},
        {QStringLiteral("FILE NUM"), 1000},          {QStringLiteral("SERVICE"), 1800},
        {QStringLiteral("COMPLETEVITALSIGNS"), 0},   {QStringLiteral("REGISTERED BY"), 3500},
    };
    return columns;
}

const QList<ColumnSpec> &initialColumns()
{
    static const QList<ColumnSpec> columns = {
        {QStringLiteral("HOSPITAL #"), 1800},        {QStringLiteral("ADMISSION #"), 1800},
        {QStringLiteral("PATIENT NAME"), 3500},      {QStringLiteral("ADMISSION DATE"), 2300},
        {QStringLiteral("EXPIRATION"), 1300},        {QStringLiteral("BILLING DATE"), 1800},
        {QStringLiteral("FILE NUMBER"), 1000},       {QStringLiteral("SERVICE"), 1800},
        {QStringLiteral("COMPLETEVITALSIGNS"), 0},   {QStringLiteral("REGISTERED BY"), 3500},
    };
    return columns;
}

QList<QStringList> listRows(const db::Recordset &records)
{
    static const char *const names[ColumnCount] = {
        "Hospital #", "Admission #", "Patient Name", "Admission Date", "ExpirationDate",
        "BillingDate", "FileNum", "Service", "CompleteVitalSigns", "Registered By"};
    // The columns are found by name, not by position. A name missing from the record set (negative
    // index) leaves that cell empty in every row, so the revoked procedure has to return these
    // same names.
    int index[ColumnCount];
    for (int c = 0; c < ColumnCount; ++c)
        index[c] = records.columnIndex(QString::fromLatin1(names[c]));

    QList<QStringList> rows;
    rows.reserve(records.recordCount());
    // A copy is walked because the parameter is const and moving the cursor needs a non-const
    // record set.
    db::Recordset rs = records;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList row;
        row.reserve(ColumnCount);
        for (int c = 0; c < ColumnCount; ++c)
            row << (index[c] < 0 ? QString() : cellText(rs.field(index[c])));
        rows << row;
    }
    return rows;
}

QColor rowColor(const QString &completeVitalSigns)
{
    // Only the exact text "0" counts as incomplete; an empty cell (null) or any other value stays
    // black.
    return completeVitalSigns == QLatin1String("0") ? incompleteColor() : QColor(Qt::black);
}

bool coloursRows(bool isAllowCodeIncVitalSigns, bool discharged, bool revoked)
{
    // For example, with the switch on, discharged alone still colours, while discharged together
    // with revoked never does.
    return isAllowCodeIncVitalSigns && !(discharged && revoked);
}

QList<QColor> rowColors(const QList<QStringList> &rows)
{
    QList<QColor> colors;
    colors.reserve(rows.size());
    for (const QStringList &row : rows)
        colors << rowColor(row.value(ColCompleteVitalSigns));
    return colors;
}

int sortColumnFor(int clickedColumn)
{
    // A click on the admission-number column sorts by the consultation date; every other column
    // sorts by itself.
    return clickedColumn == ColAdmissionNumber ? ColAdmDate : clickedColumn;
}

bool isDateColumn(int column)
{
    return column == ColAdmDate || column == ColExpiration || column == ColBillingDate;
}

QDateTime listDateValue(const QString &cell)
{
    // simplified() collapses inner runs of blanks, so a padded time such as " 9:05AM" reads the
    // same as an unpadded one. The first ten characters are the date and the rest is the time.
    const QString t = cell.simplified();
    if (t.isEmpty())
        return {};
    const QDate day = QDate::fromString(t.left(10), QStringLiteral("MM/dd/yyyy"));
    if (!day.isValid())
        return {};
    QString rest = t.mid(10).trimmed().toUpper();
    if (rest.isEmpty())
        return QDateTime(day, QTime(0, 0));
    // "12:59AM", "9:00 PM", "10:30:15 AM"
    const bool pm = rest.endsWith(QLatin1String("PM"));
    const bool am = rest.endsWith(QLatin1String("AM"));
    if (pm || am)
        rest = rest.left(rest.size() - 2).trimmed();
    // "H:mm" is tried first, then "H:mm:ss". A time that reads as neither keeps the day at
    // midnight instead of making the whole cell invalid.
    QTime time = QTime::fromString(rest, QStringLiteral("H:mm"));
    if (!time.isValid())
        time = QTime::fromString(rest, QStringLiteral("H:mm:ss"));
    if (!time.isValid())
        return QDateTime(day, QTime(0, 0));
    // This is the 12-hour conversion: 12AM becomes 0, 12PM becomes 0 + 12 = 12, and 9PM becomes
    // 21. Without AM or PM the hour stays as read, as in "14:30".
    int hour = time.hour();
    if ((am || pm) && hour == 12)
        hour = 0;
    if (pm)
        hour += 12;
    return QDateTime(day, QTime(hour, time.minute(), time.second()));
}

int compareCells(int column, const QString &a, const QString &b)
{
    if (isDateColumn(column)) {
        const QDateTime x = listDateValue(a), y = listDateValue(b);
        // A readable date sorts after an empty or unreadable one, so an ascending sort puts blank
        // dates first.
        if (x.isValid() != y.isValid())
            return x.isValid() ? 1 : -1;
        if (x.isValid() && x != y)
            return x < y ? -1 : 1;
        // Only two equal readable dates return 0 here; two unreadable cells fall through to the
        // text comparisons below.
        if (x.isValid())
            return 0;
    }
    // Leading zeros are stripped but one digit is kept, then the shorter number is the smaller one
    // and equal lengths compare by characters: "007" against "12" becomes "7" against "12", giving
    // -1. No integer conversion is done, so very long numbers cannot overflow.
    if (isNumericEntry(a) && isNumericEntry(b)) {
        const QString x = a.trimmed(), y = b.trimmed();
        QString xs = x, ys = y;
        while (xs.size() > 1 && xs.startsWith(QLatin1Char('0')))
            xs.remove(0, 1);
        while (ys.size() > 1 && ys.startsWith(QLatin1Char('0')))
            ys.remove(0, 1);
        if (xs.size() != ys.size())
            return xs.size() < ys.size() ? -1 : 1;
        return QString::compare(xs, ys);
    }
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// The zip code is the text inside the last opening bracket of the entry: "ADDRESS (1000)" gives
// "1000". An entry that does not end in ')' gives an empty code, which means no zip filter.
QString zipOfLocale(const QString &entry)
{
    const QString t = entry.trimmed();
    if (t.compare(QLatin1String("(All)"), Qt::CaseInsensitive) == 0 || !t.endsWith(QLatin1Char(')')))
        return QString();
    const qsizetype open = t.lastIndexOf(QLatin1Char('('));
    if (open < 0)
        return QString();
    return t.mid(open + 1, t.size() - open - 2).trimmed();
}

} // namespace outpatients
