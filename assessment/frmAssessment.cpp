/*
 * Runs the cash assessment entry window. There is one grid row per AssessmentLine in lines_, and
 * priceLines prices them into priced_; the two lists stay index-aligned. A cell edit raises
 * itemChanged, which defers enterCell. That hands the text to the enter method for the column,
 * which looks the entry up, updates lines_, calls reprice to refresh priced_, every row and the
 * total, and then calls moveOn to open the next editable cell or add a line. showRow rewrites a
 * row with updating_ set so its own item changes are ignored. Saving validates, writes through
 * saveAssessment and prints after the commit, and packages are posted through postIntoAssessment.
 */
#include "assessment/frmAssessment.h"
#include "assessment/PackagePosting.h"
#include "assessment/frmCashCM.h"
#include "charges/frmPackage.h"

#include "assessment/frmAssessStatus.h"
#include "assessment/frmChargeSlipNo.h"
#include "charges/ChargeItems.h"
#include "clinical/frmRemarks.h"
#include "clinical/frmSearch.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "db/Error.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace assessment {

using db::Money;

namespace {

// The limit that moveOn applies when it adds a line.
constexpr int kMaxLines = 8;

// Trimmed and upper-cased so comparisons with the literal client names are exact.
QString clientName() { return core::hospitalSettings().ClientName.trimmed().toUpper(); }

// The discount tick shows only when the hospital allows assessment discounts and the session holds
// the discount right.
bool discountShown()
{
    return core::hospitalSettings().isAllowAssessmentDiscount && core::session().AssessmentDiscountRight;
}

} // namespace

frmAssessment::frmAssessment(db::Connection &connection, const AssessmentVisit &visit, bool fromClinicalWindow,
                             QWidget *parent)
    : QDialog(parent), connection_(connection), visit_(visit)
{
    const core::HospitalSettings &h = core::hospitalSettings();
    // The two switches are copied once; item lookups, stock checks and the save checks use these
    // copies for the window's life.
    switches_.rateG = h.IsAllowOPDAssessmentRateG;
    switches_.allowZeroOnHand = h.AllowZeroOnHand;

    setObjectName(QStringLiteral("frmAssessment"));
    setWindowTitle(fromClinicalWindow ? QStringLiteral("CASH ASSESSMENT ENTRY") : QStringLiteral("Assessment Entry"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);

    // The band on top, with the rate banner.
    fraBand = new QFrame(this);
    fraBand->setObjectName(QStringLiteral("fraBand"));
    fraBand->setStyleSheet(QStringLiteral("QFrame#fraBand { background: #003366; } QLabel { color: white; }"));
    auto *band = new QHBoxLayout(fraBand);
    auto *cash = new QLabel(QStringLiteral("Cash Patient"), fraBand);
    QFont bandFont = cash->font();
    bandFont.setPointSize(bandFont.pointSize() + 6);
    bandFont.setBold(true);
    cash->setFont(bandFont);
    band->addWidget(cash);
    lblBanner = new QLabel(fraBand);
    lblBanner->setObjectName(QStringLiteral("lblBanner"));
    lblBanner->setStyleSheet(QStringLiteral("color: yellow; font-weight: bold;"));
    band->addWidget(lblBanner, 1, Qt::AlignRight);
    layout->addWidget(fraBand);

    // The patient and the requesting doctor.
    auto *patient = new QGridLayout;
    auto box = [this](const char *name, bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    txtSname = box("txtSname", false);
    txtSname->setMaxLength(30);
    txtHospNum = box("txtHospNum", true);
    txtIdnum = box("txtIdnum", true);
    txtDoctorID = box("txtDoctorID", false);
    txtDoctor = box("txtDoctor", false);
    // The visit's name is cut to 30 characters to fit the box's limit.
    txtSname->setText(visit.patientName.left(30));
    txtHospNum->setText(visit.hospNum);
    txtIdnum->setText(visit.idNum);
    txtDoctorID->setText(visit.doctorId);
    patient->addWidget(new QLabel(QStringLiteral("Patient Name:"), this), 0, 0);
    patient->addWidget(txtSname, 0, 1, 1, 3);
    patient->addWidget(new QLabel(QStringLiteral("Hospital #:"), this), 1, 0);
    patient->addWidget(txtHospNum, 1, 1);
    patient->addWidget(new QLabel(QStringLiteral("Admission #:"), this), 1, 2);
    patient->addWidget(txtIdnum, 1, 3);
    patient->addWidget(new QLabel(QStringLiteral("Requesting Doctor:"), this), 2, 0);
    patient->addWidget(txtDoctorID, 2, 1);
    patient->addWidget(txtDoctor, 2, 2, 1, 2);
    layout->addLayout(patient);

    // Stat, its mark-up panel and the discount.
    auto *options = new QHBoxLayout;
    chkStat = new QCheckBox(QStringLiteral("Stat"), this);
    chkStat->setObjectName(QStringLiteral("chkStat"));
    options->addWidget(chkStat);
    PcMarkUp = new QFrame(this);
    PcMarkUp->setObjectName(QStringLiteral("PcMarkUp"));
    auto *markUp = new QHBoxLayout(PcMarkUp);
    markUp->setContentsMargins(0, 0, 0, 0);
    markUp->addWidget(new QLabel(QStringLiteral("Default"), PcMarkUp));
    // The default mark-up percent is 20 for client QUEP and 30 otherwise; statOptions reads the
    // box on each reprice.
    txtMarkUp = new QLineEdit(clientName() == QLatin1String("QUEP") ? QStringLiteral("20") : QStringLiteral("30"), PcMarkUp);
    txtMarkUp->setObjectName(QStringLiteral("txtMarkUp"));
    txtMarkUp->setMaximumWidth(50);
    markUp->addWidget(txtMarkUp);
    markUp->addWidget(new QLabel(QStringLiteral("%"), PcMarkUp));
    cmdMarkUp = new QPushButton(QStringLiteral("Mark Up"), PcMarkUp);
    cmdMarkUp->setObjectName(QStringLiteral("cmdMarkUp"));
    cmdMarkUp->setAutoDefault(false);
    markUp->addWidget(cmdMarkUp);
    // The mark-up panel stays hidden until statClicked shows it.
    PcMarkUp->setVisible(false);
    options->addWidget(PcMarkUp);
    options->addStretch(1);
    chkDiscount = new QCheckBox(QStringLiteral("Discount"), this);
    chkDiscount->setObjectName(QStringLiteral("chkDiscount"));
    chkDiscount->setVisible(discountShown());
    options->addWidget(chkDiscount);
    layout->addLayout(options);

    fraDiscount = new QFrame(this);
    fraDiscount->setObjectName(QStringLiteral("fraDiscount"));
    fraDiscount->setFrameShape(QFrame::StyledPanel);
    auto *disc = new QHBoxLayout(fraDiscount);
    disc->addWidget(new QLabel(QStringLiteral("Discount Type/Rate"), fraDiscount));
    txtDiscType = new QLineEdit(fraDiscount);
    txtDiscType->setObjectName(QStringLiteral("txtDiscType"));
    txtDiscType->setMaximumWidth(70);
    disc->addWidget(txtDiscType);
    txtDiscTypeDesc = new QLineEdit(fraDiscount);
    txtDiscTypeDesc->setObjectName(QStringLiteral("txtDiscTypeDesc"));
    txtDiscTypeDesc->setReadOnly(true);
    disc->addWidget(txtDiscTypeDesc, 1);
    cmdDiscSearch = new QPushButton(QStringLiteral("..."), fraDiscount);
    cmdDiscount = new QPushButton(QStringLiteral("&Save"), fraDiscount);
    cmdCancelDiscount = new QPushButton(QStringLiteral("&Cancel"), fraDiscount);
    for (QPushButton *b : {cmdDiscSearch, cmdDiscount, cmdCancelDiscount}) {
        b->setAutoDefault(false);
        disc->addWidget(b);
    }
    cmdDiscSearch->setObjectName(QStringLiteral("cmdDiscSearch"));
    cmdDiscount->setObjectName(QStringLiteral("cmdDiscount"));
    cmdCancelDiscount->setObjectName(QStringLiteral("cmdCancelDiscount"));
    // The discount panel opens when the Discount tick is set.
    fraDiscount->setVisible(false);
    layout->addWidget(fraDiscount);

    grdTable = new QTableWidget(this);
    grdTable->setObjectName(QStringLiteral("grdTable"));
    grdTable->installEventFilter(this);
    layout->addWidget(grdTable, 1);
    auto *hint = new QLabel(QStringLiteral(" Press Enter to see all the Departments under column Dept.Code."), this);
    layout->addWidget(hint);

    auto *bottom = new QHBoxLayout;
    auto button = [&](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    cmdSave = button(QStringLiteral("&Save"), "cmdSave");
    cmdPrint = button(QStringLiteral("Save/&Print"), "cmdPrint");
    cmdClear = button(QStringLiteral("Cl&ear"), "cmdClear");
    cmdClose = button(QStringLiteral("&Close"), "cmdClose");
    cmdViewPackage = button(QStringLiteral("&View Package"), "cmdViewPackage");
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(QStringLiteral("Total Amount"), this));
    txtGross = new QLineEdit(QStringLiteral("0.00"), this);
    txtGross->setObjectName(QStringLiteral("txtGross"));
    txtGross->setReadOnly(true);
    txtGross->setAlignment(Qt::AlignRight);
    txtGross->setMaximumWidth(140);
    bottom->addWidget(txtGross);
    layout->addLayout(bottom);

    setUpGrid();
    // The window is wider when the discount columns can show.
    resize(h.isAllowAssessmentDiscount ? 1040 : 880, 560);

    connect(chkStat, &QCheckBox::clicked, this, &frmAssessment::statClicked);
    // The typed percent takes effect through reprice; markUpApplied_ then stops statClicked from
    // showing the panel again.
    connect(cmdMarkUp, &QPushButton::clicked, this, [this] {
        reprice();
        PcMarkUp->setVisible(false);
        markUpApplied_ = true;
        if (!txtSname->text().trimmed().isEmpty())
            cmdSave->setFocus();
    });
    connect(txtMarkUp, &QLineEdit::returnPressed, cmdMarkUp, &QPushButton::click);
    connect(chkDiscount, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            fraDiscount->setVisible(true);
        else
            cancelDiscount();
    });
    // The pick list is built in the same order as types, so the index of the picked text selects
    // its type; cancelling leaves both boxes as they were.
    connect(cmdDiscSearch, &QPushButton::clicked, this, [this] {
        try {
            QStringList items;
            const QList<charges::DiscountType> types = charges::discountTypes(connection_);
            for (const charges::DiscountType &t : types)
                items << t.code + QStringLiteral(" - ") + t.description;
            bool ok = false;
            const QString picked = QInputDialog::getItem(this, QStringLiteral("Discount Type"), QStringLiteral("Discount type:"),
                                                         items, 0, false, &ok);
            const int i = int(items.indexOf(picked));
            if (ok && i >= 0) {
                txtDiscType->setText(types.at(i).code);
                txtDiscTypeDesc->setText(types.at(i).description);
            }
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("Unable to list the discount types."), e, this);
        }
    });
    // Editing the code clears its description, so saveDiscount refuses it until Enter or the
    // search finds it again.
    connect(txtDiscType, &QLineEdit::textEdited, this, [this](const QString &t) {
        txtDiscType->setText(t.toUpper());
        txtDiscTypeDesc->clear();
    });
    // An unknown code leaves the description empty.
    connect(txtDiscType, &QLineEdit::returnPressed, this, [this] {
        try {
            if (const auto t = charges::findDiscountType(connection_, txtDiscType->text()))
                txtDiscTypeDesc->setText(t->description);
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("Unable to read the discount type."), e, this);
        }
    });
    connect(cmdDiscount, &QPushButton::clicked, this, &frmAssessment::saveDiscount);
    connect(cmdCancelDiscount, &QPushButton::clicked, this, &frmAssessment::cancelDiscount);
    connect(txtSname, &QLineEdit::textEdited, this, [this](const QString &t) { txtSname->setText(t.toUpper()); });
    connect(txtDoctorID, &QLineEdit::textEdited, this, [this](const QString &t) { txtDoctorID->setText(t.toUpper()); });
    connect(txtDoctorID, &QLineEdit::returnPressed, this, &frmAssessment::lookUpDoctor);
    connect(txtDoctor, &QLineEdit::textEdited, this, [this](const QString &t) { txtDoctor->setText(t.toUpper()); });
    // Enter on the doctor's name jumps to the first line's department.
    connect(txtDoctor, &QLineEdit::returnPressed, this, [this] { editCell(0, Dept); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { save(false); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { save(true); });
    // Clear blanks the current line in place, keeping its row, and reprices.
    connect(cmdClear, &QPushButton::clicked, this, [this] {
        const int row = grdTable->currentRow();
        if (row < 0 || row >= lines_.size())
            return;
        lines_[row] = AssessmentLine();
        reprice();
    });
    connect(cmdClose, &QPushButton::clicked, this, &frmAssessment::reject);
    connect(cmdViewPackage, &QPushButton::clicked, this, &frmAssessment::viewPackage);
    // Changes made while updating_ is set come from showRow and are ignored.
    connect(grdTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (updating_)
            return;
        const int row = item->row(), column = item->column();
        // enterCell runs after the current event returns; the text is copied now because showRow
        // replaces the cell's item.
        QTimer::singleShot(0, this, [this, row, column, text = item->text()] { enterCell(row, column, text); });
    });

    // The doctor of the visit, when the opener gave one.
    if (!visit.doctorId.trimmed().isEmpty() && visit.doctorId.trimmed() != QLatin1String("0")) {
        try {
            txtDoctor->setText(doctorName(connection_, visit.doctorId));
        } catch (const db::DbError &) {
            txtDoctor->clear();
        }
    }
    // "Stat" on a fixed holiday or on the weekend.
    if (h.IsOPDstatRate) {
        try {
            if (statOnOpening(connection_, clientName(), h.OPDWeekendStatTimeStart, h.OPDWeekendStatTimeEnd)) {
                chkStat->setChecked(true);
                statClicked();
            }
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("Unable to read the server's date."), e, this);
        }
    }
    // The rate banner: shown with the settings-driven mark-up, asking the server at most once a
    // second while the window is open.
    fraBand->setVisible(!h.isAllowNewOPStatRate || h.isAssesmentMarkUp);
    if (h.isAllowNewOPStatRate && h.isAssesmentMarkUp) {
        // The closure reads the context and turns it into the banner text; any failure gives an
        // empty text, which tick shows as a blank label.
        banner_ = std::make_unique<RateBanner>([this]() -> QString {
            try {
                return bannerMessage(bannerCondition(AssessmentContext::read(connection_)));
            } catch (const std::exception &) {
                return QString();
            }
        });
        timer_ = new QTimer(this);
        // Every 100 ms tick types the next character; tick also runs once now, so the first
        // character shows at once.
        timer_->setInterval(100);
        connect(timer_, &QTimer::timeout, this, &frmAssessment::tick);
        timer_->start();
        tick();
    }
}

frmAssessment::~frmAssessment() = default;

void frmAssessment::tick()
{
    if (!banner_)
        return;
    // The message typed out one character per tick, then again.
    const QString text = banner_->text();
    // typed_ cycles from 1 up to the text's length and back to 1: for a 3-character text it runs
    // 1, 2, 3, 1. An empty text resets it to 0, and the modulo keeps it in range when the text
    // gets shorter.
    typed_ = text.isEmpty() ? 0 : (typed_ % int(text.size())) + 1;
    lblBanner->setText(text.left(typed_));
}

void frmAssessment::setUpGrid()
{
    const bool discount = core::hospitalSettings().isAllowAssessmentDiscount;
    // updating_ keeps the clearing and the new blank row from reaching enterCell.
    updating_ = true;
    grdTable->clear();
    grdTable->setColumnCount(ColumnCount);
    QStringList headers;
    for (int c = 0; c < ColumnCount; ++c)
        headers << QString();
    headers[Dept] = QStringLiteral("Department");
    headers[Code] = QStringLiteral("Code");
    headers[Particular] = QStringLiteral("Particular");
    headers[Price] = QStringLiteral("Price");
    headers[Quantity] = QStringLiteral("Quantity");
    headers[Amount] = QStringLiteral("Amount");
    headers[Stat] = QStringLiteral("Stat");
    if (discount) {
        headers[Discount] = QStringLiteral("Discount");
        headers[DiscAmt] = QStringLiteral("Disc. Amt");
    }
    grdTable->setHorizontalHeaderLabels(headers);
    // Any column with width 0 is hidden; Discount and DiscAmt are also hidden when the setting is
    // off.
    const int widths[ColumnCount] = {0, 80, 80, 300, 80, 70, 90, 0, 0, 0, 0, 40, 0, 70, 80};
    for (int c = 0; c < ColumnCount; ++c) {
        const bool hidden = widths[c] == 0 || ((c == Discount || c == DiscAmt) && !discount);
        grdTable->setColumnHidden(c, hidden);
        grdTable->setColumnWidth(c, widths[c]);
    }
    grdTable->verticalHeader()->setDefaultSectionSize(22);
    grdTable->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTable->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                              | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The grid restarts with a single blank line and no prices.
    lines_ = {AssessmentLine()};
    priced_.clear();
    grdTable->setRowCount(1);
    updating_ = false;
    showRow(0);
}

// Decides which cells of a line can be typed into; showRow turns the answer into the editable
// flag, and eventFilter and moveOn use it to pick cells. Rows out of range are closed.
bool frmAssessment::cellOpen(int row, int column) const
{
    if (row < 0 || row >= lines_.size())
        return false;
    const AssessmentLine &l = lines_.at(row);
    switch (column) {
    case Dept: return true;
    // Code opens once a department is chosen, unless the line is a direct amount.
    case Code: return !l.revenueId.isEmpty() && !l.directAmount;
    case Price: return l.variablePrice && !l.isDoctorFee();
    case Quantity: return !l.itemId.isEmpty() && !l.isDoctorFee() && !l.directAmount;
    // Amount is typed only for doctor fees and direct amounts, whose quantity stays closed.
    case Amount: return l.isDoctorFee() || l.directAmount;
    // Only client TALVO gets a per-line Stat cell, and only on laboratory lines.
    case Stat: return clientName() == QLatin1String("TALVO") && l.isLaboratory();
    default: return false;
    }
}

void frmAssessment::showRow(int row)
{
    // The previous flag is restored, so a showRow inside setUpGrid leaves it set for the caller.
    const bool was = updating_;
    updating_ = true;
    const AssessmentLine &l = lines_.at(row);
    // A line with no priced entry yet, such as a freshly added blank line, shows default figures.
    const PricedAssessmentLine p = row < priced_.size() ? priced_.at(row) : PricedAssessmentLine();
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << QString();
    cells[Dept] = l.revenueId;
    cells[Code] = l.itemId;
    cells[Particular] = l.description;
    if (!l.itemId.isEmpty() && !l.isDoctorFee())
        cells[Price] = l.price.toString(2);
    if (!l.quantity.isZero())
        cells[Quantity] = l.quantity.toString(l.quantity.units() % Money::Scale ? 2 : 0);
    if (l.isPriced())
        cells[Amount] = p.amount.toString(2);
    // Columns 7 to 10 and 12 carry the stock location or item list, a zero-price flag, the
    // inventory search flag, the location and the specimen.
    cells[7] = l.stockItem ? l.locationId : l.withItems;
    cells[8] = l.price.isZero() ? QStringLiteral("Y") : QStringLiteral("N");
    cells[9] = l.searchInventory ? QStringLiteral("Y") : QStringLiteral("N");
    cells[10] = l.locationId;
    cells[Stat] = l.isPriced() ? p.statCell : QString();
    cells[12] = l.specimenId;
    if (discountApplied_ && l.isPriced()) {
        cells[Discount] = p.discountRate.toString(0) + QStringLiteral(" %");
        cells[DiscAmt] = p.discount.toString(2);
    }
    for (int c = 0; c < ColumnCount; ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // Items are rebuilt on each call, so the editable flag follows the line's current state.
        if (cellOpen(row, c))
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (c == Price || c == Quantity || c == Amount || c == DiscAmt)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdTable->setItem(row, c, item);
    }
    updating_ = was;
}

// The priced lines other than row, handed to the item lookup so it can compare the new entry
// against lines already entered.
QList<AssessmentLine> frmAssessment::othersThan(int row) const
{
    QList<AssessmentLine> others;
    for (int i = 0; i < lines_.size(); ++i)
        if (i != row && lines_.at(i).isPriced())
            others << lines_.at(i);
    return others;
}

StatOptions frmAssessment::statOptions() const
{
    StatOptions o;
    o.stat = chkStat->isChecked();
    // The mark-up percent is read from the box text each time the lines are priced.
    o.percent = Money::fromText(txtMarkUp->text().trimmed());
    o.clientName = clientName();
    o.checkLabSection = core::hospitalSettings().IsAllowOPDCheckLabSection;
    return o;
}

void frmAssessment::reprice()
{
    try {
        // The context is read again on every reprice, and whenever a discount is applied its rates
        // are reread for the current lines.
        const AssessmentContext context = AssessmentContext::read(connection_);
        priced_ = priceLines(lines_, statOptions(), context);
        if (discountApplied_) {
            discountRates_ = readDiscountRates(connection_, discountType_, lines_);
            applyDiscount(lines_, priced_, discountRates_);
        }
    } catch (const std::exception &e) {
        // On failure priced_, the grid and the total keep their previous values.
        core::showError(QStringLiteral("Unable to price the assessment."), e, this);
        return;
    }
    for (int r = 0; r < lines_.size(); ++r) {
        // The stat cell decided by pricing is written back into the line, so the next pricing
        // starts from it.
        lines_[r].statCell = priced_.value(r).statCell;
        showRow(r);
    }
    const AssessmentTotals t = totals(priced_);
    // The total box shows the net of all priced lines.
    txtGross->setText(t.net.toString(2));
}

void frmAssessment::editCell(int row, int column)
{
    if (row < 0 || row >= grdTable->rowCount())
        return;
    // The cell becomes current and the grid gets focus even when the cell cannot be edited.
    grdTable->setCurrentCell(row, column);
    grdTable->setFocus();
    if (QTableWidgetItem *item = grdTable->item(row, column); item && (item->flags() & Qt::ItemIsEditable))
        grdTable->editItem(item);
}

void frmAssessment::moveOn(int row, int column)
{
    // Tries, in this order, the open cells after the one just left; a column outside the list,
    // such as Particular, goes straight to the next line. For example, leaving Code on a
    // fixed-price item skips the closed Price and opens Quantity.
    static const int order[] = {Dept, Code, Price, Quantity, Amount, Stat};
    bool after = false;
    for (const int c : order) {
        if (c == column) {
            after = true;
            continue;
        }
        if (after && cellOpen(row, c)) {
            editCell(row, c);
            return;
        }
    }
    // The next line; leaving the last one adds a line, up to the limit.
    if (row + 1 < lines_.size()) {
        editCell(row + 1, Dept);
        return;
    }
    // At 8 lines, for any client but ZAR, the user is told and focus goes to Save instead of a new
    // line being added.
    if (lines_.size() >= kMaxLines && clientName() != QLatin1String("ZAR")) {
        core::MsgBox(QStringLiteral("Data entry is limited to 8 items only."), core::MsgIcon::Information, QString(),
                     core::MsgButtons::OK, this);
        cmdSave->setFocus();
        return;
    }
    // The new line has no priced entry until the next reprice, so showRow draws it blank.
    lines_ << AssessmentLine();
    grdTable->setRowCount(int(lines_.size()));
    showRow(int(lines_.size()) - 1);
    editCell(int(lines_.size()) - 1, Dept);
}

void frmAssessment::enterCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= lines_.size())
        return;
    // Lookup and database errors are shown, and the row is redrawn from lines_ so the typed text
    // is undone.
    try {
        switch (column) {
        case Dept: enterDepartment(row, text); break;
        case Code: enterCode(row, text); break;
        case Price: enterPrice(row, text); break;
        case Quantity: enterQuantity(row, text); break;
        case Amount: enterAmount(row, text); break;
        case Stat:
            // Only Y, in either case, sets the stat cell; anything else stores N.
            lines_[row].statCell = text.trimmed().toUpper() == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
            reprice();
            moveOn(row, column);
            break;
        default: break;
        }
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to look the entry up."), e, this);
        showRow(row);
    }
}

void frmAssessment::enterDepartment(int row, const QString &text)
{
    QString code = text.trimmed().toUpper();
    AssessmentLine line;
    // findDepartment fills a fresh line, so choosing a department discards the row's previous
    // item, price and quantity.
    DepartmentAnswer answer = findDepartment(connection_, code, &line);
    if (!answer.found) {
        // With no match and no search hits the entry is refused; otherwise the search window opens
        // on the typed code, and its result is looked up again.
        if (answer.searchCount < 1) {
            core::MsgBox(QStringLiteral("Item does not exists."), core::MsgIcon::Warning, QString(), core::MsgButtons::OK, this);
            showRow(row);
            return;
        }
        clinical::frmSearch search(connection_, this);
        search.search(code);
        search.exec();
        if (!search.Valid() || !findDepartment(connection_, search.ResultCode(), &line).found) {
            showRow(row);
            return;
        }
    }
    lines_[row] = line;
    reprice();
    moveOn(row, Dept);
}

void frmAssessment::enterCode(int row, const QString &text)
{
    // The lookup edits the row's line in place; before restores it when the user cancels or the
    // item is refused.
    AssessmentLine &line = lines_[row];
    const AssessmentLine before = line;
    const ItemAnswer answer = lookUpItem(connection_, switches_, line, text.toUpper(), othersThan(row));
    QString message = answer.message;
    // Several candidates are offered in a list; the chosen one goes through takeItem, whose
    // message is checked like the lookup's.
    if (!answer.candidates.isEmpty()) {
        QStringList items;
        for (const AssessmentLine &c : answer.candidates)
            items << c.itemId + QStringLiteral(" - ") + c.description + QStringLiteral("   ") + c.price.toDisplay(2);
        bool ok = false;
        const QString picked = QInputDialog::getItem(this, QStringLiteral("Assessment"), QStringLiteral("Choose the item:"),
                                                     items, 0, false, &ok);
        const int i = int(items.indexOf(picked));
        if (!ok || i < 0) {
            line = before;
            showRow(row);
            return;
        }
        message = takeItem(connection_, switches_, line, answer.candidates.at(i), othersThan(row));
    }
    // A refusal restores the line without its code and shows the message, as a titled warning when
    // it ends with "already selected.". The Code cell is then reopened.
    if (!message.isEmpty()) {
        line = before;
        line.itemId.clear();
        const bool titled = message.endsWith(QLatin1String("already selected."));
        core::MsgBox(message, titled ? core::MsgIcon::Warning : core::MsgIcon::None,
                     titled ? QStringLiteral("Assessment") : QString(), core::MsgButtons::OK, this);
        showRow(row);
        editCell(row, Code);
        return;
    }
    // The specimen of a laboratory exam, asked only when the exam has several.
    if (line.isLaboratory() && core::hospitalSettings().IsAllowOPDShowLabSpecimen)
        line.specimenId = clinical::chooseSpecimen(connection_, line.itemId, this);
    reprice();
    moveOn(row, Code);
}

void frmAssessment::enterPrice(int row, const QString &text)
{
    const charges::Reading r = charges::readPrice(text);
    if (!r.value) {
        core::MsgBox(r.message, core::MsgIcon::Warning, QString(), core::MsgButtons::OK, this);
        showRow(row);
        return;
    }
    lines_[row].price = *r.value;
    // A price typed on a line without a quantity sets the quantity to 1, so a price of 250 prices
    // the line at 250.
    if (lines_[row].quantity.isZero())
        lines_[row].quantity = Money::fromInt(1);
    reprice();
    moveOn(row, Price);
}

void frmAssessment::enterQuantity(int row, const QString &text)
{
    // A blank quantity is refused and the cell reopened.
    if (text.trimmed().isEmpty()) {
        core::MsgBox(QStringLiteral("Input quantity."), core::MsgIcon::Warning, QString(), core::MsgButtons::OK, this);
        showRow(row);
        editCell(row, Quantity);
        return;
    }
    const charges::Reading r = charges::readQuantity(text);
    if (!r.value) {
        core::MsgBox(r.message, core::MsgIcon::Warning, QString(), core::MsgButtons::OK, this);
        showRow(row);
        editCell(row, Quantity);
        return;
    }
    // The stock check runs before the quantity is stored, so a refusal keeps the old quantity.
    const QString stock = stockRefusal(connection_, switches_, lines_.at(row), *r.value);
    if (!stock.isEmpty()) {
        core::MsgBox(stock, core::MsgIcon::Critical, QStringLiteral("Notification"), core::MsgButtons::OK, this);
        showRow(row);
        return;
    }
    lines_[row].quantity = *r.value;
    // Client TALVO marks each laboratory line's own Stat cell, from the tick at first.
    if (clientName() == QLatin1String("TALVO") && lines_[row].isLaboratory())
        lines_[row].statCell = chkStat->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    reprice();
    moveOn(row, Quantity);
}

void frmAssessment::enterAmount(int row, const QString &text)
{
    const charges::Reading r = charges::readPrice(text);
    if (!r.value) {
        core::MsgBox(r.message, core::MsgIcon::Warning, QString(), core::MsgButtons::OK, this);
        showRow(row);
        return;
    }
    // The amount is read with the price rules and kept as the line's typed amount for pricing.
    lines_[row].typedAmount = *r.value;
    reprice();
    moveOn(row, Amount);
}

void frmAssessment::statClicked()
{
    reprice();
    // The mark-up panel opens only when the settings-driven mark-up is not in force, no mark-up
    // has been applied in this window, the client is not VRT and Stat is now ticked.
    const bool fixedPass = !(core::hospitalSettings().isAllowNewOPStatRate && core::hospitalSettings().isAssesmentMarkUp);
    if (fixedPass && !markUpApplied_ && clientName() != QLatin1String("VRT") && chkStat->isChecked()) {
        PcMarkUp->setVisible(true);
        txtMarkUp->setFocus();
    }
}

void frmAssessment::saveDiscount()
{
    const QString type = txtDiscType->text().trimmed();
    // The description is filled only by a successful lookup or pick, so both boxes must be set.
    if (type.isEmpty() || txtDiscTypeDesc->text().trimmed().isEmpty()) {
        core::MsgBox(QStringLiteral("Please specify Discount Type!"), core::MsgIcon::None, QString(), core::MsgButtons::OK, this);
        txtDiscType->setFocus();
        return;
    }
    discountType_ = type;
    // From here every reprice rereads and applies this type's rates.
    discountApplied_ = true;
    reprice();
    fraDiscount->setVisible(false);
}

void frmAssessment::cancelDiscount()
{
    txtDiscType->clear();
    txtDiscTypeDesc->clear();
    discountApplied_ = false;
    discountType_.clear();
    {
        // Without the blocker, unticking from the Cancel button would raise toggled and run this
        // method a second time.
        const QSignalBlocker block(chkDiscount);
        chkDiscount->setChecked(false);
    }
    fraDiscount->setVisible(false);
    reprice();
}

void frmAssessment::lookUpDoctor()
{
    const QString code = txtDoctorID->text().trimmed();
    // A blank id or "0" looks nothing up; an unknown id leaves the name box as it was.
    if (code.isEmpty() || code == QLatin1String("0"))
        return;
    try {
        const QString name = doctorName(connection_, code);
        if (name.isEmpty())
            return;
        txtDoctor->setText(name);
        txtDoctor->setFocus();
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to look the doctor up."), e, this);
    }
}

bool frmAssessment::save(bool print)
{
    // Blank fields are checked first, without the database.
    const Refusal blank = blankFieldRefusal(lines_);
    if (!blank.ok()) {
        core::MsgBox(blank.message, core::MsgIcon::None, QString(), core::MsgButtons::OK, this);
        return false;
    }
    AssessmentHeader header;
    header.hospNum = visit_.hospNum;
    header.idNum = visit_.idNum;
    header.patientName = txtSname->text();
    header.doctorId = txtDoctorID->text().trimmed();
    header.doctorName = txtDoctor->text();
    header.packageId = selectedPackageId_;
    header.discount = discountApplied_;
    header.discountType = discountType_;
    // The session's revenue id is used, or "OP" when it has none.
    header.revenueId = core::session().RevenueID.isEmpty() ? QStringLiteral("OP") : core::session().RevenueID;
    header.employeeCode = components::currentEmployeeCode();
    try {
        // The server-side checks may name a line; its department cell is then opened.
        const Refusal refusal = saveRefusal(connection_, switches_, core::hospitalSettings().isAllowValidationOnChargingEntries,
                                            header, lines_, priced_);
        if (!refusal.ok()) {
            core::MsgBox(refusal.message, refusal.warning ? core::MsgIcon::Warning : core::MsgIcon::None, refusal.title,
                         core::MsgButtons::OK, this);
            if (refusal.line >= 0)
                editCell(refusal.line, Dept);
            return false;
        }
        // saved_ keeps the new assessment number for the number dialog and the slip.
        saved_ = saveAssessment(connection_, header, lines_, priced_);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to save the assessment; nothing was saved."), e, this);
        return false;
    }
    // The package and the patient name are cleared once the save has gone through.
    selectedPackageId_.clear();
    unusedPackage_.clear();
    txtSname->clear();
    if (!print) {
        frmChargeSlipNo number(saved_, this);
        number.exec();
        accept();
        return true;
    }
    // Printed after the commit: a failure here leaves the assessment saved.
    const core::HospitalSettings &h = core::hospitalSettings();
    // Unlike a reprint from the status window, the discount right is passed as true here.
    const SlipChoice slip = chooseSlip(saved_, visit_.idNum, h.isAllowAssessmentDiscount, true, h.Company, h.Address1,
                                       header.employeeCode);
    try {
        if (slip.assessmentSlip) {
            reports::PrepareReport(slip.report, slip.values);
        } else {
            prepareReprintRows(connection_, saved_, header.employeeCode);
            reports::PrepareChargeSlip(saved_, visit_.idNum, slip.title, QStringLiteral("N"), true, false);
        }
        reports::ShowReport(false, QStringLiteral("Print ChargeSlip"), false, this);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Assessment %1 is saved; its slip could not be printed. Reprint it from "
                                       "the assessment status.").arg(saved_),
                        e, this);
    }
    accept();
    return true;
}

bool frmAssessment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the grid is consumed on every path: an empty department starts the lookup, an
        // open cell starts editing, and any other cell moves on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int row = grdTable->currentRow(), column = grdTable->currentColumn();
            if (row >= 0 && column == Dept && lines_.value(row).revenueId.isEmpty()) {
                enterCell(row, column, QString());   // an empty department: the search window
                return true;
            }
            if (row >= 0 && cellOpen(row, column)) {
                editCell(row, column);
                return true;
            }
            moveOn(row, column);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAssessment::reject()
{
    // Only OK closes the window.
    if (core::MsgBox(QStringLiteral("Are you sure to close this form?"), core::MsgIcon::Question,
                     QStringLiteral("Clinora System"), core::MsgButtons::OKCancel, this)
        != core::MsgAnswer::OK)
        return;
    QDialog::reject();
}

void showAssessmentWindow(db::Connection &connection, const AssessmentVisit &visit, bool fromClinicalWindow,
                          QWidget *parent)
{
    // Runs the entry window modally and returns when it closes.
    frmAssessment window(connection, visit, fromClinicalWindow, parent);
    window.exec();
}

void showAssessmentStatus(db::Connection &connection, const QString &search, QWidget *parent)
{
    frmAssessStatus window(connection, search, parent);
    // The callback holds the window by reference, which stays valid because it runs only during
    // exec; once the credit memo window returns, the list is reloaded.
    window.openCreditMemo = [&connection, &window](const StatusRow &row, QWidget *owner) {
        showCashCreditMemo(connection, row, owner);
        window.refresh();
    };
    window.exec();
}

void frmAssessment::viewPackage()
{
    charges::frmOPDPackage w(connection_, QStringLiteral("Assessment"), this);
    // Only an accepted package window posts its choice.
    if (w.exec() == QDialog::Accepted)
        postPackage(w.choice());
}

int frmAssessment::postPackage(const charges::PackageChoice &choice)
{
    // A choice that is not accepted posts nothing and returns 0.
    if (!choice.accepted())
        return 0;
    // The package is recorded only once its items are in the grid.
    const int posted = postIntoAssessment(lines_, choice.used);
    // A later package replaces the recorded package id, while unused items accumulate.
    selectedPackageId_ = choice.packageId;
    unusedPackage_ += choice.unused;
    // The grid's row count follows lines_, which posting may have shortened or lengthened; reprice
    // then redraws every row.
    grdTable->setRowCount(int(lines_.size()));
    reprice();
    return posted;
}

} // namespace assessment
