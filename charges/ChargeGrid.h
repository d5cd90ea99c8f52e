#pragma once

// The lines of the charge window and their prices: what the grid shows, without the grid. Each
// edit changes a line's inputs; each pricing pass reads the pricing context once (settings,
// holiday, server time) and computes every line from its inputs, so no edit sequence can add a
// mark-up or a discount twice.

#include "charges/Pricing.h"

#include <QList>

#include <functional>

namespace charges {

class ChargeGrid {
public:
    using ContextSource = std::function<PricingContext()>;

    explicit ChargeGrid(ContextSource source) : source_(std::move(source)) {}

    int rowCount() const { return int(lines_.size()); }
    const ChargeLine &line(int row) const { return lines_.at(row); }
    const PricedLine &priced(int row) const { return priced_.at(row); }
    const QList<ChargeLine> &lines() const { return lines_; }
    const PricingContext &context() const { return context_; }
    const Discount &discount() const { return discount_; }
    GridTotals totals() const { return totals_; }

    // The row that already charges this item under this department, or -1 (`except` excluded).
    int findItem(const QString &revenueId, const QString &itemId, int except = -1) const;

    // A looked-up item into `row` (appended when row == rowCount()); its quantity and typed
    // figures start over unless it is the same item. Then a pricing pass.
    void setItem(int row, const ChargeLine &line);
    // Inputs of a line, each followed by a pricing pass. A quantity must be above zero.
    void setQuantity(int row, db::Money quantity);
    void setTypedUnitPrice(int row, std::optional<db::Money> price);
    void setTypedAmount(int row, std::optional<db::Money> amount);
    void removeRow(int row);
    void clear();
    // Lines posted together (a package's items): the first fills the only row when it is blank,
    // the rest are appended; one pricing pass at the end.
    void appendLines(const QList<ChargeLine> &lines);
    // The discount frame's "&Save" (or unticking "Discount").
    void setDiscount(const Discount &discount);

    // Reads the context once and prices every line.
    void reprice();

private:
    void recompute();

    ContextSource source_;
    PricingContext context_;
    Discount discount_;
    QList<ChargeLine> lines_;
    QList<PricedLine> priced_;
    GridTotals totals_;
};

} // namespace charges
