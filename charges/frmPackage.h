#pragma once

// "LIST OF PACKAGES" (frmOPDPackage): the out-patient packages and the items of the one chosen.
// A click on an item flips it between selected and unused; "Accept " checks the choice (and the
// stock of the used items when the hospital needs stock) and closes. The caller posts the used
// items into its own grid and records the unused ones: nothing about the package is kept by the
// caller unless it was accepted.

#include "charges/Packages.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace db { class Connection; }

namespace charges {

class frmOPDPackage : public QDialog {
    Q_OBJECT
public:
    // `chargesType`: "Post Charges" (the charge grid) or "Assessment".
    frmOPDPackage(db::Connection &connection, const QString &chargesType, QWidget *parent = nullptr);

    QString chargesType() const { return chargesType_; }
    const QList<AdmPackage> &packages() const { return packages_; }
    const QList<PackageItem> &items() const { return items_; }
    // A click on a package row: marks it and loads its items.
    void choosePackage(int row);
    // A click on an item row: selected ↔ unused.
    void toggleItem(int row);
    // "Accept ": true when the choice was accepted (the window closes).
    bool acceptItems();
    const PackageChoice &choice() const { return choice_; }
    // Tests answer the specimen dialog of the laboratory items.
    void setSpecimenChooser(std::function<QString(const QString &examId)> choose) { specimenChooser_ = std::move(choose); }

    QTableWidget *mshflexPackage = nullptr;
    QTableWidget *mshflexPackageItems = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblGross = nullptr;
    QPushButton *cmdAccept = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void showItems();

    db::Connection &connection_;
    QString chargesType_;
    QList<AdmPackage> packages_;
    QList<PackageItem> items_;
    int chosen_ = -1;
    PackageChoice choice_;
    std::function<QString(const QString &)> specimenChooser_;
};

} // namespace charges
