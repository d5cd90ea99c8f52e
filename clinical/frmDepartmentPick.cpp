/*
 * Shows a department's catalogue entries as a modal multi-select list and passes each selection
 * change to the caller's callbacks. Selecting an entry calls pick_, which may refuse, and the
 * selection is then undone; deselecting calls unpick_. The filling_ flag is set whenever code
 * itself changes the selection, so those changes never reach the callbacks. showOrdered brings the
 * list's selection in line with the codes already ordered.
 */
#include "clinical/frmDepartmentPick.h"

#include "clinical/RequestChecks.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinical {

namespace {

struct PickWindow {
    const char *name;
    const char *caption;
};

// Built once and shared; a department missing from the table gives an empty window name and
// caption.
const QHash<QString, PickWindow> &pickWindows()
{
    static const QHash<QString, PickWindow> windows{
        {QStringLiteral("HS"), {"frmHeart", "Heart Station Examinations"}},
        {QStringLiteral("CT"), {"frmCTfile", "CT-Scan Examinations"}},
        {QStringLiteral("PA"), {"frmRTfile", "Pulmonary Examinations"}},
        {QStringLiteral("PT"), {"frmPTFile", "Physical Therapy Examinations"}},
        {QStringLiteral("LR"), {"frmLRFile", "Eye Care Examinations"}},
        {QStringLiteral("NU"), {"frmNuclear", "Nuclear Medicine Examinations"}},
        {QStringLiteral("WC"), {"frmWCFile", "Women Center Examinations"}},
        {QStringLiteral("AU"), {"frmAudio", "Audiometry Examinations"}},
    };
    return windows;
}

} // namespace

QString frmDepartmentPick::windowName(const QString &department)
{
    const auto it = pickWindows().constFind(department);
    return it == pickWindows().constEnd() ? QString() : QString::fromLatin1(it->name);
}

QString frmDepartmentPick::caption(const QString &department)
{
    const auto it = pickWindows().constFind(department);
    return it == pickWindows().constEnd() ? QString() : QString::fromLatin1(it->caption);
}

frmDepartmentPick::frmDepartmentPick(const QString &department, const QList<CatalogueEntry> &entries,
                                     std::function<bool(const CatalogueEntry &)> pick,
                                     std::function<void(const CatalogueEntry &)> unpick, QWidget *parent)
    : QDialog(parent), department_(department), entries_(entries), pick_(std::move(pick)), unpick_(std::move(unpick))
{
    setObjectName(windowName(department));
    setWindowTitle(caption(department));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    txtDepartment = new QLineEdit(department, this);
    txtDepartment->setObjectName(QStringLiteral("txtDepartment"));
    txtDepartment->hide();
    lstList = new QListWidget(this);
    lstList->setObjectName(QStringLiteral("lstList"));
    lstList->setSelectionMode(QAbstractItemView::MultiSelection);
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    lstList->setFont(f);
    for (int i = 0; i < entries_.size(); ++i) {
        auto *item = new QListWidgetItem(entries_.at(i).text, lstList);
        // Each row stores its index into entries_, which onClicked and showOrdered use to find the
        // entry, so entries_ must keep its order while the dialog is open.
        item->setData(Qt::UserRole, i);
    }
    layout->addWidget(lstList, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    cmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    bottom->addWidget(cmdExit);
    layout->addLayout(bottom);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstList, &QListWidget::itemClicked, this, &frmDepartmentPick::onClicked);
    // Space and Enter toggle the current entry like a click.
    connect(lstList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // Only an unselected entry is acted on: it is selected under filling_ and then goes
        // through onClicked like a click. An entry that is already selected is left as it is.
        if (item && !item->isSelected()) {
            filling_ = true;
            item->setSelected(true);
            filling_ = false;
            onClicked(item);
        }
    });
    resize(560, 420);
}

void frmDepartmentPick::onClicked(QListWidgetItem *item)
{
    // Ignores calls while code is changing the selection.
    if (!item || filling_)
        return;
    const CatalogueEntry &entry = entries_.at(item->data(Qt::UserRole).toInt());
    if (item->isSelected()) {
        // When pick_ refuses, the row is deselected under filling_, so the list keeps showing only
        // what was accepted.
        if (!pick_(entry)) {
            filling_ = true;
            item->setSelected(false);
            filling_ = false;
        }
    } else {
        // Deselecting always calls unpick_; nothing here can refuse it.
        unpick_(entry);
    }
}

void frmDepartmentPick::showOrdered(const QStringList &codes)
{
    // Sets the selection to exactly the given codes without calling pick_ or unpick_; rows whose
    // code is not listed are deselected.
    filling_ = true;
    for (int i = 0; i < lstList->count(); ++i) {
        QListWidgetItem *item = lstList->item(i);
        item->setSelected(codes.contains(entries_.at(item->data(Qt::UserRole).toInt()).code));
    }
    filling_ = false;
}

} // namespace clinical
