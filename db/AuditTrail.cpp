/*
 * Keeps a tamper-evident audit trail in which each row carries the SHA-256 of its own content plus
 * the previous row's hash. writeAudit trims and cuts the entry's fields and builds the changes
 * JSON with auditChanges. Then, in one transaction, it advances the chain head, reads the new
 * sequence number, the previous hash and the server time, hashes the row, inserts it and stores
 * its hash back in the head. verifyAuditTrail reads the head, walks the rows in AuditID order a
 * page at a time and checks numbering, links and hashes. It finally compares the last row with the
 * head. Both paths hash through auditRowHash, so they must see the same field texts.
 */
#include "db/AuditTrail.h"

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace db {

namespace {

// Seconds only, with no fraction: both the change values and the hashed date use it, matching the
// whole-second time writeAudit stores.
const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The text of a value as the trail keeps it; a null stays null.
QJsonValue jsonValue(const QVariant &v)
{
    // An invalid QVariant (what before.value() gives for an absent name) and a null both become
    // JSON null, so a field missing on one side and null on the other counts as unchanged.
    if (!v.isValid() || v.isNull())
        return QJsonValue(QJsonValue::Null);
    // Date-times are compared as text, so two times that differ only in milliseconds count as
    // equal.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(DateFormat);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Booleans become "1"/"0" text, so true before and an integer 1 after compare equal and are
    // not recorded.
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Every other value is compared as its text: an integer 5 and the string "5" are the same
    // value here.
    return v.toString();
}

// Cuts to `size` characters; shorter text is returned whole.
QString fit(const QString &text, int size) { return text.left(size); }

// Every audit failure is reported as RowNotFound with the source "Audit trail".
[[noreturn]] void fail(const QString &description)
{
    throw DbError({errors::RowNotFound, description, QStringLiteral("Audit trail"), QString()});
}

// Each field is written as its UTF-8 byte length, a colon, the bytes and a newline, so field
// boundaries cannot shift. "ab","c" gives "2:ab\n1:c\n" while "a","bc" gives "1:a\n2:bc\n".
void addField(QByteArray &out, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    out += QByteArray::number(bytes.size());
    out += ':';
    out += bytes;
    out += '\n';
}

// Reads the current record by column name into the same fields auditRowHash uses.
AuditRow rowOf(const Recordset &rs)
{
    AuditRow row;
    row.id = rs.field(QStringLiteral("AuditID")).toInt();
    row.date = rs.field(QStringLiteral("AuditDate")).toDateTime();
    row.userId = rs.field(QStringLiteral("UserID")).toString();
    row.workstation = rs.field(QStringLiteral("Workstation")).toString();
    row.action = rs.field(QStringLiteral("Action")).toString();
    row.table = rs.field(QStringLiteral("TableName")).toString();
    row.key = rs.field(QStringLiteral("RecordKey")).toString();
    row.hospNum = rs.field(QStringLiteral("HospNum")).toString();
    row.idNum = rs.field(QStringLiteral("IDNum")).toString();
    row.changes = rs.field(QStringLiteral("Changes")).toString();
    row.prevHash = rs.field(QStringLiteral("PrevHash")).toString();
    row.rowHash = rs.field(QStringLiteral("RowHash")).toString();
    return row;
}

// Empty text is stored as SQL NULL, although the row's hash was computed over the empty text.
QVariant orNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

// Takes the union of both maps' names and keeps only those whose JSON values differ. For before
// {Age:5} and after {Age:6} it gives {"Age":["5","6"]}. QJsonObject keeps its keys sorted,
// whatever order the set yields.
QString auditChanges(const QVariantMap &before, const QVariantMap &after)
{
    QSet<QString> names;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        names.insert(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        names.insert(it.key());
    QJsonObject changes;
    for (const QString &name : names) {
        const QJsonValue was = jsonValue(before.value(name));
        const QJsonValue now = jsonValue(after.value(name));
        if (was != now)
            changes.insert(name, QJsonArray{was, now});
    }
    // No differences give empty text, which the insert then stores as NULL.
    if (changes.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(changes).toJson(QJsonDocument::Compact));
}

// Hashes the id, the date in DateFormat, then nine text fields in a fixed order ending with
// prevHash. rowHash itself is left out, so a stored row can be rehashed and compared. The result
// is 64 lower-case hex characters.
QString auditRowHash(const AuditRow &row)
{
    QByteArray content;
    addField(content, QString::number(row.id));
    addField(content, row.date.toString(DateFormat));
    for (const QString *field : {&row.userId, &row.workstation, &row.action, &row.table, &row.key, &row.hospNum,
                                 &row.idNum, &row.changes, &row.prevHash})
        addField(content, *field);
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

AuditRow writeAudit(Connection &connection, const AuditEntry &entry)
{
    AuditRow row;
    // Each field is trimmed first and then cut to its fixed length, so the hash covers exactly the
    // text that is inserted.
    row.userId = fit(entry.userId.trimmed(), 50);
    row.workstation = fit(entry.workstation.trimmed(), 100);
    row.action = fit(entry.action.trimmed(), 60);
    row.table = fit(entry.table.trimmed(), 128);
    row.key = fit(entry.key.trimmed(), 200);
    row.hospNum = fit(entry.hospNum.trimmed(), 15);
    row.idNum = fit(entry.idNum.trimmed(), 15);
    row.changes = auditChanges(entry.before, entry.after);

    Transaction transaction(connection);
    // The head is moved first: its row stays locked to this transaction until it ends, so two
    // stations never take the same place or the same previous hash.
    if (connection.execute(QStringLiteral("UPDATE Patient_Data..tbAuditChain SET LastSeq = LastSeq + 1 WHERE ChainID = 1")) != 1)
        fail(QStringLiteral("The audit trail's chain head (Patient_Data..tbAuditChain, ChainID 1) is missing"));
    // Read after the update inside the same transaction, so LastSeq is already this row's number.
    // If the head held 41, this row gets 42 and links to row 41's hash. GETDATE() gives every
    // station one clock.
    const Recordset head = connection.openRecordset(
        QStringLiteral("SELECT LastSeq, LastHash, GETDATE() AS ServerTime FROM Patient_Data..tbAuditChain WHERE ChainID = 1"));
    if (head.isEmpty())
        fail(QStringLiteral("The audit trail's chain head (Patient_Data..tbAuditChain, ChainID 1) is missing"));
    row.id = head.field(0).toInt();
    row.prevHash = head.field(1).toString();
    QDateTime now = head.field(2).toDateTime();
    // Whole seconds: every server keeps them exactly, so the hash reads back the same.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    row.date = now;
    // Hashed only once id, date and prevHash are set; the hash never covers rowHash.
    row.rowHash = auditRowHash(row);
    connection.execute(
        QStringLiteral("INSERT INTO Patient_Data..tbAuditTrail (AuditID, AuditDate, UserID, Workstation, Action, TableName, "
                       "RecordKey, HospNum, IDNum, Changes, PrevHash, RowHash) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
        {row.id, row.date, row.userId, row.workstation, row.action, row.table, row.key, orNull(row.hospNum),
         orNull(row.idNum), orNull(row.changes), row.prevHash, row.rowHash});
    // The head now names this row's hash, so the next writer links to it and verification can
    // compare the head with the last row.
    connection.execute(QStringLiteral("UPDATE Patient_Data..tbAuditChain SET LastHash = ? WHERE ChainID = 1"), {row.rowHash});
    // Commit is reached only after the insert and the head update; a throw at any earlier step
    // skips it.
    transaction.commit();
    return row;
}

AuditVerification verifyAuditTrail(Connection &connection)
{
    AuditVerification result;
    // Marks the result broken and returns a copy of it. `rows` still counts the row that failed.
    auto broken = [&result](qint64 id, const QString &problem) {
        result.ok = false;
        result.brokenId = id;
        result.problem = problem;
        return result;
    };
    const Recordset head =
        connection.openRecordset(QStringLiteral("SELECT LastSeq, LastHash FROM Patient_Data..tbAuditChain WHERE ChainID = 1"));
    if (head.isEmpty())
        return broken(1, QStringLiteral("The chain head (Patient_Data..tbAuditChain, ChainID 1) is missing."));
    const qint64 lastSeq = head.field(0).toInt();
    const QString lastHash = head.field(1).toString();

    // Numbering starts at 1, and the first row must carry an empty prevHash.
    qint64 expected = 1;
    QString previous;
    constexpr int Page = 5000;
    for (;;) {
        // Each page starts at `expected`, which has already moved past every row read, so pages
        // neither overlap nor skip.
        Recordset rs = connection.openRecordset(
            QStringLiteral("SELECT TOP %1 AuditID, AuditDate, UserID, Workstation, Action, TableName, RecordKey, HospNum, "
                           "IDNum, Changes, PrevHash, RowHash FROM Patient_Data..tbAuditTrail WHERE AuditID >= ? "
                           "ORDER BY AuditID").arg(Page),
            {expected});
        if (rs.isEmpty())
            break;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const AuditRow row = rowOf(rs);
            ++result.rows;
            // A gap shows as a higher id than expected: with row 7 deleted, the query returns 8
            // while 7 is expected, and the trail is broken at 7.
            if (row.id != expected)
                return broken(expected, QStringLiteral("Row %1 is missing (the next row is %2).").arg(expected).arg(row.id));
            if (row.prevHash != previous)
                return broken(row.id, QStringLiteral("Row %1 does not follow row %2: the row before it was changed or removed.")
                                          .arg(row.id).arg(row.id - 1));
            // Recomputing the hash catches any field edited after the row was written.
            if (auditRowHash(row) != row.rowHash)
                return broken(row.id, QStringLiteral("Row %1 was changed after it was written.").arg(row.id));
            previous = row.rowHash;
            ++expected;
        }
        // A short page is the last one. With exactly 5000 rows, one more query comes back empty
        // and the loop ends at the emptiness check.
        if (rs.recordCount() < Page)
            break;
    }
    // With no rows, `last` is 0 and `previous` is empty, so the head must hold LastSeq 0 and an
    // empty LastHash.
    const qint64 last = expected - 1;
    if (lastSeq != last || lastHash != previous)
        return broken(std::min(last, lastSeq) + 1,
                      QStringLiteral("The chain ends at row %1 but its head names row %2: rows were removed from its end or "
                                     "the head was altered.").arg(last).arg(lastSeq));
    // The head hash is filled only when the whole chain checked out.
    result.headHash = previous;
    return result;
}

} // namespace db
