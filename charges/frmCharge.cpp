/*
 * A window that posts the charges of one outpatient visit. The clerk types a department, item,
 * quantity and, where allowed, a unit price or amount into an entry grid, sees the marked-up and
 * discounted figures, then saves and prints a charge slip. Keystrokes in a floating line editor
 * reach eventFilter, which calls enterCell; enterCell dispatches by column to an enter* method
 * that changes the grid_ model, and refreshGrid then redraws the table from grid_'s lines and
 * priced results. pendingDept_ holds a department typed on a row before its item, and packages_
 * holds the stock components of package lines, keyed "revenue/item". showChargeWindow keeps one
 * window at a time, and saveAndPrint hands the grid to the save layer, clears it, lists the posted
 * charges again and prints the slip.
 */
#include "charges/frmCharge.h"
#include "charges/frmPackage.h"

#include "charges/ChargeSave.h"
#include "charges/ChargeSlip.h"
#include "charges/PatientCard.h"
#include "charges/frmPatientCard.h"
#include "db/Connection.h"
#include "reports/frmReportViewer.h"

#include "clinical/RequestSave.h"
#include "clinical/frmRemarks.h"
#include "clinical/frmSearch.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "db/Error.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace charges {

namespace {

const QString kTitle = QStringLiteral("Clinora System");

// The one window shared across calls. QPointer becomes null once the window is deleted, which
// WA_DeleteOnClose does on close, so a destroyed window is never reused.
QPointer<frmCharge> &openWindow()
{
    static QPointer<frmCharge> window;
    return window;
}

// Copies the three rate switches of the hospital settings into the form ChargeVisit::load takes.
RateSwitches switchesOfHospital()
{
    const core::HospitalSettings &h = core::hospitalSettings();
    RateSwitches s;
    s.isAllowVeldana = h.isAllowVeldana;
    s.isAllowSpecializedCompanyRate = h.isAllowSpecializedCompanyRate;
    s.isAllowSocializeHMORate = h.isAllowSocializeHMORate;
    return s;
}

// Cells can be selected but not edited; numeric columns are right-aligned.
QTableWidgetItem *cell(const QString &text, bool right = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Drops a ".00" tail so whole quantities show as integers: 2.00 shows as "2", while 1.50 stays
// "1.50".
QString quantityText(db::Money q)
{
    QString t = q.toString(2);
    if (t.endsWith(QLatin1String(".00")))
        t.chop(3);
    return t;
}

} // namespace

// grid_ receives a callable that reads a PricingContext from this connection. build() must run
// before the patient label is set and before load(), because both use widgets that build creates.
frmCharge::frmCharge(db::Connection &connection, const QString &hospNum, const QString &idNum,
                     const QString &patientName, const QString &doctorId, QWidget *parent)
    : QWidget(parent, Qt::Window), connection_(connection), doctorId_(doctorId),
      grid_([&connection] { return PricingContext::read(connection); })
{
    setObjectName(QStringLiteral("frmCharge"));
    setWindowTitle(QStringLiteral("POST CHARGES"));
    setAttribute(Qt::WA_DeleteOnClose);
    visit_.hospNum = hospNum;
    visit_.idNum = idNum;
    build();
    lblPatient->setText(QStringLiteral("%1   Hospital #: %2   Admission #: %3   Room: ER/OPD")
                            .arg(patientName, hospNum, idNum));
    load();
}

void frmCharge::build()
{
    const core::HospitalSettings &h = core::hospitalSettings();
    // The discount column, checkbox and frame show only when the setting allows discounts and the
    // client name, trimmed and compared case-insensitively, is not the one excluded here.
    showDiscount_ = h.IsAllowOPDShowDiscount && h.ClientName.trimmed().compare(QLatin1String("VRT"), Qt::CaseInsensitive) != 0;

    auto *root = new QVBoxLayout(this);
    auto *header = new QGridLayout;
    lblPatient = new QLabel(this);
    lblPatient->setObjectName(QStringLiteral("lblPatient"));
    lblRateClass = new QLabel(this);
    lblRateClass->setObjectName(QStringLiteral("lblRateClass"));
    lblDeptCode = new QLabel(QStringLiteral("OPD"), this);
    lblDeptCode->setObjectName(QStringLiteral("lblDeptCode"));
    txtDoctorID = new QLineEdit(doctorId_, this);
    txtDoctorID->setObjectName(QStringLiteral("txtDoctorID"));
    txtDoctorID->setMaxLength(10);
    txtDoctorID->setMaximumWidth(120);
    txtDoctor = new QLineEdit(this);
    txtDoctor->setObjectName(QStringLiteral("txtDoctor"));
    txtDoctor->setMaxLength(60);
    txtDoctor->setReadOnly(true);
    // Enter on the doctor code looks the code up and reports a failure. The code "0" keeps focus
    // on the doctor name, which lookUpDoctor made editable, instead of jumping to the grid.
    connect(txtDoctorID, &QLineEdit::returnPressed, this, [this] {
        try {
            if (lookUpDoctor(txtDoctorID->text(), true) && txtDoctorID->text().trimmed() != QLatin1String("0"))
                txtEntry->setFocus();
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("Unable to look the doctor up."), e, this);
        }
    });
    header->addWidget(lblPatient, 0, 0, 1, 4);
    header->addWidget(new QLabel(QStringLiteral("Rate class:"), this), 1, 0);
    header->addWidget(lblRateClass, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("Requesting department:"), this), 1, 2);
    header->addWidget(lblDeptCode, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("Requesting doctor:"), this), 2, 0);
    header->addWidget(txtDoctorID, 2, 1);
    header->addWidget(txtDoctor, 2, 2, 1, 2);
    header->setColumnStretch(2, 1);
    root->addLayout(header);

    auto *middle = new QHBoxLayout;
    auto *codes = new QVBoxLayout;
    codes->addWidget(new QLabel(QStringLiteral("CHARGING CODES"), this));
    grdRevenue = new QTableWidget(0, 2, this);
    grdRevenue->setObjectName(QStringLiteral("grdRevenue"));
    grdRevenue->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Department")});
    grdRevenue->verticalHeader()->hide();
    grdRevenue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRevenue->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRevenue->setMaximumWidth(260);
    grdRevenue->horizontalHeader()->setStretchLastSection(true);
    codes->addWidget(grdRevenue);
    middle->addLayout(codes);

    auto *entry = new QVBoxLayout;
    // Starts with one empty row; refreshGrid later sizes the table to the grid's lines plus one.
    mshflexEntry = new QTableWidget(1, ColumnCount, this);
    mshflexEntry->setObjectName(QStringLiteral("mshflexEntry"));
    mshflexEntry->setHorizontalHeaderLabels({QStringLiteral("Dept.Code"), QStringLiteral("Item Code"),
                                             QStringLiteral("Description"), QStringLiteral("Quantity"),
                                             QStringLiteral("Unit Price"), QStringLiteral("Amount"),
                                             QStringLiteral("Discount"), QStringLiteral("Specimen")});
    mshflexEntry->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mshflexEntry->setColumnWidth(ColDept, 70);
    mshflexEntry->setColumnWidth(ColItem, 90);
    mshflexEntry->setColumnWidth(ColDescription, 260);
    for (int col : {int(ColQuantity), int(ColUnitPrice), int(ColAmount), int(ColDiscount), int(ColSpecimen)})
        mshflexEntry->setColumnWidth(col, 80);
    mshflexEntry->setColumnHidden(ColDiscount, !showDiscount_);
    entry->addWidget(mshflexEntry, 3);
    // The editor is a child of the table's viewport and is laid over the current cell by
    // placeEntryBox. The table itself has no edit triggers, so every entry passes through this
    // editor.
    txtEntry = new QLineEdit(mshflexEntry->viewport());
    txtEntry->setObjectName(QStringLiteral("txtEntry"));
    txtEntry->installEventFilter(this);
    connect(mshflexEntry, &QTableWidget::cellClicked, this, [this](int r, int c) { moveTo(r, c); });

    auto *totals = new QHBoxLayout;
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    totals->addWidget(lblMessage, 1);
    totals->addWidget(new QLabel(QStringLiteral("Total charges:"), this));
    lblTotalCharge = new QLabel(QStringLiteral(".00"), this);
    lblTotalCharge->setObjectName(QStringLiteral("lblTotalCharge"));
    QFont bold = lblTotalCharge->font();
    bold.setBold(true);
    lblTotalCharge->setFont(bold);
    totals->addWidget(lblTotalCharge);
    entry->addLayout(totals);

    chkDiscount = new QCheckBox(QStringLiteral("Discount"), this);
    chkDiscount->setObjectName(QStringLiteral("chkDiscount"));
    chkDiscount->setVisible(showDiscount_);
    fraDiscount = new QFrame(this);
    fraDiscount->setObjectName(QStringLiteral("fraDiscount"));
    fraDiscount->setFrameShape(QFrame::StyledPanel);
    auto *disc = new QHBoxLayout(fraDiscount);
    disc->addWidget(new QLabel(QStringLiteral("Discount Type/Rate"), fraDiscount));
    txtDiscType = new QLineEdit(fraDiscount);
    txtDiscType->setObjectName(QStringLiteral("txtDiscType"));
    txtDiscType->setMaxLength(3);
    auto *cmdDiscSearch = new QPushButton(QStringLiteral("..."), fraDiscount);
    cmdDiscSearch->setObjectName(QStringLiteral("cmdDiscSearch"));
    txtDiscTypeDesc = new QLineEdit(fraDiscount);
    txtDiscTypeDesc->setObjectName(QStringLiteral("txtDiscTypeDesc"));
    txtDiscTypeDesc->setReadOnly(true);
    txtDiscountRate = new QLineEdit(QStringLiteral("20"), fraDiscount);
    txtDiscountRate->setObjectName(QStringLiteral("txtDiscountRate"));
    cmdDiscount = new QPushButton(QStringLiteral("&Save"), fraDiscount);
    cmdDiscount->setObjectName(QStringLiteral("cmdDiscount"));
    disc->addWidget(txtDiscType);
    disc->addWidget(cmdDiscSearch);
    disc->addWidget(txtDiscTypeDesc, 1);
    disc->addWidget(txtDiscountRate);
    disc->addWidget(new QLabel(QStringLiteral("%"), fraDiscount));
    disc->addWidget(cmdDiscount);
    fraDiscount->hide();
    auto *discRow = new QHBoxLayout;
    discRow->addWidget(chkDiscount);
    discRow->addWidget(fraDiscount, 1);
    entry->addLayout(discRow);
    // Ticking only opens the frame, and the discount applies when the frame's Save succeeds.
    // Unticking removes the discount from the grid.
    connect(chkDiscount, &QCheckBox::toggled, this, [this](bool on) {
        fraDiscount->setVisible(on);
        if (on)
            txtDiscType->setFocus();
        else
            clearDiscount();
    });
    // Uppercases the discount code as it is typed and puts the cursor back where it was, since
    // setText alone would move it to the end.
    connect(txtDiscType, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = txtDiscType->cursorPosition();
        txtDiscType->setText(t.toUpper());
        txtDiscType->setCursorPosition(pos);
    });
    txtDiscType->installEventFilter(this);
    connect(txtDiscType, &QLineEdit::returnPressed, this, [this] { txtDiscountRate->setFocus(); });
    connect(txtDiscountRate, &QLineEdit::returnPressed, this, [this] { cmdDiscount->setFocus(); });
    connect(cmdDiscSearch, &QPushButton::clicked, this, &frmCharge::pickDiscountType);
    connect(cmdDiscount, &QPushButton::clicked, this,
            [this] { applyDiscount(txtDiscType->text(), txtDiscountRate->text()); });

    mshflexList = new QTableWidget(0, 7, this);
    mshflexList->setObjectName(QStringLiteral("mshflexList"));
    mshflexList->setHorizontalHeaderLabels({QStringLiteral("Dept."), QStringLiteral("Item"), QStringLiteral("Description"),
                                            QStringLiteral("Qty"), QStringLiteral("Amount"), QStringLiteral("Slip")});
    mshflexList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mshflexList->setColumnWidth(2, 260);
    mshflexList->setColumnHidden(6, true);   // stock location
    mshflexList->setSelectionBehavior(QAbstractItemView::SelectRows);
    entry->addWidget(mshflexList, 2);
    middle->addLayout(entry, 1);
    root->addLayout(middle, 1);

    auto *buttons = new QHBoxLayout;
    auto *cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdDelete->setObjectName(QStringLiteral("Command14"));
    auto *cmdList = new QPushButton(QStringLiteral("&List of Charges Entered"), this);
    cmdList->setObjectName(QStringLiteral("Command13"));
    auto *cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto *cmdSave = new QPushButton(QStringLiteral("&Save / Print"), this);
    cmdSave->setObjectName(QStringLiteral("Command10"));
    auto *cmdCancelCharge = new QPushButton(QStringLiteral("Cancel Charges"), this);
    cmdCancelCharge->setObjectName(QStringLiteral("cmdOption1"));
    auto *cmdReprint = new QPushButton(QStringLiteral("Re-print ChargeSlip"), this);
    cmdReprint->setObjectName(QStringLiteral("cmdOption0"));
    txtRemarks = new QLineEdit(this);
    txtRemarks->setObjectName(QStringLiteral("txtRemarks"));
    txtRemarks->setPlaceholderText(QStringLiteral("Remarks"));
    // Added after the middle layout and before the button row, which is appended further down.
    root->insertWidget(root->count(), txtRemarks);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdList);
    buttons->addWidget(cmdCancelCharge);
    buttons->addWidget(cmdReprint);
    auto *cmdPackages = new QPushButton(QStringLiteral("&View Packages"), this);
    cmdPackages->setObjectName(QStringLiteral("cmdViewPackages"));
    buttons->addWidget(cmdPackages);
    connect(cmdPackages, &QPushButton::clicked, this, &frmCharge::viewPackages);
    connect(cmdSave, &QPushButton::clicked, this, [this] { saveAndPrint(); });
    // Cancel and reprint act on the list's current row; a double-click on a list row also cancels
    // it.
    connect(cmdCancelCharge, &QPushButton::clicked, this, [this] { cancelListRow(mshflexList->currentRow()); });
    connect(cmdReprint, &QPushButton::clicked, this, [this] { reprintListRow(mshflexList->currentRow()); });
    connect(mshflexList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { cancelListRow(row); });
    buttons->addStretch(1);
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);
    // Delete acts on row_, the entry row that moveTo last set.
    connect(cmdDelete, &QPushButton::clicked, this, [this] { deleteRow(row_); });
    connect(cmdList, &QPushButton::clicked, this, &frmCharge::listCharges);
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        if (core::MsgBox(QStringLiteral("Are you sure to close this program?"), core::MsgIcon::Question, kTitle,
                         core::MsgButtons::OKCancel, this) == core::MsgAnswer::OK)
            close();
    });
    resize(1100, 700);
}

void frmCharge::load()
{
    try {
        // Replaces visit_ with the loaded visit, using the hospital and admission numbers the
        // constructor stored in it.
        visit_ = ChargeVisit::load(connection_, visit_.hospNum, visit_.idNum, switchesOfHospital());
        lblRateClass->setText(visit_.rateClass + (visit_.veteran ? QStringLiteral("  (veterans' rates)") : QString())
                              + (visit_.veldana ? QStringLiteral("  (Veldana rates)") : QString())
                              + (visit_.specializedCompany ? QStringLiteral("  (company rates)") : QString()));
        const QList<Department> departments = activeDepartments(connection_);
        grdRevenue->setRowCount(int(departments.size()));
        for (int i = 0; i < departments.size(); ++i) {
            grdRevenue->setItem(i, 0, cell(departments.at(i).code));
            grdRevenue->setItem(i, 1, cell(departments.at(i).name));
        }
        // A silent lookup: an unknown starting doctor code raises no message and leaves the doctor
        // name as it was.
        lookUpDoctor(doctorId_, false);
        // The grid is repriced before anything is listed, so the totals reflect this pass's
        // context.
        grid_.reprice();
        listCharges();
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to open the charges of the visit."), e, this);
    }
    // Runs even when loading failed, so the grid still shows its empty entry row and the editor
    // sits on the first cell.
    refreshGrid();
    moveTo(0, ColDept);
}

bool frmCharge::lookUpDoctor(const QString &code, bool tell)
{
    const QString id = code.trimmed().toUpper();
    // Returns true without any query; the clerk then types the name freely.
    if (id == QLatin1String("0")) {   // a doctor from outside: the name is typed
        txtDoctor->setReadOnly(false);
        txtDoctor->setFocus();
        return true;
    }
    // An empty code, or one that checkCode with a length of 10 reports a problem for, fails before
    // any query runs.
    if (id.isEmpty() || !checkCode(id, 10).isEmpty()) {
        if (tell)
            refuse(QStringLiteral("Doctor Code Not Exist!!"));
        return false;
    }
    // Up to 50 listing results are scanned, and only an exact code match (ignoring case) is taken,
    // so a result that merely starts with the code does not pick a doctor.
    const QList<components::Record> rows = components::searchListing(connection_, components::listings::Doctor, id, 50);
    for (const components::Record &r : rows) {
        if (r.text(QStringLiteral("ResultCode")).compare(id, Qt::CaseInsensitive) != 0)
            continue;
        txtDoctorID->setText(r.text(QStringLiteral("ResultCode")));
        // trimmed() drops the trailing space left when there is no middle name.
        txtDoctor->setText(QStringLiteral("DR. %1, %2 %3").arg(r.text(QStringLiteral("LastName")), r.text(QStringLiteral("FirstName")),
                                                                r.text(QStringLiteral("MiddleName"))).trimmed());
        txtDoctor->setReadOnly(true);
        return true;
    }
    if (tell)
        refuse(QStringLiteral("Doctor Code Not Exist!!"));
    return false;
}

void frmCharge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeEntryBox();
    txtEntry->setFocus();
}

QString frmCharge::departmentOf(int row) const
{
    // A department typed on a row but not yet followed by an item takes precedence over the line's
    // own department. Rows past the last line that have no pending entry give "".
    const auto it = pendingDept_.find(row);
    if (it != pendingDept_.end())
        return it->second.code;
    return row < grid_.rowCount() ? grid_.line(row).revenueId : QString();
}

void frmCharge::refreshGrid()
{
    const int rows = grid_.rowCount() + 1;   // one empty row to type into
    mshflexEntry->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList texts(ColumnCount);
        texts[ColDept] = departmentOf(r);
        if (r < grid_.rowCount()) {
            const ChargeLine &l = grid_.line(r);
            const PricedLine &p = grid_.priced(r);
            texts[ColItem] = l.itemId;
            texts[ColDescription] = l.description;
            // A zero quantity means not entered yet and shows blank.
            texts[ColQuantity] = l.quantity > db::Money() ? quantityText(l.quantity) : QString();
            // A doctor's fee shows no unit price until one is typed or set from a fee list.
            if (!l.isDoctorFee() || l.typedUnitPrice)
                texts[ColUnitPrice] = p.unitPrice.toString(2);
            // The amount shows only once the line is complete, so a half-entered row stays blank.
            if (p.complete)
                texts[ColAmount] = p.amount.toString(2);
            if (!p.discount.isZero())
                texts[ColDiscount] = p.discount.toString(2);
            texts[ColSpecimen] = l.specimenId;
        }
        for (int c = 0; c < ColumnCount; ++c)
            mshflexEntry->setItem(r, c, cell(texts.at(c), c >= ColQuantity && c <= ColDiscount));
    }
    lblTotalCharge->setText(totalText());
}

QList<PackageComponent> frmCharge::packageComponents() const
{
    QList<PackageComponent> out;
    for (const ChargeLine &l : grid_.lines())
        out += packages_.value(l.revenueId + QLatin1Char('/') + l.itemId);
    return out;
}

QString frmCharge::requestingDoctor() const { return txtDoctor->text(); }

QString frmCharge::totalText() const
{
    const db::Money total = grid_.totals().total;
    QString t = total.toDisplay(2);   // "###,###.00": no leading zero below one
    // For example, "0.50" becomes ".50" and "-0.50" becomes "-.50"; figures of one or more are
    // left unchanged.
    if (t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0.")))
        t.remove(1, 1);
    return t;
}

int frmCharge::lastEntryColumn(int row) const
{
    // The empty entry row has no line yet, so it ends at Quantity.
    if (row >= grid_.rowCount())
        return ColQuantity;
    const ChargeLine &l = grid_.line(row);
    // A doctor's fee, or any line under the client name checked here, runs through to Amount.
    if (l.isDoctorFee() || core::hospitalSettings().ClientName.trimmed().compare(QLatin1String("TALVO"), Qt::CaseInsensitive) == 0)
        return ColAmount;
    // For example, a fixed-price laboratory exam goes Dept → Item → Quantity → next row; a
    // variable-priced line continues to Unit Price.
    return l.variablePrice ? ColUnitPrice : ColQuantity;
}

void frmCharge::moveTo(int row, int column)
{
    // The row may reach rowCount, which is the empty entry row. Columns are kept between Dept and
    // Amount, and Description, which is never typed into, is turned into Quantity.
    row = qBound(0, row, grid_.rowCount());
    column = qBound(int(ColDept), column, int(ColAmount));
    if (column == ColDescription)
        column = ColQuantity;
    row_ = row;
    column_ = column;
    mshflexEntry->setCurrentCell(row_, column_);
    QTableWidgetItem *item = mshflexEntry->item(row_, column_);
    txtEntry->setText(item ? item->text().trimmed() : QString());
    // The length limit follows the column: 3 for a department, 8 for an item code, 15 for numbers.
    txtEntry->setMaxLength(column_ == ColDept ? 3 : column_ == ColItem ? 8 : column_ == ColDescription ? 35 : 15);
    txtEntry->selectAll();
    placeEntryBox();
    showHint();
}

void frmCharge::placeEntryBox()
{
    // A cell with no item gives no valid rectangle, and the editor then stays where it was.
    const QRect r = mshflexEntry->visualItemRect(mshflexEntry->item(row_, column_));
    if (r.isValid())
        txtEntry->setGeometry(r);
    txtEntry->show();
    txtEntry->raise();
}

void frmCharge::showHint()
{
    // Indexed by column number; the Description slot is empty because the cursor never rests
    // there.
    static const QString hints[] = {
        QStringLiteral("Type the department code and press Enter; Enter on an empty code searches the departments."),
        QStringLiteral("Type the item code, or the first letters of its name, and press Enter."),
        QString(),
        QStringLiteral("Type the quantity and press Enter. F3 deletes the line."),
        QStringLiteral("Type the unit price of this variable-priced item and press Enter."),
        QStringLiteral("Type the amount and press Enter."),
    };
    lblMessage->setText(column_ < int(std::size(hints)) ? hints[column_] : QString());
}

void frmCharge::nextCell(int row, int column)
{
    // Past the row's last entry column the cursor goes to the next row's department. After the
    // item, a doctor's fee skips to Amount; any other column moves one to the right.
    if (column >= lastEntryColumn(row))
        moveTo(row + 1, ColDept);
    else if (column == ColItem)
        moveTo(row, row < grid_.rowCount() && grid_.line(row).isDoctorFee() ? ColAmount : ColQuantity);
    else
        moveTo(row, column + 1);
}

void frmCharge::refuse(const QString &text, const QString &title)
{
    core::MsgBox(text, core::MsgIcon::Warning, title.isEmpty() ? kTitle : title, core::MsgButtons::OK, this);
}

// Returns whether the entry was accepted. row_ and column_ are set first, so an enter* method can
// send the cursor elsewhere by changing column_; the failure path honours that through
// moveTo(row_, column_).
bool frmCharge::enterCell(int row, int column, const QString &text)
{
    if (row < 0 || row > grid_.rowCount())
        return false;
    row_ = row;
    column_ = column;
    bool ok = false;
    // Database errors from any lookup are shown here and count as a refused entry.
    try {
        switch (column) {
        case ColDept: ok = enterDepartment(row, text); break;
        case ColItem: ok = enterItem(row, text); break;
        case ColQuantity: ok = enterQuantity(row, text); break;
        case ColUnitPrice: ok = enterUnitPrice(row, text); break;
        case ColAmount: ok = enterAmount(row, text); break;
        default: break;
        }
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to look the entry up."), e, this);
        ok = false;
    }
    // The grid is redrawn on failure too, so a pending department or a changed line still shows.
    refreshGrid();
    if (ok)
        nextCell(row, column);
    else
        moveTo(row_, column_);
    return ok;
}

bool frmCharge::enterDepartment(int row, const QString &typed)
{
    QString code = typed.trimmed().toUpper();
    if (code.isEmpty()) {
        // An empty code opens a search; departmentSearch_ replaces the dialog when it is set. An
        // empty or cancelled result refuses the entry.
        if (departmentSearch_) {
            code = departmentSearch_();
        } else {
            clinical::frmSearch search(connection_, this);
            search.exec();
            code = search.Valid() ? search.ResultCode() : QString();
        }
        if (code.isEmpty())
            return false;
    }
    // The database is asked only after checkCode reports no problem for the code at length 3.
    const std::optional<Department> d = checkCode(code, 3).isEmpty() ? findDepartment(connection_, code) : std::nullopt;
    if (!d) {
        refuse(QStringLiteral("Department Code Not Exist!!!"));
        return false;
    }
    // Retyping the line's own department clears any pending one. A different department stays
    // pending, and the existing line is left untouched until an item is entered for it.
    if (row < grid_.rowCount() && grid_.line(row).revenueId == d->code)
        pendingDept_.erase(row);
    else
        pendingDept_[row] = *d;
    return true;
}

bool frmCharge::enterItem(int row, const QString &typed)
{
    const QString code = typed.trimmed().toUpper();
    const QString deptCode = departmentOf(row);
    // An item needs a department, pending or on the line; otherwise the cursor is sent back to
    // Dept.
    if (deptCode.isEmpty()) {
        refuse(QStringLiteral("Please enter the department code first."));
        column_ = ColDept;
        return false;
    }
    if (code.isEmpty())
        return false;
    if (const QString problem = checkCode(code, 8); !problem.isEmpty() && code.size() > 35) {
        refuse(problem);
        return false;
    }
    const auto pending = pendingDept_.find(row);
    // A pending department is used as it is; otherwise the line's department code is looked up
    // again.
    const std::optional<Department> dept =
        pending != pendingDept_.end() ? std::optional<Department>(pending->second) : findDepartment(connection_, deptCode);
    if (!dept) {
        refuse(QStringLiteral("Department Code Not Exist!!!"));
        return false;
    }
    ItemLookup lookup(connection_, visit_);
    // An exact lookup is tried only for a code that checkCode accepts at length 8. Otherwise, or
    // when nothing matches exactly, the prefix list below is offered.
    QList<ItemChoice> choices = checkCode(code, 8).isEmpty() ? lookup.find(*dept, code, true) : QList<ItemChoice>();
    if (choices.isEmpty()) {
        // The pick list of the items whose code or name begins with the text.
        const QList<ItemChoice> list = lookup.find(*dept, code, false);
        if (!list.isEmpty()) {
            QList<components::Record> rows;
            for (const ItemChoice &c : list) {
                components::Record r;
                r.set(QStringLiteral("Code"), c.code);
                r.set(QStringLiteral("Description"), c.description);
                r.set(QStringLiteral("Price"), c.line.basePrice.toString(2));
                rows << r;
            }
            const QStringList columns{QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Price")};
            // chooser_ replaces the dialog when it is set; a negative or out-of-range index counts
            // as cancelled.
            const int index = chooser_ ? chooser_(rows, columns, columns, code)
                                       : components::showLookupList(rows, columns, columns, code, dept->name);
            if (index < 0 || index >= list.size())
                return false;
            // The picked code is looked up exactly again to get its full line.
            choices = lookup.find(*dept, list.at(index).code, true);
            // VRT charges a medicine or supply picked from the list at its selling price in.
            if (!choices.isEmpty() && choices.first().sellingPriceIn
                && core::hospitalSettings().ClientName.trimmed().compare(QLatin1String("VRT"), Qt::CaseInsensitive) == 0)
                choices.first().line.basePrice = *choices.first().sellingPriceIn;
        }
    }
    if (choices.isEmpty()) {
        refuse(QStringLiteral("Code Not Exists!"));
        return false;
    }
    ChargeLine line = choices.first().line;
    // When findItem reports the same department and item at some row, the entry is refused. The
    // message differs only in capitalisation for the four departments listed.
    if (grid_.findItem(line.revenueId, line.itemId, row) >= 0) {
        const bool capital = QStringList{QStringLiteral("PA"), QStringLiteral("PT"), QStringLiteral("HS"), QStringLiteral("US")}
                                 .contains(line.revenueId);
        refuse(capital ? QStringLiteral("Can't charge the same Item.") : QStringLiteral("Can't charge the same item."));
        return false;
    }
    // With the zero-on-hand setting on, a stock item with nothing on hand at its location is
    // refused before it reaches the grid.
    if (line.stockItem && core::hospitalSettings().AllowZeroOnHand
        && stockOnHand(connection_, line.itemId, line.locationId) <= db::Money()) {
        refuse(QStringLiteral("%1 has no stocks left. The system can't process the specified item.").arg(line.description));
        return false;
    }
    // For VRT a doctor's fee is chosen from the doctor's professional fees.
    if (line.isDoctorFee() && core::hospitalSettings().ClientName.trimmed().compare(QLatin1String("VRT"), Qt::CaseInsensitive) == 0) {
        const QList<DoctorFee> fees = doctorFees(connection_, line.itemId);
        if (fees.isEmpty()) {
            core::MsgBox(QStringLiteral("No Record(s) found in the Doctor's Fee table! \r\nPlease contact EDP for further assistance."),
                         core::MsgIcon::Critical, kTitle, core::MsgButtons::OK, this);
            // The pending department is dropped, and the cursor goes back to the department cell.
            pendingDept_.erase(row);
            column_ = ColDept;
            return false;
        }
        QList<components::Record> rows;
        for (const DoctorFee &f : fees) {
            components::Record r;
            r.set(QStringLiteral("Description"), f.description);
            r.set(QStringLiteral("Amount"), f.amount.toString(2));
            rows << r;
        }
        const QStringList columns{QStringLiteral("Description"), QStringLiteral("Amount")};
        const int index = chooser_ ? chooser_(rows, columns, columns, QString())
                                   : components::showLookupList(rows, columns, columns, QString(),
                                                                QStringLiteral("List of Professional Fees of ") + line.description);
        if (index < 0 || index >= fees.size())
            return false;
        // The typed unit price and the typed amount both take the chosen fee, with a quantity of
        // 1. By the pricing rules, a typed amount stands as typed, with no mark-up and no
        // discount.
        line.typedUnitPrice = fees.at(index).amount;
        line.typedAmount = fees.at(index).amount;
        line.quantity = db::Money::fromInt(1);
    }
    // The specimen of a laboratory exam, asked only when the exam has several.
    if (line.revenueId == QLatin1String("LB") && core::hospitalSettings().IsAllowOPDShowLabSpecimen)
        line.specimenId = specimenChooser_ ? specimenChooser_(line.itemId)
                                           : clinical::chooseSpecimen(connection_, line.itemId, this);
    // A package: its stock components, once per line however often it is looked up.
    QList<PackageComponent> components = packageStockComponents(connection_, line.revenueId, line.itemId);
    if (!components.isEmpty())
        line.packageId = line.itemId;
    // The key of the line being replaced is removed first, so a replaced package leaves no
    // components behind. The new line's components are then stored under its own key.
    if (row < grid_.rowCount())
        packages_.remove(grid_.line(row).revenueId + QLatin1Char('/') + grid_.line(row).itemId);
    if (!components.isEmpty())
        packages_.insert(line.revenueId + QLatin1Char('/') + line.itemId, components);
    // The department is now part of the line, so the pending entry is dropped before setItem
    // stores the line.
    pendingDept_.erase(row);
    grid_.setItem(row, line);
    return true;
}

bool frmCharge::enterQuantity(int row, const QString &text)
{
    if (row >= grid_.rowCount()) {
        refuse(QStringLiteral("Please enter the item code first."));
        // Sends the cursor to the first cell the row still needs: Dept if it has no department,
        // otherwise Item.
        column_ = row < grid_.rowCount() ? ColQuantity : (departmentOf(row).isEmpty() ? ColDept : ColItem);
        return false;
    }
    const Reading r = readQuantity(text);
    if (!r.value) {
        refuse(r.message);
        return false;
    }
    const ChargeLine &line = grid_.line(row);
    if (line.stockItem && core::hospitalSettings().AllowZeroOnHand) {
        const db::Money onHand = stockOnHand(connection_, line.itemId, line.locationId);
        // For example, typing 5 with 3 on hand is refused, and the message shows the remaining
        // stock as "3".
        if (*r.value > onHand) {
            core::MsgBox(QStringLiteral("There is no enough stock left for %1. Remaining stock is %2. The system can't process "
                                        "the specified item.")
                             .arg(line.description, quantityText(onHand)),
                         core::MsgIcon::Critical, QStringLiteral("Notification"), core::MsgButtons::OK, this);
            return false;
        }
    }
    grid_.setQuantity(row, *r.value);
    return true;
}

bool frmCharge::enterUnitPrice(int row, const QString &text)
{
    // Only a variable-priced line that already exists takes a typed unit price.
    if (row >= grid_.rowCount() || !grid_.line(row).variablePrice) {
        refuse(QStringLiteral("The unit price of this item is fixed."));
        return false;
    }
    const Reading r = readPrice(text);
    if (!r.value) {
        refuse(r.message);
        return false;
    }
    grid_.setTypedUnitPrice(row, r.value);
    return true;
}

bool frmCharge::enterAmount(int row, const QString &text)
{
    if (row >= grid_.rowCount())
        return false;
    const ChargeLine &line = grid_.line(row);
    // A typed amount is taken only for a doctor's fee, or for any line when the change-price
    // setting is on.
    if (!line.isDoctorFee() && !core::hospitalSettings().IsAllowOPDChargeChangePrice) {
        refuse(QStringLiteral("The amount is computed from the unit price and the quantity."));
        return false;
    }
    const Reading r = readPrice(text);
    // Zero is refused with its own message; text that cannot be read gets readPrice's message.
    if (!r.value || r.value->isZero()) {
        refuse(r.value ? QStringLiteral("The amount should be greater than Zero!") : r.message);
        return false;
    }
    grid_.setTypedAmount(row, r.value);
    return true;
}

void frmCharge::deleteRow(int row)
{
    // A row with no line, such as the empty entry row, can only lose a pending department. The
    // notice shows only when there was none to remove.
    if (row < 0 || row >= grid_.rowCount()) {
        if (pendingDept_.erase(row) == 0)
            core::MsgBox(QStringLiteral("Row cannot be deleted because there are no entries yet."), core::MsgIcon::Information,
                         kTitle, core::MsgButtons::OK, this);
        refreshGrid();
        moveTo(row, ColDept);
        return;
    }
    if (core::MsgBox(QStringLiteral("Are you sure to delete the request?"), core::MsgIcon::Question, kTitle,
                     core::MsgButtons::YesNo, this) != core::MsgAnswer::Yes)
        return;
    // The package components are removed before the line itself, while its key can still be read.
    packages_.remove(grid_.line(row).revenueId + QLatin1Char('/') + grid_.line(row).itemId);
    grid_.removeRow(row);
    // Pending departments below the removed row move up one so they stay beside their lines, and
    // the removed row's own pending entry is dropped. For example, a pending entry at row 3 moves
    // to row 2 when row 1 is deleted.
    std::map<int, Department> shifted;
    for (const auto &[r, d] : pendingDept_)
        if (r != row)
            shifted[r > row ? r - 1 : r] = d;
    pendingDept_ = shifted;
    refreshGrid();
    moveTo(row, ColDept);
}

bool frmCharge::applyDiscount(const QString &type, const QString &rate)
{
    const QString code = type.trimmed().toUpper();
    if (code.isEmpty()) {
        refuse(QStringLiteral("Please specify Discount Type!"));
        return false;
    }
    const Reading r = readPrice(rate);
    // Rates above 100 are refused: 20 is taken, 150 is not.
    if (!r.value || *r.value > db::Money::fromInt(100)) {
        refuse(r.value ? QStringLiteral("The discount rate cannot be above 100%.") : r.message);
        return false;
    }
    try {
        // The code must exist as a discount type. Its stored code and description then replace
        // what is shown.
        const std::optional<DiscountType> t = findDiscountType(connection_, code);
        if (!t) {
            refuse(QStringLiteral("Please specify Discount Type!"));
            return false;
        }
        txtDiscType->setText(t->code);
        txtDiscTypeDesc->setText(t->description);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to check the discount type."), e, this);
        return false;
    }
    Discount d;
    d.applied = true;
    // The type is stored as the trimmed, uppercased code, and the rate as read, for example 20 for
    // 20%.
    d.type = code;
    d.ratePercent = *r.value;
    grid_.setDiscount(d);
    // The signal is blocked so that ticking the box does not run its toggled handler, which would
    // reopen the frame and move focus.
    if (!chkDiscount->isChecked()) {
        const QSignalBlocker block(chkDiscount);
        chkDiscount->setChecked(true);
    }
    fraDiscount->hide();
    refreshGrid();
    moveTo(row_, column_);
    txtEntry->setFocus();
    return true;
}

void frmCharge::clearDiscount()
{
    // A default Discount has applied false, so priceGrid applies no discount.
    grid_.setDiscount(Discount());
    fraDiscount->hide();
    refreshGrid();
}

void frmCharge::pickDiscountType()
{
    try {
        // A code that already matches a discount type is taken without showing the list.
        if (const std::optional<DiscountType> t = findDiscountType(connection_, txtDiscType->text())) {
            txtDiscType->setText(t->code);
            txtDiscTypeDesc->setText(t->description);
            txtDiscountRate->setFocus();
            return;
        }
        const QList<DiscountType> types = discountTypes(connection_);
        QList<components::Record> rows;
        for (const DiscountType &t : types) {
            components::Record r;
            r.set(QStringLiteral("Code"), t.code);
            r.set(QStringLiteral("Description"), t.description);
            rows << r;
        }
        const QStringList columns{QStringLiteral("Code"), QStringLiteral("Description")};
        const int index = chooser_ ? chooser_(rows, columns, columns, txtDiscType->text())
                                   : components::showLookupList(rows, columns, columns, txtDiscType->text(),
                                                                QStringLiteral("Discount Type"));
        // A cancelled pick leaves the fields as they were, but focus still moves to the rate.
        if (index >= 0 && index < types.size()) {
            txtDiscType->setText(types.at(index).code);
            txtDiscTypeDesc->setText(types.at(index).description);
        }
        txtDiscountRate->setFocus();
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to list the discount types."), e, this);
    }
}

void frmCharge::listCharges()
{
    try {
        const QList<EnteredCharge> list = enteredCharges(connection_, visit_.hospNum, visit_.idNum);
        mshflexList->setRowCount(int(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            const EnteredCharge &c = list.at(i);
            mshflexList->setItem(i, 0, cell(c.revenueId));
            mshflexList->setItem(i, 1, cell(c.itemId));
            mshflexList->setItem(i, 2, cell(c.description));
            mshflexList->setItem(i, 3, cell(quantityText(c.quantity), true));
            mshflexList->setItem(i, 4, cell(c.amount.toString(2), true));
            mshflexList->setItem(i, 5, cell(c.refNum));
            mshflexList->setItem(i, 6, cell(c.locationId));
        }
        // The notice shows only while the window is visible, so the listing that load runs during
        // construction stays silent.
        if (list.isEmpty() && isVisible())
            core::MsgBox(QStringLiteral("No Charges Entered........"), core::MsgIcon::Information, kTitle,
                         core::MsgButtons::OK, this);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to list the charges entered."), e, this);
    }
}

bool frmCharge::eventFilter(QObject *watched, QEvent *event)
{
    // Esc in the discount type closes the frame and unticks "Discount".
    if (watched == txtDiscType && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // If the box was ticked, unticking it here runs its toggled handler, which also clears the
        // discount from the grid.
        chkDiscount->setChecked(false);
        fraDiscount->hide();
        txtEntry->setFocus();
        return true;
    }
    if (watched == txtEntry && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is the only key that commits a cell; the arrow keys, Home and End move without
            // saving what was typed.
            enterCell(row_, column_, txtEntry->text());
            return true;
        case Qt::Key_Up:
            moveTo(row_ - 1, column_);
            return true;
        case Qt::Key_Down:
            moveTo(row_ + 1, column_);
            return true;
        case Qt::Key_Home:
            moveTo(row_, ColDept);
            return true;
        case Qt::Key_End:
            moveTo(row_, lastEntryColumn(row_));
            return true;
        case Qt::Key_F3:
            deleteRow(row_);
            return true;
        case Qt::Key_Escape:
            // Esc reloads the cell's shown text, which drops the unsaved typing.
            moveTo(row_, column_);
            return true;
        default:
            if (column_ == ColQuantity || column_ == ColUnitPrice || column_ == ColAmount) {
                const QString t = key->text();
                if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit() && t != QLatin1String(".")
                    && t != QLatin1String("/"))
                    return true;   // digits, "." and "/" only
            } else if (!key->text().isEmpty() && key->text().at(0).isLower()) {
                txtEntry->insert(key->text().toUpper());
                return true;
            }
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

frmCharge *showChargeWindow(db::Connection &connection, const QString &hospNum, const QString &idNum,
                            const QString &patientName, const QString &doctorId, QWidget *parent)
{
    QPointer<frmCharge> &window = openWindow();
    // A window that is open for another visit is closed and replaced. The same visit's window is
    // only brought to the front, keeping its unsaved grid.
    if (window && window->visit().idNum != idNum.trimmed()) {
        window->close();
        window = nullptr;
    }
    if (!window)
        window = new frmCharge(connection, hospNum, idNum, patientName, doctorId, parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

bool chargeWindowOpen() { return !openWindow().isNull() && openWindow()->isVisible(); }

} // namespace charges

namespace charges {

// Returns true once the charges are saved, even when printing fails. The grid's lines and priced
// results go into the request row for row, so the save sees the same figures the clerk saw.
bool frmCharge::saveAndPrint()
{
    const core::HospitalSettings &h = core::hospitalSettings();
    ChargeSaveRequest request;
    request.hospNum = visit_.hospNum;
    request.idNum = visit_.idNum;
    request.requestDept = lblDeptCode->text().trimmed();
    request.doctorId = txtDoctorID->text().trimmed();
    request.remarks = txtRemarks ? txtRemarks->text() : QString();
    request.lines = grid_.lines();
    for (int i = 0; i < grid_.rowCount(); ++i)
        request.priced.lines.append(grid_.priced(i));
    request.priced.totals = grid_.totals();
    request.discount = grid_.discount();
    request.discountDescription = txtDiscTypeDesc->text().trimmed();
    // The unused items of a package whose posted lines are all deleted again are not recorded.
    for (const PackageComponent &u : std::as_const(unusedPackageItems_))
        if (std::any_of(request.lines.begin(), request.lines.end(),
                        [&u](const ChargeLine &l) { return l.packageId == u.packageId && l.itemId != u.packageId; }))
            request.unusedPackageItems.append(u);
    // "Y" only when the box is ticked and a discount was applied; the flag is passed on to the
    // slip printing.
    const QString discountFlag = chkDiscount->isChecked() && request.discount.applied ? QStringLiteral("Y") : QStringLiteral("N");
    // The checks that need no answer from the clerk come first, so nothing is asked in vain.
    try {
        if (const QString refused = chargeSaveRefusal(connection_, request); !refused.isEmpty()) {
            core::MsgBox(refused, core::MsgIcon::Warning, QStringLiteral("Post Charge"), core::MsgButtons::OK, this);
            return false;
        }
        // With validation on, any line that firstInvalidLine rejects stops the save before the
        // clerk is asked anything.
        if (h.isAllowValidationOnChargingEntries && firstInvalidLine(connection_, visit_, request.lines) >= 0) {
            core::MsgBox(QStringLiteral("Please enter correct Department or item code!"), core::MsgIcon::Warning,
                         QStringLiteral("Post Charge"), core::MsgButtons::OK, this);
            return false;
        }
        // An empty answer, including a cancelled box, stops the save; the prompt is prefilled with
        // the visit's current approval number.
        if (h.isAllowPromptApprovalNumEntry) {
            const QString answer = core::InputBox(QStringLiteral("Approval Number"), QStringLiteral("Approval Number"),
                                                  clinical::currentApprovalNumber(connection_, visit_.idNum).trimmed(), this);
            if (answer.trimmed().isEmpty()) {
                core::MsgBox(QStringLiteral("Please enter Approval Number and click ok for verification."),
                             core::MsgIcon::Information, kTitle, core::MsgButtons::OK, this);
                return false;
            }
            request.approvalNum = answer.trimmed();
        }
        // A card number is asked for only when the visit has a card on record. Closing the card
        // dialog without accepting leaves the number empty, and the save still goes on.
        if (visitCard(connection_, visit_.idNum).found) {
            if (cardChooser_) {
                request.cardNumber = cardChooser_();
            } else {
                frmPatientCard card(connection_, this);
                card.exec();
                if (card.Accepted())
                    request.cardNumber = card.CardNo();
            }
        }
        lastSlip_ = saveCharges(connection_, request).refNum;
    } catch (const ChargeRefused &e) {
        core::MsgBox(e.message(), core::MsgIcon::Warning, e.title(), core::MsgButtons::OK, this);
        return false;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The charges were not saved; nothing was written. Please save again."), e, this,
                        QStringLiteral("Application Error"));
        return false;
    }
    // Saved: the slip prints after the commit; a printing failure leaves the charges saved.
    grid_.clear();
    // The package items collected for this save are cleared together with the grid, so they are
    // not recorded again.
    unusedPackageItems_.clear();
    txtRemarks->clear();
    refreshGrid();
    listCharges();
    try {
        if (slipPrinter_) {
            slipPrinter_(lastSlip_, false, discountFlag);
        } else {
            PrepareChargeSlip(connection_, lastSlip_, visit_.idNum, false, discountFlag);
            reports::ShowReport(false, QStringLiteral("Print ChargeSlip"), false, this);
        }
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The charges were saved as %1, but the slip could not be printed. Reprint it from the list.")
                            .arg(lastSlip_),
                        e, this);
        // Returns true but leaves the window open, so the slip can be reprinted from the list.
        return true;
    }
    close();
    return true;
}

void frmCharge::viewPackages()
{
    frmOPDPackage w(connection_, QStringLiteral("Post Charges"), this);
    if (w.exec() == QDialog::Accepted)
        postPackage(w.choice());
}

int frmCharge::postPackage(const PackageChoice &choice)
{
    // A rejected package choice posts nothing and returns 0.
    if (!choice.accepted())
        return 0;
    const int posted = postIntoChargeGrid(grid_, choice.used);
    // Each unused item of the package is kept for the next save, which records only those whose
    // package still has a posted line.
    for (const PackageItem &u : choice.unused)
        unusedPackageItems_.append(unusedComponentOf(u));
    refreshGrid();
    // The cursor goes to the empty entry row after the posted lines.
    moveTo(grid_.rowCount(), ColDept);
    return posted;
}

bool frmCharge::cancelListRow(int row)
{
    if (row < 0 || row >= mshflexList->rowCount())
        return false;
    // The item is rebuilt from the list's cells; a missing cell reads as "".
    auto text = [&](int col) { return mshflexList->item(row, col) ? mshflexList->item(row, col)->text().trimmed() : QString(); };
    ChargedItem item;
    item.hospNum = visit_.hospNum;
    item.idNum = visit_.idNum;
    item.revenueId = text(0);
    item.itemId = text(1);
    item.quantity = db::Money::fromText(text(3));
    item.amount = db::Money::fromText(text(4));
    item.refNum = text(5);
    item.locationId = text(6);
    try {
        // A non-positive amount or a blank item counts as already cancelled, and no database check
        // runs.
        QString refused = item.amount <= db::Money() || item.itemId.isEmpty() ? QStringLiteral("You have already Cancelled this item!")
                                                                               : cancelRefusal(connection_, item);
        if (!refused.isEmpty()) {
            core::MsgBox(refused, core::MsgIcon::Information, QStringLiteral("Message"), core::MsgButtons::OK, this);
            return false;
        }
        if (core::MsgBox(QStringLiteral("Are you sure you want to Cancel this Charge?"), core::MsgIcon::Question, kTitle,
                         core::MsgButtons::YesNo, this)
            != core::MsgAnswer::Yes)
            return false;
        cancelCharge(connection_, item);
    } catch (const ChargeRefused &e) {
        core::MsgBox(e.message(), core::MsgIcon::Information, e.title(), core::MsgButtons::OK, this);
        // The list is read again after a refusal so it shows the charges as they now stand.
        listCharges();
        return false;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to cancel the charge."), e, this);
        return false;
    }
    listCharges();
    return true;
}

void frmCharge::reprintListRow(int row)
{
    if (row < 0 || row >= mshflexList->rowCount() || !mshflexList->item(row, 5))
        return;
    // The slip's reference is taken from column 5 of the chosen row.
    const QString refNum = mshflexList->item(row, 5)->text().trimmed();
    try {
        if (slipPrinter_) {
            // The second argument is true for a reprint and false after a save; a reprint always
            // passes the discount flag "N".
            slipPrinter_(refNum, true, QStringLiteral("N"));
            return;
        }
        PrepareChargeSlip(connection_, refNum, visit_.idNum, true);
        reports::ShowReport(false, QStringLiteral("Print ChargeSlip"), false, this);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to reprint the charge slip."), e, this);
    }
}

} // namespace charges
