#pragma once

// "POST CHARGES": the charge grid of one visit. Lines are looked up by department and item code
// (or picked from the department's list), quantified, priced by the pricing engine, discounted
// and totalled. The window keeps the visit it was opened for.

#include "charges/ChargeGrid.h"
#include "charges/ChargeItems.h"
#include "charges/Packages.h"
#include "components/LookupComponent.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <map>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace db { class Connection; }

namespace charges {

class frmCharge : public QWidget {
    Q_OBJECT
public:
    // Grid columns.
    enum Column { ColDept, ColItem, ColDescription, ColQuantity, ColUnitPrice, ColAmount, ColDiscount, ColSpecimen, ColumnCount };

    frmCharge(db::Connection &connection, const QString &hospNum, const QString &idNum,
              const QString &patientName, const QString &doctorId, QWidget *parent = nullptr);

    const ChargeVisit &visit() const { return visit_; }
    const ChargeGrid &grid() const { return grid_; }

    // Enter in a cell with this text (what the entry box does); false when the entry was refused
    // (a message was shown and the grid is unchanged).
    bool enterCell(int row, int column, const QString &text);
    // The cell the entry box is on.
    int currentRow() const { return row_; }
    int currentColumn() const { return column_; }
    void moveTo(int row, int column);

    // "&Delete" on a row (asks first); F3 runs it on the current row.
    void deleteRow(int row);
    // The discount frame: type code, rate, "&Save".
    bool applyDiscount(const QString &type, const QString &rate);
    void clearDiscount();
    // "&List of Charges Entered".
    void listCharges();
    // "&Save / Print": saves the grid as one slip, prints it and closes; false when the save was
    // refused or failed (the grid is kept as it was, so the clerk can save again).
    bool saveAndPrint();
    // "Cancel Charges" (or a double-click) on a row of the list of charges entered.
    bool cancelListRow(int row);
    // "Re-print ChargeSlip" of the slip of a list row.
    void reprintListRow(int row);
    // The slip of the last save ("" before one).
    QString lastSlip() const { return lastSlip_; }
    // Tests answer the card window and print without the viewer.
    void setCardChooser(std::function<QString()> choose) { cardChooser_ = std::move(choose); }
    void setSlipPrinter(std::function<void(const QString &refNum, bool reprint, const QString &discountFlag)> print)
    {
        slipPrinter_ = std::move(print);
    }
    QString totalText() const;
    // The stock components of the package lines, in line order (what the save issues from stock).
    QList<PackageComponent> packageComponents() const;
    // "&View Packages": the package window; an accepted package is posted.
    void viewPackages();
    // Posts an accepted package's used items into the grid and keeps its unused ones for the save.
    // A refused choice changes nothing. Returns the lines posted.
    int postPackage(const PackageChoice &choice);
    // The unused items of the packages posted since the last save.
    const QList<PackageComponent> &unusedPackageItems() const { return unusedPackageItems_; }
    // The requesting doctor: a doctor's code fills the name; "0" lets the name be typed.
    bool lookUpDoctor(const QString &code, bool tell);
    QString requestingDoctor() const;

    // Tests pick from the lists and the department search without a window.
    void setChooser(components::LookupChooser chooser) { chooser_ = std::move(chooser); }
    void setDepartmentSearch(std::function<QString()> search) { departmentSearch_ = std::move(search); }
    void setSpecimenChooser(std::function<QString(const QString &itemId)> choose) { specimenChooser_ = std::move(choose); }

    QTableWidget *entryGrid() const { return mshflexEntry; }
    QTableWidget *listGrid() const { return mshflexList; }
    QLineEdit *entryBox() const { return txtEntry; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void load();
    void refreshGrid();
    void placeEntryBox();
    void showHint();
    int lastEntryColumn(int row) const;
    void nextCell(int row, int column);
    bool enterDepartment(int row, const QString &text);
    bool enterItem(int row, const QString &text);
    bool enterQuantity(int row, const QString &text);
    bool enterUnitPrice(int row, const QString &text);
    bool enterAmount(int row, const QString &text);
    QString departmentOf(int row) const;
    void pickDiscountType();
    void refuse(const QString &text, const QString &title = QString());

    db::Connection &connection_;
    ChargeVisit visit_;
    QString doctorId_;
    ChargeGrid grid_;
    std::map<int, Department> pendingDept_;
    QList<PackageComponent> unusedPackageItems_;
    QHash<QString, QList<PackageComponent>> packages_;   // by "RevenueID/ItemID" of the package line   // a department typed on a row before its item
    int row_ = 0;
    int column_ = ColDept;
    bool showDiscount_ = true;
    components::LookupChooser chooser_;
    std::function<QString()> departmentSearch_;
    std::function<QString(const QString &)> specimenChooser_;
    std::function<QString()> cardChooser_;
    std::function<void(const QString &, bool, const QString &)> slipPrinter_;
    QString lastSlip_;
    QLineEdit *txtRemarks = nullptr;

    QLabel *lblPatient;
    QLabel *lblRateClass;
    QLabel *lblDeptCode;
    QLabel *lblTotalCharge;
    QLabel *lblMessage;
    QLineEdit *txtDoctorID;
    QLineEdit *txtDoctor;
    QTableWidget *grdRevenue;
    QTableWidget *mshflexEntry;
    QTableWidget *mshflexList;
    QLineEdit *txtEntry;
    QCheckBox *chkDiscount;
    QFrame *fraDiscount;
    QLineEdit *txtDiscType;
    QLineEdit *txtDiscTypeDesc;
    QLineEdit *txtDiscountRate;
    QPushButton *cmdDiscount;
};

// Opens the window for the visit (one at a time: an open window is brought forward, or replaced
// when it belongs to another visit).
frmCharge *showChargeWindow(db::Connection &connection, const QString &hospNum, const QString &idNum,
                            const QString &patientName, const QString &doctorId, QWidget *parent);
// True while a charge window is open (the out-patient list refuses a new registration then).
bool chargeWindowOpen();

} // namespace charges
