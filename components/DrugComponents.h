#pragma once

// The drug master (DrugCatalog.clsDrugItem) and the drug pick lists by brand or by generic name
// (DrugPicker.clsBrandList, DrugPicker.clsGenericList) as built, and the statements behind them
// that the request windows read as well: an item by its code, the items whose name, generic
// name or code begins with a text, an active generic, each with the stock at a location. Every
// value is bound.

#include "components/Components.h"
#include "db/Money.h"

#include <QList>
#include <QString>

#include <optional>

namespace components {

struct DrugRow {
    QString code, name, genericName;
    bool inactive = false;
    db::Money priceIn, priceOut;
    db::Money onHand;            // at the location asked for; 0 without a stock row
};

struct GenericRow {
    QString code, name, classification;
};

// The item of that code (of the department `revenueId`, "PH" or "CS"; any when empty), active or
// not, with its stock at `location`. Throws db::DbError.
std::optional<DrugRow> findDrug(db::Connection &connection, const QString &code, const QString &location,
                                const QString &revenueId = {});
// The active items of the department whose name, generic name or code begins with `text`, by
// name, at most `limit`. Throws db::DbError.
QList<DrugRow> searchDrugs(db::Connection &connection, const QString &text, const QString &location,
                           const QString &revenueId, int limit = 200);
// An active generic of that code with its classification's name. Throws db::DbError.
std::optional<GenericRow> findGeneric(db::Connection &connection, const QString &code);
// The active generics whose name or code begins with `text`, by name. Throws db::DbError.
QList<GenericRow> searchGenerics(db::Connection &connection, const QString &text, int limit = 200);

class BuiltinDrug : public Drug {
public:
    explicit BuiltinDrug(std::function<db::Connection &()> connection) : connection_(std::move(connection)) {}
    // The item of `code` with its stock at `locationId`; true when found (active or not).
    bool SearchDrug(const QString &locationId, const QString &code) override;
    QString DrugCode() const override { return row_.code; }
    QString DrugName() const override { return row_.name; }
    // True when the item is inactive.
    bool Status() const { return row_.inactive; }
    // SellingPriceIn, SellingPriceOut, StockOnHand.
    Record Invent() const override;
    // The generic of that code: GenericName and ClassificationName; an empty record when none.
    Record searchGeneric(const QString &code);
    // Inventory..sp_Inv_AppendStockCard with the arguments as given.
    void AppendStockCard(const QVariantList &arguments) override;

private:
    std::function<db::Connection &()> connection_;
    DrugRow row_;
};

class BuiltinDrugItem : public DrugItem {
public:
    // Reads on `connection`, or without one on the station's shared connection.
    explicit BuiltinDrugItem(db::Connection *connection = nullptr);
    components::Drug &Drug() override { return drug_; }

private:
    db::Connection *connection_;
    BuiltinDrug drug_;
};

// Chooses a row of a drug list; -1 when cancelled. The default shows the pick list window.
using DrugChooser = std::function<int(const QList<Record> &rows, const QStringList &columns,
                                      const QStringList &headings, const QString &filter)>;

class BuiltinDrugPickList : public DrugPickList {
public:
    explicit BuiltinDrugPickList(db::Connection *connection = nullptr) : connection_(connection) {}
    // The brand list: the items of the location's department ("21" supplies, otherwise
    // medicines) beginning with `filter`, with price and stock; the generic list: the generics.
    // Returns the chosen code, "" when none was chosen.
    QString ShowList(const QString &locationId, bool flag, const QString &filter) override;
    void setChooser(DrugChooser chooser) { chooser_ = std::move(chooser); }

private:
    db::Connection &connection();
    db::Connection *connection_;
    DrugChooser chooser_;
};

} // namespace components
