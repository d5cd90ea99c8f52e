/*
 * Keeps the lines of the code-entry grid and the profile rows they brought, and refers to the
 * clinical window's orders and profile list by reference. enterCode finds the typed exam, checks
 * it against the other lines and the pick rules, prices it and fills the line. setDetails fills
 * its request details, and accept moves every filled line and profile row into the clinical
 * window's lists and resets the grid to one empty line.
 */
#include "clinical/ExamEntry.h"

#include "components/LookupComponent.h"
#include "db/Connection.h"
#include "db/Money.h"
#include "db/Recordset.h"

#include <QHash>

namespace clinical {

namespace {

// catalogueEntry builds the shown line; description, section and code are then set to the record's
// own text. Only the laboratory carries a section.
CatalogueEntry entryOf(const components::Record &r, const QString &department)
{
    const QString code = r.text(QStringLiteral("ResultCode"));
    const QString description = r.text(QStringLiteral("Description"));
    const QString section = department == QLatin1String("LB") ? r.text(QStringLiteral("LabSectionID")) : QString();
    CatalogueEntry e = catalogueEntry(description, department, section, code);
    e.description = description;
    e.section = section;
    e.code = code;
    return e;
}

// The orders of every filled line but `except`, so a profile can be checked against this grid
// alone.
QList<RequestOrder> ordersOf(const QList<ExamLine> &lines, int except)
{
    QList<RequestOrder> out;
    for (int i = 0; i < lines.size(); ++i)
        if (i != except && !lines.at(i).isEmpty())
            out.append(makeOrder(lines.at(i).exam, lines.at(i).details, lines.at(i).amount));
    return out;
}

} // namespace

std::optional<Message> examSearchRefusal(db::Connection &connection, const QString &idNum, const QString &department)
{
    // Only these three departments have a cash-basis flag; any other department is never refused.
    // The column name goes into the statement text, but it only ever comes from this table.
    static const QHash<QString, QString> flags{{QStringLiteral("LB"), QStringLiteral("OkeyLab")},
                                               {QStringLiteral("XR"), QStringLiteral("OkeyXray")},
                                               {QStringLiteral("US"), QStringLiteral("OkeyUltra")}};
    const QString flag = flags.value(department);
    if (flag.isEmpty())
        return std::nullopt;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT %1 FROM Patient_Data..tbOutPatient WHERE IDNum = ?").arg(flag), {idNum.trimmed()});
    // No row, a null flag or a true flag all let the search open; only a flag that is set and
    // false refuses.
    if (rs.eof() || rs.field(0).isNull() || rs.field(0).toBool())
        return std::nullopt;
    return Message{cashBasisWarning(department), QStringLiteral("Message"), core::MsgIcon::Warning};
}

QString examEntryCaption(const QString &department)
{
    if (department == QLatin1String("XR"))
        return QStringLiteral("Xray Request Entry");
    if (department == QLatin1String("US"))
        return QStringLiteral("Ultrasound Request Entry");
    // Any department other than XR and US gets the laboratory caption.
    return QStringLiteral("Laboratory Request Entry");
}

ExamEntryLines::ExamEntryLines(db::Connection &connection, const QString &department, const QString &idNum,
                               ExamPricing pricing, bool allowMultipleRequest, QList<RequestOrder> &orders,
                               QList<ProfileMember> &profileList)
    : connection_(connection), department_(department), idNum_(idNum), pricing_(std::move(pricing)),
      allowMultipleRequest_(allowMultipleRequest), orders_(orders), clinicalProfile_(profileList)
{
    // The veterans' rate is not applied to exams requested by code.
    pricing_.veteran = false;
    // The grid always starts with one empty line.
    lines_.append(ExamLine());
}

void ExamEntryLines::emptyLine(int row)
{
    // A profile's line is keyed by its code, so emptying it also drops the member rows whose
    // profileId is that code.
    const QString code = lines_.at(row).exam.code;
    if (!code.isEmpty())
        profile_.erase(std::remove_if(profile_.begin(), profile_.end(),
                                      [&](const ProfileMember &m) { return m.profileId == code; }),
                       profile_.end());
    lines_[row] = ExamLine();
}

ExamEntryResult ExamEntryLines::enterCode(int row, const QString &typed, const ExamEntryAsk &ask)
{
    ExamEntryResult result;
    // An out-of-range row or blank text returns a result with nothing set and the line unchanged.
    if (row < 0 || row >= lines_.size())
        return result;
    const QString text = typed.trimmed().toUpper();
    if (text.isEmpty())
        return result;

    // 1. The department's listing: the code itself, else the pick list of what was typed.
    const int listing = components::examListingOf(department_);
    // The first search is taken at once when it finds a row; otherwise the second search's rows go
    // to the user to choose from.
    QList<components::Record> rows = components::searchExamListing(connection_, listing, text, QString(), true);
    CatalogueEntry exam;
    if (!rows.isEmpty()) {
        exam = entryOf(rows.first(), department_);
    } else {
        rows = components::searchExamListing(connection_, listing, text, QString(), false);
        QList<CatalogueEntry> entries;
        for (const components::Record &r : rows)
            entries.append(entryOf(r, department_));
        // With no choose callback or no rows the index is -1, and the line stays as it was.
        const int index = entries.isEmpty() || !ask.choose ? -1 : ask.choose(entries, text);
        if (index < 0 || index >= entries.size())
            return result;
        exam = entries.at(index);
    }
    // Retyping the line's own code accepts it without checking or pricing it again.
    if (lines_.at(row).exam.code == exam.code) {
        result.accepted = true;       // the same exam again on its own line
        return result;
    }

    // Every refusal empties the line, together with its profile rows, before it returns.
    auto refuse = [&](const Message &m) {
        emptyLine(row);
        result.refusal = m;
        return result;
    };
    // 3. Not on another line of this grid.
    for (int i = 0; i < lines_.size(); ++i)
        if (i != row && lines_.at(i).exam.code == exam.code)
            return refuse({QStringLiteral("Can't Request the Same Examination!"), QStringLiteral("Message"),
                           core::MsgIcon::Warning});

    // 4.-6. The checks of a pick against the clinical window's orders and both profile lists.
    const PickFacts facts = readPickFacts(connection_, idNum_, exam, allowMultipleRequest_);
    // The pick checks see this grid's profile rows as well as the clinical window's.
    QList<ProfileMember> profiles = profile_ + clinicalProfile_;
    const PickDecision d = decidePick(exam, facts, orders_, profiles);
    if (d.refusal)
        return refuse(*d.refusal);
    // A question answered No, or one that has no ask callback, empties the line without a refusal.
    if (d.question && !(ask.ask && ask.ask(*d.question))) {
        emptyLine(row);
        return result;
    }

    // The facts and the price are read before the line is emptied, so a database error leaves the
    // line as it was.
    const QString amount = examAmount(connection_, pricing_, department_, exam.code);
    emptyLine(row);
    ExamLine &l = lines_[row];
    l.exam = exam;
    l.amount = amount;
    // The default details: stat "N", and specimen, transplant and dialysis "0".
    l.details.stat = QStringLiteral("N");
    l.details.specimen = QStringLiteral("0");
    l.details.transplant = l.details.dialysis = QStringLiteral("0");
    result.accepted = true;

    if (!facts.profile.isEmpty()) {
        // A profile takes its members off this grid first; only when none is here does it take
        // them out of the clinical window's orders. Its own line then has no details.
        PickFacts members;
        members.profile = facts.profile;
        // With only the profile in its facts, the pick is checked against this grid's other lines
        // and no profile rows, which yields the members found on this grid.
        const PickDecision local = decidePick(exam, members, ordersOf(lines_, row), {});
        // The profile's rows are kept in both branches below.
        profile_ += facts.profile;
        if (!local.removeCodes.isEmpty()) {
            result.notices = local.notices;
            for (const QString &code : local.removeCodes) {
                // The loop walks backwards so that removeAt leaves the unvisited indexes in place.
                // `row` drops by one when a line above it goes, so it still marks the profile's
                // own line.
                for (int i = int(lines_.size()) - 1; i >= 0; --i) {
                    if (i == row || lines_.at(i).exam.code != code)
                        continue;
                    emptyLine(i);
                    lines_.removeAt(i);
                    if (i < row)
                        --row;
                }
            }
            // This return skips needsDetails and leaves the clinical window's orders alone.
            return result;
        }
        // No member is on this grid, so the members are taken out of the clinical window's orders
        // and reported in removedOrders.
        result.notices = d.notices;
        for (const QString &code : d.removeCodes)
            removeOrder(orders_, clinicalProfile_, code);
        result.removedOrders = d.removeCodes;
    }
    result.needsDetails = true;
    return result;
}

void ExamEntryLines::setDetails(int row, const RequestDetails &details)
{
    // Out-of-range and empty lines are ignored.
    if (row < 0 || row >= lines_.size() || lines_.at(row).isEmpty())
        return;
    ExamLine &l = lines_[row];
    // The details go through makeOrder, so the line keeps them in the form an order would hold
    // them.
    l.details = makeOrder(l.exam, details, l.amount).details;
    l.hasDetails = true;
}

bool ExamEntryLines::appendLine()
{
    // A new line is refused while the last one is still empty, so the grid never ends in two empty
    // lines.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        return false;
    lines_.append(ExamLine());
    return true;
}

void ExamEntryLines::removeLine(int row, bool keepFirst)
{
    if (row < 0 || row >= lines_.size())
        return;
    emptyLine(row);   // its profile rows go with it
    if (lines_.size() > 1 && !(keepFirst && row == 0))
        lines_.removeAt(row);
}

db::Money ExamEntryLines::total() const
{
    db::Money t;
    for (const ExamLine &l : lines_)
        t += db::Money::fromText(l.amount);
    return t;
}

void ExamEntryLines::accept()
{
    // Filled lines become orders in grid order; empty lines are skipped.
    for (const ExamLine &l : lines_)
        if (!l.isEmpty())
            orders_.append(makeOrder(l.exam, l.details, l.amount));
    clinicalProfile_ += profile_;
    profile_.clear();
    lines_ = {ExamLine()};
}

QString ExamEntryLines::cellText(int row, int column) const
{
    if (row < 0 || row >= lines_.size())
        return {};
    const ExamLine &l = lines_.at(row);
    // Column 0 is the 1-based row number and is the only text an empty line shows.
    if (column == 0)
        return QString::number(row + 1);
    if (l.isEmpty())
        return {};
    const RequestDetails &d = l.details;
    switch (column) {
    case 1: return l.exam.code;
    case 2: return l.exam.description;
    // Column 3 always reads "1".
    case 3: return QStringLiteral("1");
    case 4: return l.amount;
    case 5: return l.exam.section;
    case 6: return d.stat;
    case 7: return d.remarks;
    case 8: return d.specimen;
    case 9: return d.transplant;
    case 10: return d.dialysis;
    // The AM pick-up flag shows as "1" or "0".
    case 11: return d.amPickUp ? QStringLiteral("1") : QStringLiteral("0");
    case 12: return d.procedureReason;
    default: return {};
    }
}

} // namespace clinical
