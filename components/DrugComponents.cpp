/*
 * Reads the drug master and generic tables through bound statements and hands the rows to the drug
 * components and pick lists. findDrug, searchDrugs, findGeneric and searchGenerics each open one
 * recordset on a connection the caller gives. The two drug statements share one column list, whose
 * stock join takes the location as its first bound value. BuiltinDrug keeps the last item found
 * and reads through a connection callback. BuiltinDrugItem and BuiltinDrugPickList use their own
 * connection when given one, and otherwise the logged-in station's connection, looked up at each
 * call.
 */
#include "components/DrugComponents.h"

#include "components/ComponentFactory.h"
#include "components/ComponentSet.h"
#include "components/LookupComponent.h"
#include "db/Connection.h"
#include "db/Recordset.h"

namespace components {

namespace {

// The LIKE prefix of a typed text, its wildcards taken literally.
QString likePrefix(const QString &typed)
{
    QString out;
    // Each of %, _ and [ is wrapped in brackets so the server matches it as a plain character;
    // everything else passes through. Example: typed " 10%_x " trims to "10%_x" and yields
    // "10[%][_]x%".
    for (const QChar c : typed.trimmed()) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            out += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            out += c;
    }
    // The trailing % makes this a prefix match; an empty or all-blank text gives just "%", which
    // matches every row.
    return out + QLatin1Char('%');
}

// The item's columns and its stock at a location (the first bound value).
const QString kDrugColumns = QStringLiteral(
    "m.ItemID, m.ItemName, isnull(m.GenericName, '') AS GenericName, isnull(m.Status, 'A') AS Status, "
    "isnull(m.SellingPriceIn, 0) AS SellingPriceIn, isnull(m.SellingPriceOut, 0) AS SellingPriceOut, "
    "isnull(s.OnHand, 0) AS OnHand FROM Inventory..tbInvMaster m "
    "LEFT JOIN Inventory..tbinvent s ON s.ItemID = m.ItemID AND s.LocationID = ?");

DrugRow readDrug(const db::Recordset &rs)
{
    DrugRow i;
    i.code = rs.field(0).toString().trimmed();
    i.name = rs.field(1).toString().trimmed();
    i.genericName = rs.field(2).toString().trimmed();
    // A null Status already reads as 'A' through the isnull in kDrugColumns, so only a non-A code
    // marks the item inactive; case and padding are ignored, e.g. " a " counts as active.
    i.inactive = rs.field(3).toString().trimmed().toUpper() != QLatin1String("A");
    i.priceIn = rs.field(4).toMoney();
    i.priceOut = rs.field(5).toMoney();
    i.onHand = rs.field(6).toMoney();
    return i;
}

db::Connection &sharedConnection(const char *member)
{
    // The installed logon component comes first; the factory's logon is only the fallback.
    auto logon = installed().LogonComponent;
    if (!logon)
        logon = ComponentFactory::instance().logon();
    db::Connection *c = logon ? logon->sqlconnection() : nullptr;
    // Without a logon, or with a logon that has no connection, this throws ComponentError naming
    // the calling member instead of returning a reference.
    if (!c)
        throw ComponentError(91, QStringLiteral("%1 needs the station's connection; nobody is logged in.")
                                     .arg(QString::fromLatin1(member)));
    return *c;
}

} // namespace

std::optional<DrugRow> findDrug(db::Connection &connection, const QString &code, const QString &location,
                                const QString &revenueId)
{
    QString sql = QStringLiteral("SELECT top 1 %1 WHERE m.ItemID = ?").arg(kDrugColumns);
    // Order matters: the location fills the ? in the stock join, which comes before the WHERE
    // placeholders in the text, then the code, then the optional department.
    QVariantList params{location.trimmed(), code.trimmed()};
    // An empty revenueId adds no department filter, so an item of any department matches, and
    // there is no status filter, so inactive items are found too.
    if (!revenueId.isEmpty()) {
        sql += QStringLiteral(" AND m.RevenueID = ?");
        params << revenueId;
    }
    db::Recordset rs = connection.openRecordset(sql, params);
    // With top 1, at most one item comes back; none yields nullopt rather than a default row.
    if (rs.eof())
        return std::nullopt;
    return readDrug(rs);
}

QList<DrugRow> searchDrugs(db::Connection &connection, const QString &text, const QString &location,
                           const QString &revenueId, int limit)
{
    const QString like = likePrefix(text);
    // The limit goes into the text through qMax, so 0 or a negative limit still asks for top 1;
    // the bound values run location, department, then the same escaped prefix three times.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT top %1 %2 WHERE m.RevenueID = ? AND isnull(m.Status, 'A') = 'A' "
                       "AND (m.ItemName LIKE ? OR m.GenericName LIKE ? OR m.ItemID LIKE ?) ORDER BY m.ItemName, m.ItemID")
            .arg(qMax(1, limit))
            .arg(kDrugColumns),
        {location.trimmed(), revenueId, like, like, like});
    QList<DrugRow> out;
    for (; !rs.eof(); rs.moveNext())
        out << readDrug(rs);
    return out;
}

std::optional<GenericRow> findGeneric(db::Connection &connection, const QString &code)
{
    // Only active generics are found (a null status counts as active), so an inactive code yields
    // nullopt just as an unknown one does.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT g.GenericID, g.GenericName, isnull(c.ClassificationName, '') AS ClassificationName "
                       "FROM Inventory..tbInvGeneric g LEFT JOIN Inventory..tbInvClassification c "
                       "ON c.ClassificationID = g.ClassificationID WHERE g.GenericID = ? AND isnull(g.Status, 'A') = 'A'"),
        {code.trimmed()});
    if (rs.eof())
        return std::nullopt;
    return GenericRow{rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed(), rs.field(2).toString().trimmed()};
}

QList<GenericRow> searchGenerics(db::Connection &connection, const QString &text, int limit)
{
    const QString like = likePrefix(text);
    // Uses the same escaping and limit floor as searchDrugs; with no location join, the two LIKE
    // values are the only bound values.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT top %1 g.GenericID, g.GenericName, isnull(c.ClassificationName, '') AS ClassificationName "
                       "FROM Inventory..tbInvGeneric g LEFT JOIN Inventory..tbInvClassification c "
                       "ON c.ClassificationID = g.ClassificationID WHERE isnull(g.Status, 'A') = 'A' "
                       "AND (g.GenericName LIKE ? OR g.GenericID LIKE ?) ORDER BY g.GenericName, g.GenericID")
            .arg(qMax(1, limit)),
        {like, like});
    QList<GenericRow> out;
    for (; !rs.eof(); rs.moveNext())
        out << GenericRow{rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed(), rs.field(2).toString().trimmed()};
    return out;
}

// ---- DrugCatalog.clsDrugItem --------------------------------------------------------------------

bool BuiltinDrug::SearchDrug(const QString &locationId, const QString &code)
{
    const std::optional<DrugRow> row = findDrug(connection_(), code, locationId);
    // A miss resets row_ to a default DrugRow, so DrugCode, DrugName, Status and Invent then read
    // empty or zero values instead of the previous item's.
    row_ = row.value_or(DrugRow());
    return row.has_value();
}

Record BuiltinDrug::Invent() const
{
    Record r;
    r.set(QStringLiteral("SellingPriceIn"), row_.priceIn.toString(2));
    r.set(QStringLiteral("SellingPriceOut"), row_.priceOut.toString(2));
    r.set(QStringLiteral("StockOnHand"), row_.onHand.toString(2));
    return r;
}

Record BuiltinDrug::searchGeneric(const QString &code)
{
    Record r;
    // With no active generic of that code the record stays empty, which callers test in place of
    // an error.
    if (const std::optional<GenericRow> g = findGeneric(connection_(), code)) {
        r.set(QStringLiteral("GenericName"), g->name);
        r.set(QStringLiteral("ClassificationName"), g->classification);
    }
    return r;
}

void BuiltinDrug::AppendStockCard(const QVariantList &arguments)
{
    // The arguments go to the procedure unchanged and in the order given; nothing is checked here.
    connection_().callProcedure(QStringLiteral("Inventory..sp_Inv_AppendStockCard"), arguments);
}

// The lambda captures this and reads connection_ at each call. Without an explicit connection, the
// shared one is looked up whenever the drug reads, so a logon made after construction is used, and
// a missing logon throws only at that read.
BuiltinDrugItem::BuiltinDrugItem(db::Connection *connection)
    : connection_(connection),
      drug_([this]() -> db::Connection & { return connection_ ? *connection_ : sharedConnection("DrugCatalog.clsDrugItem"); })
{
}

// ---- DrugPicker.clsBrandList, DrugPicker.clsGenericList -----------------------------------------

db::Connection &BuiltinDrugPickList::connection()
{
    // This is resolved on every call, so without a given connection the pick list follows the
    // current logon.
    return connection_ ? *connection_ : sharedConnection("DrugPicker.ShowList");
}

QString BuiltinDrugPickList::ShowList(const QString &locationId, bool flag, const QString &filter)
{
    (void)flag;
    QList<Record> rows;
    QStringList columns, headings;
    if (isGeneric()) {
        for (const GenericRow &g : searchGenerics(connection(), filter)) {
            Record r;
            r.set(QStringLiteral("Code"), g.code);
            r.set(QStringLiteral("Name"), g.name);
            r.set(QStringLiteral("Classification"), g.classification);
            rows << r;
        }
        columns = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Classification")};
        headings = {QStringLiteral("Code"), QStringLiteral("Generic Name"), QStringLiteral("Classification")};
    } else {
        // An empty or blank location falls back to "20"; location "21" selects department "CS",
        // and any other location selects "PH".
        const QString location = locationId.trimmed().isEmpty() ? QStringLiteral("20") : locationId.trimmed();
        const QString revenue = location == QLatin1String("21") ? QStringLiteral("CS") : QStringLiteral("PH");
        for (const DrugRow &d : searchDrugs(connection(), filter, location, revenue)) {
            Record r;
            r.set(QStringLiteral("Code"), d.code);
            r.set(QStringLiteral("Name"), d.name);
            r.set(QStringLiteral("Generic"), d.genericName);
            // Department PH shows SellingPriceIn as the price, and CS shows SellingPriceOut.
            r.set(QStringLiteral("Price"), (revenue == QLatin1String("PH") ? d.priceIn : d.priceOut).toString(2));
            r.set(QStringLiteral("OnHand"), d.onHand.toString(2));
            rows << r;
        }
        columns = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Generic"), QStringLiteral("Price"),
                   QStringLiteral("OnHand")};
        headings = {QStringLiteral("Code"), QStringLiteral("Item Description"), QStringLiteral("Generic Name"),
                    QStringLiteral("Price"), QStringLiteral("On Hand")};
    }
    // With no match this returns "" without showing a list or calling the chooser.
    if (rows.isEmpty())
        return {};
    // An installed chooser replaces the window entirely, so a choice can be made without any UI;
    // the window's title differs for the generic and brand lists.
    const int index = chooser_ ? chooser_(rows, columns, headings, filter)
                               : showLookupList(rows, columns, headings, filter,
                                                isGeneric() ? QStringLiteral("Generic Names") : QStringLiteral("Items"));
    // A cancel (-1) or an out-of-range index gives ""; otherwise the chosen row's Code text is
    // returned.
    return index < 0 || index >= rows.size() ? QString() : rows.at(index).text(QStringLiteral("Code"));
}

} // namespace components
