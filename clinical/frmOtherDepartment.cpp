/*
 * A modal checklist of one department's exams. Each line keeps the exam's code, description and
 * department under item data roles. Ticking a line calls the pick callback given at construction
 * and unticking calls unpick; a refused pick is unticked again. showOrdered sets the ticks from a
 * list of codes. The filling_ flag mutes the callbacks while the code itself changes check states,
 * so only the user's changes reach pick and unpick.
 */
#include "clinical/frmOtherDepartment.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinical {

namespace {
// The roles under which each line stores its catalogue fields; entryOf reads the same roles back,
// so the two must stay in step.
constexpr int ExamRole = Qt::UserRole;
constexpr int DescriptionRole = Qt::UserRole + 1;
constexpr int DepartmentRole = Qt::UserRole + 2;

// Rebuilds a line's catalogue entry from its stored roles and its shown text, without looking the
// exam up again.
CatalogueEntry entryOf(const QListWidgetItem *item)
{
    CatalogueEntry e;
    e.code = item->data(ExamRole).toString();
    e.description = item->data(DescriptionRole).toString();
    e.department = item->data(DepartmentRole).toString();
    e.text = item->text();
    return e;
}
} // namespace

frmOtherDepartment::frmOtherDepartment(const QString &departmentName, const QList<CatalogueEntry> &exams,
                                       std::function<bool(const CatalogueEntry &)> pick,
                                       std::function<void(const CatalogueEntry &)> unpick, QWidget *parent)
    : QDialog(parent), pick_(std::move(pick)), unpick_(std::move(unpick))
{
    setObjectName(QStringLiteral("frmOtherDepartment"));
    setWindowTitle(departmentName.trimmed().toUpper() + QStringLiteral(" DEPARTMENT"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    listOtherRev = new QListWidget(this);
    listOtherRev->setObjectName(QStringLiteral("listOtherRev"));
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    listOtherRev->setFont(f);
    for (const CatalogueEntry &e : exams) {
        auto *item = new QListWidgetItem(e.text, listOtherRev);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(ExamRole, e.code);
        item->setData(DescriptionRole, e.description);
        item->setData(DepartmentRole, e.department);
    }
    layout->addWidget(listOtherRev, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    cmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    bottom->addWidget(cmdExit);
    layout->addLayout(bottom);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
    // itemChanged also fires for check-state changes made by code, which is why onChanged tests
    // filling_.
    connect(listOtherRev, &QListWidget::itemChanged, this, &frmOtherDepartment::onChanged);
    // Enter toggles the current line like a click on its box; Space does so by itself.
    connect(listOtherRev, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (item)
            toggle(listOtherRev->row(item));
    });
    // Making the first line current lets Enter or Space act at once without a click.
    if (listOtherRev->count() > 0)
        listOtherRev->setCurrentRow(0);
    resize(520, 380);
}

void frmOtherDepartment::toggle(int row)
{
    QListWidgetItem *item = listOtherRev->item(row);
    if (item)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void frmOtherDepartment::onChanged(QListWidgetItem *item)
{
    // Changes made by showOrdered or by the untick below arrive here with filling_ set and are
    // ignored.
    if (!item || filling_)
        return;
    const CatalogueEntry entry = entryOf(item);
    if (item->checkState() == Qt::Checked) {
        // Refused (pending, cancelled dialog): the line is unticked where it stands.
        if (!pick_(entry)) {
            // Without the flag this untick would raise itemChanged again and call unpick_ for an
            // exam that was never added.
            filling_ = true;
            item->setCheckState(Qt::Unchecked);
            filling_ = false;
        }
    } else {
        unpick_(entry);
    }
}

void frmOtherDepartment::showOrdered(const QStringList &codes)
{
    filling_ = true;
    // Every line is set: a code in the list ticks its line and every other line is unticked,
    // whatever it was before.
    for (int i = 0; i < listOtherRev->count(); ++i) {
        QListWidgetItem *item = listOtherRev->item(i);
        item->setCheckState(codes.contains(item->data(ExamRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

} // namespace clinical
