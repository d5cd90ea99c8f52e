#pragma once

// "<NAME> DEPARTMENT": the exams of a department without a pick list of its own, as a check-box
// list. Ticking a line asks the clinical window to order it (checks, details dialog, amount);
// unticking takes its order out. Each line carries its exam, so the exam ordered is always the
// one whose text was ticked.

#include "clinical/ClinicalVisit.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace clinical {

class frmOtherDepartment : public QDialog {
    Q_OBJECT
public:
    frmOtherDepartment(const QString &departmentName, const QList<CatalogueEntry> &exams,
                       std::function<bool(const CatalogueEntry &)> pick, std::function<void(const CatalogueEntry &)> unpick,
                       QWidget *parent = nullptr);

    QListWidget *list() const { return listOtherRev; }
    // Ticks the lines whose code is ordered.
    void showOrdered(const QStringList &codes);
    // A tick or untick of line `row` as a click makes it.
    void toggle(int row);

private:
    void onChanged(QListWidgetItem *item);

    std::function<bool(const CatalogueEntry &)> pick_;
    std::function<void(const CatalogueEntry &)> unpick_;
    QListWidget *listOtherRev;
    QPushButton *cmdExit;
    bool filling_ = false;
};

} // namespace clinical
