/*
 * Lists the out-patient packages when the dialog is built and loads a package's items when its row
 * is clicked. The clerk can then flip each item between used and unused. On Accept, the items go
 * to acceptPackage, and an accepted result is kept in choice_ before the dialog closes.
 * choosePackage replaces items_ and sets chosen_, toggleItem edits items_ in place, and
 * acceptItems reads both. showItems redraws the whole item grid from items_ after every change. A
 * failed database read shows an error and leaves the list or the items empty instead of letting
 * the exception leave the dialog.
 */
#include "charges/frmPackage.h"

#include "clinical/frmRemarks.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace charges {

namespace {
// Cells get only ItemIsEnabled and ItemIsSelectable, with no ItemIsEditable, so a click or Enter
// selects or activates a row and never opens an editor.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align);
    return item;
}
} // namespace

frmOPDPackage::frmOPDPackage(db::Connection &connection, const QString &chargesType, QWidget *parent)
    : QDialog(parent), connection_(connection), chargesType_(chargesType)
{
    setObjectName(QStringLiteral("frmOPDPackage"));
    setWindowTitle(QStringLiteral("Out-Patient Packages"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("LIST OF PACKAGES"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    mshflexPackage = new QTableWidget(0, 3, this);
    mshflexPackage->setObjectName(QStringLiteral("mshflexPackage"));
    mshflexPackage->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Gross")});
    mshflexPackage->setSelectionBehavior(QAbstractItemView::SelectRows);
    mshflexPackage->setSelectionMode(QAbstractItemView::SingleSelection);
    mshflexPackage->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    mshflexPackage->verticalHeader()->hide();
    layout->addWidget(mshflexPackage, 1);
    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setFont(bold);
    lblGross = new QLabel(this);
    lblGross->setObjectName(QStringLiteral("lblGross"));
    auto *info = new QHBoxLayout;
    info->addWidget(lblDescription, 1);
    info->addWidget(lblGross);
    layout->addLayout(info);
    mshflexPackageItems = new QTableWidget(0, 7, this);
    mshflexPackageItems->setObjectName(QStringLiteral("mshflexPackageItems"));
    mshflexPackageItems->setHorizontalHeaderLabels({QString(), QStringLiteral("Code"), QStringLiteral("Revenue"),
                                                    QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Amt"),
                                                    QStringLiteral("Location")});
    mshflexPackageItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    mshflexPackageItems->setSelectionMode(QAbstractItemView::SingleSelection);
    mshflexPackageItems->setColumnWidth(0, 28);
    mshflexPackageItems->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    mshflexPackageItems->verticalHeader()->hide();
    layout->addWidget(mshflexPackageItems, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Click an item to mark it used (✔) or unused (✘)."), this), 1);
    cmdAccept = new QPushButton(QStringLiteral("Accept "), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdAccept->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdAccept);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(mshflexPackage, &QTableWidget::cellClicked, this, [this](int row, int) { choosePackage(row); });
    connect(mshflexPackage, &QTableWidget::cellActivated, this, [this](int row, int) { choosePackage(row); });
    connect(mshflexPackageItems, &QTableWidget::cellClicked, this, [this](int row, int) { toggleItem(row); });
    connect(mshflexPackageItems, &QTableWidget::cellActivated, this, [this](int row, int) { toggleItem(row); });
    connect(cmdAccept, &QPushButton::clicked, this, &frmOPDPackage::acceptItems);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 560);

    // If the listing throws, packages_ keeps its empty default, so the package grid below gets
    // zero rows.
    try {
        packages_ = listPackages(connection_);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to list the packages."), e, this);
    }
    mshflexPackage->setRowCount(int(packages_.size()));
    // Every row gets all three columns, which choosePackage relies on when it reads item(r, c) to
    // restyle each cell.
    for (int i = 0; i < packages_.size(); ++i) {
        mshflexPackage->setItem(i, 0, cell(packages_.at(i).code));
        mshflexPackage->setItem(i, 1, cell(packages_.at(i).description));
        mshflexPackage->setItem(i, 2, cell(packages_.at(i).gross.toString(2), Qt::AlignRight | Qt::AlignVCenter));
    }
}

void frmOPDPackage::choosePackage(int row)
{
    // This guard matters because choosePackage is public and can be called with any row.
    if (row < 0 || row >= packages_.size())
        return;
    try {
        items_ = packageItems(connection_, packages_.at(row).code);
    } catch (const std::exception &e) {
        // items_ is cleared so the item grid empties and showItems disables Accept; chosen_ is
        // still set to this row below.
        core::showError(QStringLiteral("Unable to read the items of the package."), e, this);
        items_.clear();
    }
    // The marker: the chosen package's row underlined in red.
    for (int r = 0; r < mshflexPackage->rowCount(); ++r)
        for (int c = 0; c < mshflexPackage->columnCount(); ++c) {
            QTableWidgetItem *it = mshflexPackage->item(r, c);
            QFont f = it->font();
            f.setUnderline(r == row);
            it->setFont(f);
            it->setForeground(r == row ? QBrush(Qt::red) : QBrush());
        }
    // chosen_ is what acceptItems uses to name the package, so it must track the row whose items
    // are in items_.
    chosen_ = row;
    lblDescription->setText(packages_.at(row).description);
    lblGross->setText(QStringLiteral("Gross: ") + packages_.at(row).gross.toString(2));
    showItems();
}

void frmOPDPackage::showItems()
{
    // setItem replaces existing cells, so every redraw rebuilds all rows from items_ and the grid
    // never holds stale marks.
    mshflexPackageItems->setRowCount(int(items_.size()));
    for (int i = 0; i < items_.size(); ++i) {
        const PackageItem &p = items_.at(i);
        const QStringList texts{p.used ? QStringLiteral("✔") : QStringLiteral("✘"), p.code, p.revenueId, p.description,
                                p.quantity.toString(0), p.amount.toString(2), p.locationId};
        for (int c = 0; c < texts.size(); ++c) {
            // Only columns 4 and 5 (Qty and Amt) are right-aligned; column 3, the description,
            // stays left-aligned.
            QTableWidgetItem *it = cell(texts.at(c), c >= 4 && c <= 5 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            // Unused items are drawn in red, and used ones keep the default colour.
            if (!p.used)
                it->setForeground(QBrush(Qt::red));
            mshflexPackageItems->setItem(i, c, it);
        }
    }
    // Accept stays disabled until a package with at least one item is shown.
    cmdAccept->setEnabled(!items_.isEmpty());
}

void frmOPDPackage::toggleItem(int row)
{
    // A click on the item grid before any package is loaded explains what to do and changes
    // nothing.
    if (items_.isEmpty()) {
        core::MsgBox(QStringLiteral("You have selected an empty grid. Please select a package from the list."),
                     core::MsgIcon::Information, QStringLiteral("Message"), core::MsgButtons::OK, this);
        return;
    }
    if (row < 0 || row >= items_.size())
        return;
    // The flag is flipped in items_ first, then the grid is redrawn and the same row is reselected
    // so the highlight stays on the clicked item.
    items_[row].used = !items_[row].used;
    showItems();
    mshflexPackageItems->selectRow(row);
}

bool frmOPDPackage::acceptItems()
{
    // chosen_ is -1 until a package row is clicked, so Accept does nothing before a choice.
    if (chosen_ < 0 || items_.isEmpty())
        return false;
    try {
        // acceptPackage decides with the hospital's AllowZeroOnHand setting; a refusal is shown
        // with its own title and the dialog stays open.
        PackageChoice c = acceptPackage(connection_, packages_.at(chosen_).code, items_, core::hospitalSettings().AllowZeroOnHand);
        if (!c.accepted()) {
            core::MsgBox(c.refusal, core::MsgIcon::Warning, c.title, core::MsgButtons::OK, this);
            return false;
        }
        // When the hospital shows laboratory specimens, the used items are completed with a
        // specimen: the test chooser is used when set, or else the specimen dialog.
        if (core::hospitalSettings().IsAllowOPDShowLabSpecimen)
            completeLaboratoryItems(connection_, c.used, specimenChooser_ ? specimenChooser_ : [this](const QString &examId) {
                return clinical::chooseSpecimen(connection_, examId, this);
            });
        // choice_ is only written after every check passed, so choice() stays at its default for a
        // refused or failed accept.
        choice_ = c;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to check the stock of the package's items."), e, this);
        return false;
    }
    // Any exception above returns before this point, so the dialog only closes as accepted with a
    // filled choice_.
    accept();
    return true;
}

} // namespace charges
