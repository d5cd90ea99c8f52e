/*
 * Keeps the charge window's lines and their priced results. Each public edit checks its row,
 * changes one input in lines_, and ends in a pricing step. reprice first refreshes context_ from
 * source_ and then calls recompute. Removing a row, clearing and setting the discount call
 * recompute directly, reusing the context already read. recompute hands lines_, context_ and
 * discount_ to priceGrid and replaces priced_ and totals_ whole, so every pass prices from inputs
 * only.
 */
#include "charges/ChargeGrid.h"

namespace charges {

// Only the arguments are trimmed, and case is ignored, so " ph " and "a1" match a stored "PH" and
// "A1". The first matching row wins.
int ChargeGrid::findItem(const QString &revenueId, const QString &itemId, int except) const
{
    for (int i = 0; i < lines_.size(); ++i)
        if (i != except && lines_.at(i).revenueId.compare(revenueId.trimmed(), Qt::CaseInsensitive) == 0
            && lines_.at(i).itemId.compare(itemId.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ChargeGrid::setItem(int row, const ChargeLine &line)
{
    // A row equal to the size appends a line. A row past the end, or a negative row, is ignored.
    if (row < 0 || row > lines_.size())
        return;
    if (row == lines_.size()) {
        lines_.append(line);
    } else {
        ChargeLine &old = lines_[row];
        const bool same = old.revenueId == line.revenueId && old.itemId == line.itemId;
        ChargeLine next = line;
        // Re-entering the same department and item keeps the quantity and typed figures already on
        // the row.
        if (same) {
            next.quantity = old.quantity;
            next.typedUnitPrice = old.typedUnitPrice;
            next.typedAmount = old.typedAmount;
        }
        old = next;
    }
    reprice();
}

void ChargeGrid::appendLines(const QList<ChargeLine> &lines)
{
    if (lines.isEmpty())
        return;
    int from = 0;
    // A grid holding just one blank row has that row filled rather than left above the package.
    if (lines_.size() == 1 && lines_.first().revenueId.trimmed().isEmpty() && lines_.first().itemId.trimmed().isEmpty()) {
        lines_[0] = lines.first();
        from = 1;
    }
    for (int i = from; i < lines.size(); ++i)
        lines_.append(lines.at(i));
    reprice();
}

void ChargeGrid::setQuantity(int row, db::Money quantity)
{
    // Zero or negative quantities are ignored, and the line keeps its previous quantity.
    if (row < 0 || row >= lines_.size() || quantity <= db::Money())
        return;
    lines_[row].quantity = quantity;
    reprice();
}

void ChargeGrid::setTypedUnitPrice(int row, std::optional<db::Money> price)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].typedUnitPrice = price;
    reprice();
}

void ChargeGrid::setTypedAmount(int row, std::optional<db::Money> amount)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].typedAmount = amount;
    reprice();
}

void ChargeGrid::removeRow(int row)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_.removeAt(row);
    // Calls recompute, not reprice, so the context read by the last pricing pass is kept.
    recompute();
}

void ChargeGrid::clear()
{
    lines_.clear();
    discount_ = Discount();
    recompute();
}

void ChargeGrid::setDiscount(const Discount &discount)
{
    discount_ = discount;
    recompute();
}

void ChargeGrid::reprice()
{
    context_ = source_ ? source_() : PricingContext();
    recompute();
}

void ChargeGrid::recompute()
{
    const PricedGrid g = priceGrid(lines_, context_, discount_);
    priced_ = g.lines;
    totals_ = g.totals;
}

} // namespace charges
