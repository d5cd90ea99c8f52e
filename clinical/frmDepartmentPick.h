#pragma once

// The department pick windows of the "&Send Requests" tab (frmHeart, frmCTfile, frmRTfile,
// frmPTFile, frmLRFile, frmNuclear, frmWCFile, frmAudio): one multi-select list of the
// department's exams, a hidden department box and "&Exit". Selecting an entry asks the clinical
// window to pick it (checks, dialog, amount); deselecting it takes its order out again.

#include "clinical/ClinicalVisit.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace clinical {

class frmDepartmentPick : public QDialog {
    Q_OBJECT
public:
    // `pick` returns true when the exam joined the orders; `unpick` takes an exam's order out.
    frmDepartmentPick(const QString &department, const QList<CatalogueEntry> &entries,
                      std::function<bool(const CatalogueEntry &)> pick, std::function<void(const CatalogueEntry &)> unpick,
                      QWidget *parent = nullptr);

    QString department() const { return department_; }
    QListWidget *list() const { return lstList; }
    // Marks the entries whose code is ordered (the window shows what the orders grid holds).
    void showOrdered(const QStringList &codes);

    // The window's name and caption of a department ("frmHeart", "Heart Station Examinations");
    // empty for a department without a pick window.
    static QString windowName(const QString &department);
    static QString caption(const QString &department);

private:
    void onClicked(QListWidgetItem *item);

    QString department_;
    QList<CatalogueEntry> entries_;
    std::function<bool(const CatalogueEntry &)> pick_;
    std::function<void(const CatalogueEntry &)> unpick_;
    QListWidget *lstList;
    QLineEdit *txtDepartment;
    QPushButton *cmdExit;
    bool filling_ = false;
};

} // namespace clinical
