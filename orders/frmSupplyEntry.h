#pragma once

// "Pharmacy Request Entry" (frmPHEntry) and "Central Supply Request Entry" (frmCSREntry): the
// medicines or supplies of the visit open in the clinical window, typed into the item grid and
// sent to the nurse log book on "&Save".

#include "orders/SupplyRequest.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace orders {

class ItemEntryGrid;

struct SupplyVisit {
    QString hospNum, idNum, patientName, doctorId;
};

class frmSupplyEntry : public QDialog {
    Q_OBJECT
public:
    frmSupplyEntry(db::Connection &connection, SupplyKind kind, const SupplyVisit &visit, QWidget *parent = nullptr);
    ~frmSupplyEntry() override;

    SupplyLines &lines() { return *lines_; }
    ItemEntryGrid *grid() const { return grid_; }
    // Tests answer the pick lists without a window.
    void setChoosers(SupplyChoosers choosers);

    // Enter in the current cell of the grid.
    void enterCell(int row, int column, const QString &text);
    // F3 on a line: the first line is emptied, any other removed.
    void deleteLineKey(int row);
    // "&Delete": asks, then removes the line (the only line is emptied).
    void deleteLine();
    // "&Save": every complete line in one transaction. True when saved (the window closes).
    bool save();
    // "&Cancel": asks, then closes without saving.
    void cancel();
    bool saved() const { return saved_; }

private:
    void refresh();
    void showStock();
    void showMessage(const Message &m);

    db::Connection &connection_;
    SupplySettings settings_;
    SupplyVisit visit_;
    std::unique_ptr<SupplyCatalog> catalog_;
    std::unique_ptr<SupplyLines> lines_;
    ItemEntryGrid *grid_ = nullptr;
    QLabel *lblTotal_ = nullptr;
    QLabel *lblStock_ = nullptr;
    QPushButton *cmdSave_ = nullptr;
    bool saved_ = false;
};

class frmPHEntry : public frmSupplyEntry {
    Q_OBJECT
public:
    frmPHEntry(db::Connection &connection, const SupplyVisit &visit, QWidget *parent = nullptr)
        : frmSupplyEntry(connection, SupplyKind::Pharmacy, visit, parent) {}
};

class frmCSREntry : public frmSupplyEntry {
    Q_OBJECT
public:
    frmCSREntry(db::Connection &connection, const SupplyVisit &visit, QWidget *parent = nullptr)
        : frmSupplyEntry(connection, SupplyKind::CentralSupply, visit, parent) {}
};

// The pick list of items by name (code, name, generic name, price); the chosen code or "".
QString chooseStockItem(const QList<StockItem> &items, const QString &typed, bool pharmacy, QWidget *parent);
// The dosage pick list; the chosen index or -1.
int chooseDosage(const QList<Dosage> &dosages, const QString &typed, QWidget *parent);

} // namespace orders
