/*
 * The report viewer dialog and the functions that bring a report into it. A report arrives either
 * already filled and laid out through setReport, or is filled and paged inside the viewer by
 * runReport, which keeps the window responsive through a progress callback and can be cancelled.
 * Whether paged_ is set decides every source: pageCount, title, pageSizePt, document, printing and
 * export each read paged_ when it exists and doc_ or filled_ otherwise. refresh redraws the
 * current page at zoomFactor and updates the navigation buttons. ShowReport shows the viewer, runs
 * the runner's current report in it, then enters exec and releases the report afterwards.
 */
#include "reports/frmReportViewer.h"

#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
#include "reports/ConnectionProvider.h"
#include "core/MessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QLocale>
#include <QPainter>
#include <QPageLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

frmReportViewer::frmReportViewer(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportViewer"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // ShowReport keeps the viewer on its stack and reads it after exec, so closing the window must
    // not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    // Toolbar: "Export to Excel" on the left, "PRINT" in the middle; "<<" stays at the top right.
    auto *top = new QHBoxLayout;
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    auto *bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(0, 0, 0, 0);
    cmdExport_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                 QStringLiteral("Export to Excel"), toolbar_);
    cmdExport_->setObjectName(QStringLiteral("cmdExport"));
    cmdExport_->setIconSize(QSize(24, 24));
    cmdPrint_ = new QPushButton(QStringLiteral("PRINT"), toolbar_);
    cmdPrint_->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint_->setMinimumSize(180, 40);
    QFont big = cmdPrint_->font();
    big.setPointSize(16);
    big.setBold(true);
    cmdPrint_->setFont(big);
    // Darker while the mouse is over it.
    cmdPrint_->setStyleSheet(QStringLiteral(
        "QPushButton#cmdPrint { background-color: #4a7ebb; color: white; border-radius: 4px; }"
        "QPushButton#cmdPrint:hover { background-color: #2c5585; }"));
    bar->addWidget(cmdExport_);
    bar->addStretch(1);
    bar->addWidget(cmdPrint_);
    bar->addStretch(1);
    top->addWidget(toolbar_, 1);
    cmdToggle_ = new QPushButton(QStringLiteral("<<"), this);
    cmdToggle_->setObjectName(QStringLiteral("cmdHide"));
    cmdToggle_->setFixedWidth(36);
    top->addWidget(cmdToggle_, 0, Qt::AlignTop | Qt::AlignRight);
    outer->addLayout(top);

    // The viewer control: page navigation and zoom, group tree and page.
    viewer_ = new QWidget(this);
    viewer_->setObjectName(QStringLiteral("CRViewer1"));
    auto *vl = new QVBoxLayout(viewer_);
    vl->setContentsMargins(0, 0, 0, 0);
    auto *nav = new QHBoxLayout;
    auto navButton = [&](const QString &text, const QString &name, const QString &tip) {
        auto *b = new QPushButton(text, viewer_);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setFixedWidth(40);
        nav->addWidget(b);
        return b;
    };
    cmdFirst_ = navButton(QStringLiteral("|<"), QStringLiteral("cmdFirstPage"), QStringLiteral("First page"));
    cmdPrevious_ = navButton(QStringLiteral("<"), QStringLiteral("cmdPreviousPage"), QStringLiteral("Previous page"));
    lblPage_ = new QLabel(viewer_);
    lblPage_->setObjectName(QStringLiteral("lblPage"));
    lblPage_->setMinimumWidth(110);
    lblPage_->setAlignment(Qt::AlignCenter);
    nav->addWidget(lblPage_);
    cmdNext_ = navButton(QStringLiteral(">"), QStringLiteral("cmdNextPage"), QStringLiteral("Next page"));
    cmdLast_ = navButton(QStringLiteral(">|"), QStringLiteral("cmdLastPage"), QStringLiteral("Last page"));
    nav->addSpacing(16);
    cboZoom_ = new QComboBox(viewer_);
    cboZoom_->setObjectName(QStringLiteral("cboZoom"));
    // Item data is the zoom_ value: 0.0 fits the page width and -1.0 the whole page, as zoomFactor
    // reads them. Percentages are stored as factors, so 125% is 1.25. setZoom finds the item again
    // by this data.
    cboZoom_->addItem(QStringLiteral("Page Width"), 0.0);
    cboZoom_->addItem(QStringLiteral("Whole Page"), -1.0);
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        cboZoom_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    nav->addWidget(cboZoom_);
    nav->addStretch(1);
    vl->addLayout(nav);

    // Shown while a report that takes more than a second is being laid out.
    progress_ = new QWidget(viewer_);
    progress_->setObjectName(QStringLiteral("fraProgress"));
    auto *pl = new QHBoxLayout(progress_);
    pl->setContentsMargins(0, 0, 0, 0);
    lblProgress_ = new QLabel(progress_);
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    progressBar_ = new QProgressBar(progress_);
    progressBar_->setObjectName(QStringLiteral("pbProgress"));
    // A 0..0 range makes the bar a busy indicator with no percentage.
    progressBar_->setRange(0, 0);
    progressBar_->setMaximumWidth(240);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), progress_);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    pl->addWidget(lblProgress_, 1);
    pl->addWidget(progressBar_);
    pl->addWidget(cmdCancel_);
    progress_->hide();
    vl->addWidget(progress_);

    splitter_ = new QSplitter(Qt::Horizontal, viewer_);
    tree_ = new QTreeWidget(splitter_);
    tree_->setObjectName(QStringLiteral("tvGroupTree"));
    tree_->setHeaderHidden(true);
    scroll_ = new QScrollArea(splitter_);
    scroll_->setObjectName(QStringLiteral("scrPage"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The label gets no parent here; setWidget below makes the scroll area its owner.
    pageImage_ = new QLabel;
    pageImage_->setObjectName(QStringLiteral("imgPage"));
    scroll_->setWidget(pageImage_);
    splitter_->addWidget(tree_);
    splitter_->addWidget(scroll_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({200, 800});
    vl->addWidget(splitter_, 1);
    outer->addWidget(viewer_, 1);

    connect(cmdPrint_, &QPushButton::clicked, this, &frmReportViewer::onPrint);
    connect(cmdExport_, &QPushButton::clicked, this, &frmReportViewer::onExport);
    connect(cmdToggle_, &QPushButton::clicked, this, &frmReportViewer::onToggleToolbar);
    // The navigation lambdas pass unclamped numbers, such as page_ - 1 on the first page; showPage
    // clamps them, and it does nothing when there are no pages.
    connect(cmdFirst_, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(cmdPrevious_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(cmdNext_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(cmdLast_, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(cmdCancel_, &QPushButton::clicked, this, &frmReportViewer::cancel);
    // activated fires only on a user choice, so the setCurrentIndex calls in setZoom and showEvent
    // do not come back here.
    connect(cboZoom_, &QComboBox::activated, this, &frmReportViewer::onZoomChosen);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { onTreeItem(item); });
    resize(1000, 760);
}

frmReportViewer::~frmReportViewer() = default;

void frmReportViewer::setReport(std::shared_ptr<Report> report, FilledReport filled, ReportDocument document)
{
    // The report comes already filled and laid out. Resetting paged_ makes every accessor read
    // doc_, and export write filled_. No provider is kept.
    report_ = std::move(report);
    filled_ = std::move(filled);
    doc_ = std::move(document);
    paged_.reset();
    whole_.reset();
    provider_ = nullptr;
    cancelled_ = false;
    page_ = 0;
    buildTree(doc_.groups);
    refresh();
}

namespace {

// Tells the viewer how far the report is, keeps the window alive and asks whether to go on.
class ViewerProgress : public ReportProgress {
public:
    // Adapts the renderer's progress interface to the lambda built in runReport.
    explicit ViewerProgress(std::function<bool(qint64, int)> step) : step_(std::move(step)) {}
    bool step(qint64 rows, int pages) override { return step_(rows, pages); }

private:
    std::function<bool(qint64, int)> step_;
};

} // namespace

bool frmReportViewer::runReport(std::shared_ptr<Report> report, DataProvider &provider)
{
    report_ = std::move(report);
    filled_ = FilledReport();
    doc_ = ReportDocument();
    whole_.reset();
    // A fresh, empty PagedReport: from here on pageCount and refresh read it as it grows.
    paged_ = std::make_unique<PagedReport>();
    provider_ = &provider;
    page_ = 0;
    cancelRequested_ = false;
    cancelled_ = false;
    running_ = true;
    tree_->clear();
    // The toolbar stays disabled while the report runs, so Print and Export cannot act on pages
    // still being laid out.
    toolbar_->setEnabled(false);
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 lastEvents = 0;
    qint64 rowsRead = 0;
    // The window is kept alive (and "Cancel" heard) only once the report has taken a moment:
    // a short report is simply shown when it is done.
    auto keepAlive = [&](bool force) {
        const qint64 ms = elapsed.elapsed();
        if (ms < 150 || (!force && ms - lastEvents < 50))
            return;
        lastEvents = ms;
        if (ms >= 1000 && !progress_->isVisible())
            progress_->show();
        if (progress_->isVisible())
            lblProgress_->setText(QStringLiteral("Reading the report: %1 rows, %2 pages laid out…")
                                      .arg(QLocale(QLocale::English).toString(rowsRead))
                                      .arg(paged_->pageCount()));
        QCoreApplication::processEvents();
    };
    ViewerProgress progress([&](qint64 rows, int) {
        // A negative row count keeps the last count. Returning false tells the renderer to stop
        // once Cancel or reject has set cancelRequested_.
        if (rows >= 0)
            rowsRead = rows;
        keepAlive(false);
        return !cancelRequested_;
    });
    // The destructor runs on the normal return, on the cancelled return and when a ReportError
    // leaves renderReport. In each case running_ is cleared and the progress row hidden.
    struct Finish {
        frmReportViewer &v;
        ~Finish()
        {
            v.running_ = false;
            v.progress_->hide();
        }
    } finish{*this};
    try {
        renderReport(*report_, provider, *paged_, &progress, [&](int pages) {
            // Only the first page triggers a full refresh. On every 20th page only the label
            // changes, for example "Page 1 of 40…", so later pages are not rendered while the
            // layout goes on.
            if (pages == 1) {
                // The first page is shown as soon as it is laid out.
                refresh();
                keepAlive(true);
            } else if (pages % 20 == 0) {
                lblPage_->setText(QStringLiteral("Page %1 of %2…").arg(page_ + 1).arg(pages));
            }
        });
    } catch (const ReportCancelled &) {
        // The pages laid out so far stay in view. The toolbar is enabled again only so it can be
        // toggled; Print and Export stay off, since printTo and exportTo refuse an incomplete
        // report.
        cancelled_ = true;
        toolbar_->setEnabled(true);
        cmdPrint_->setEnabled(false);
        cmdExport_->setEnabled(false);
        refresh();
        return false;
    }
    toolbar_->setEnabled(true);
    cmdPrint_->setEnabled(true);
    cmdExport_->setEnabled(true);
    // The group tree can be built only now, since the groups of paged_ are known only once the
    // layout is complete.
    buildTree(paged_->groups);
    refresh();
    // A viewer closed during the run is hidden and is not printed. The single shot defers printing
    // until the event loop runs, which is after runReport has returned and ShowReport has entered
    // exec. directPrint then ends exec through accept.
    if (DirectPrint && isVisible())
        QTimer::singleShot(0, this, &frmReportViewer::directPrint);
    return true;
}

void frmReportViewer::cancel()
{
    // Only sets a flag; the running report sees it at its next progress step through
    // ViewerProgress.
    if (running_)
        cancelRequested_ = true;
}

void frmReportViewer::reject()
{
    // Closing while a report runs cancels it and hides the window. ShowReport then finds the
    // viewer hidden and skips exec.
    cancel();
    QDialog::reject();
}

const ReportDocument &frmReportViewer::document() const
{
    // A report run here is turned into a whole document only on first request and cached in the
    // mutable whole_. setReport and runReport reset that cache.
    if (!paged_)
        return doc_;
    if (!whole_)
        whole_ = std::make_unique<ReportDocument>(paged_->toDocument());
    return *whole_;
}

int frmReportViewer::pageCount() const { return paged_ ? paged_->pageCount() : doc_.pageCount(); }

QSizeF frmReportViewer::pageSizePt() const { return paged_ ? paged_->pageSizePt : doc_.pageSizePt; }

QString frmReportViewer::title() const { return paged_ ? paged_->title : doc_.title; }

// Groups come in order, each with its level, where 0 is the top. `parents` holds the current item
// for each level. Example with levels 0,1,1,0 (A,B,C,D): A goes to the root, giving [A]. B goes
// under A, giving [A,B]. C pops back to [A] and goes under A, giving [A,C]. D pops to [] and goes
// to the root. Each item's page is kept in UserRole for onTreeItem.
void frmReportViewer::buildTree(const QList<GroupMark> &groups)
{
    tree_->clear();
    QList<QTreeWidgetItem *> parents;
    for (const GroupMark &g : groups) {
        while (parents.size() > g.level)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.last());
        item->setText(0, g.text);
        item->setData(0, Qt::UserRole, g.page);
        // A jump from level 0 to level 2 pads the stack with the new item X, giving [A,X,X], so a
        // following level-3 group hangs under X.
        while (parents.size() < g.level)
            parents.append(item);   // a level without its own parent: hang it where it can go
        parents.append(item);
    }
}

void frmReportViewer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    // The public settings are applied on the first show only, because callers set them after
    // construction.
    shownOnce_ = true;
    // The group tree shows only when asked; zoom level 1 is the page width.
    tree_->setVisible(ShowGroupTree);
    tree_->setEnabled(ShowGroupTree);
    cboZoom_->setCurrentIndex(0);
    zoom_ = 0;
    setWindowState(windowState() | Qt::WindowMaximized);
    refresh();
    // A report still to be run here is printed when it is complete (runReport).
    if (DirectPrint && report_ && !running_ && !cancelled_ && (!paged_ || paged_->isComplete()))
        QTimer::singleShot(0, this, &frmReportViewer::directPrint);
}

void frmReportViewer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only the fit modes depend on the window size; a fixed zoom needs no new rendering.
    if (zoom_ <= 0)
        refresh();
}

double frmReportViewer::zoomFactor() const
{
    const QSizeF size = pageSizePt();
    // A fixed zoom is returned as it is. A page without a size gives 1.0.
    if (zoom_ > 0 || size.isEmpty())
        return zoom_ > 0 ? zoom_ : 1.0;
    // Points are converted to pixels at 96 per inch. An A4 width of 595 pt becomes 793.3 px. With
    // a 1000 px viewport, availW is 976, so page width gives 976 / 793.3 ≈ 1.23. The result is
    // always kept between 0.25 and 4.
    const double pageWidthPx = size.width() * 96.0 / 72.0;
    const double pageHeightPx = size.height() * 96.0 / 72.0;
    const double availW = std::max(200, scroll_->viewport()->width() - 24);
    const double availH = std::max(200, scroll_->viewport()->height() - 24);
    if (zoom_ == 0)
        return std::clamp(availW / pageWidthPx, 0.25, 4.0);
    return std::clamp(std::min(availW / pageWidthPx, availH / pageHeightPx), 0.25, 4.0);
}

void frmReportViewer::setZoom(double zoom)
{
    zoom_ = zoom;
    // findData needs an exact match. A value not in the list still applies, but the box keeps
    // showing its previous item.
    const int index = cboZoom_->findData(zoom);
    if (index >= 0)
        cboZoom_->setCurrentIndex(index);
    refresh();
}

void frmReportViewer::onZoomChosen(int index)
{
    setZoom(cboZoom_->itemData(index).toDouble());
}

void frmReportViewer::showPage(int page)
{
    if (pageCount() == 0)
        return;
    page_ = std::clamp(page, 0, pageCount() - 1);
    refresh();
    // Each page opens at its top.
    scroll_->verticalScrollBar()->setValue(0);
}

void frmReportViewer::refresh()
{
    const int count = pageCount();
    const bool partial = paged_ && !paged_->isComplete();
    // The label reads, for example, "Laying out…" before the first page. It reads "Page 1 of 3…"
    // while a run continues, "Page 1 of 3 (cancelled)" after a cancel, and "No pages" for an empty
    // report.
    QString label = count == 0 ? (running_ ? QStringLiteral("Laying out…") : QStringLiteral("No pages"))
                               : QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(count);
    if (partial && count > 0)
        label += cancelled_ ? QStringLiteral(" (cancelled)") : QStringLiteral("…");
    else if (cancelled_)
        label += QStringLiteral(" (cancelled)");
    lblPage_->setText(label);
    cmdFirst_->setEnabled(page_ > 0);
    cmdPrevious_->setEnabled(page_ > 0);
    cmdNext_->setEnabled(page_ + 1 < count);
    cmdLast_->setEnabled(page_ + 1 < count);
    if (count == 0) {
        pageImage_->clear();
        return;
    }
    QImage image;
    try {
        image = paged_ ? renderPage(*paged_, page_, zoomFactor()) : renderPage(doc_, page_, zoomFactor());
    } catch (const ReportError &e) {
        pageImage_->setText(e.message());
        return;
    }
    pageImage_->setPixmap(QPixmap::fromImage(image));
    pageImage_->resize(image.size());
}

void frmReportViewer::onTreeItem(QTreeWidgetItem *item)
{
    if (item)
        showPage(item->data(0, Qt::UserRole).toInt());
}

void frmReportViewer::onToggleToolbar()
{
    // The button text shows what a click will do next: ">>" while the toolbar is hidden.
    const bool hide = toolbar_->isVisible();
    toolbar_->setVisible(!hide);
    cmdToggle_->setText(hide ? QStringLiteral(">>") : QStringLiteral("<<"));
}

void frmReportViewer::exportTo(const QString &path)
{
    // A report given through setReport still holds its rows in filled_. A report run here is
    // filled again from provider_. ShowReport declares the provider before the viewer, so the
    // provider outlives the viewer.
    if (!paged_) {
        writeXlsx(filled_, path);
        return;
    }
    // A report run here keeps no rows: the spreadsheet is filled again.
    if (!paged_->isComplete() || !provider_ || !report_)
        throw ReportError(QStringLiteral("The report was not completed: there is nothing to export."));
    writeXlsx(report_->fill(*provider_), path);
}

void frmReportViewer::printTo(QPrinter &printer)
{
    if (paged_) {
        if (!paged_->isComplete())
            throw ReportError(QStringLiteral("The report was not completed: there is nothing to print."));
        // fromPage and toPage come from the print dialog; 0 means every page.
        printDocument(*paged_, printer, printer.fromPage(), printer.toPage());
        return;
    }
    printDocument(doc_, printer, printer.fromPage(), printer.toPage());
}

void frmReportViewer::onPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle().isEmpty() ? title() : windowTitle());
    QPrintDialog dialog(&printer, this);
    // The dialog offers pages 1 to the page count, and at least page 1 even for an empty report.
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        printTo(printer);
    } catch (const ReportError &e) {
        core::MsgBox(e.message(), core::MsgIcon::Warning, QStringLiteral("Print"), core::MsgButtons::OK, this);
        return;
    }
    // A successful print closes the viewer, which ends ShowReport's exec.
    accept();
}

void frmReportViewer::directPrint()
{
    // With a default printer, the report prints with no dialog and then the viewer closes.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        // No printer on this workstation: let the user choose one, or a PDF file.
        onPrint();
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(windowTitle().isEmpty() ? title() : windowTitle());
    try {
        printTo(printer);
    } catch (const ReportError &e) {
        core::MsgBox(e.message(), core::MsgIcon::Warning, QStringLiteral("Print"), core::MsgButtons::OK, this);
        return;
    }
    accept();
}

void frmReportViewer::onExport()
{
    const QString folder = QCoreApplication::applicationDirPath();
    // The suggested file name is the export caption or the report title. Characters not allowed in
    // Windows file names are replaced, so "Census: A/B" becomes "Census- A-B". The file is
    // suggested in the application's folder.
    QString name = ExportReportCaption.trimmed();
    if (name.isEmpty())
        name = title();
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("-"));
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export to Excel"),
                                                QDir(folder).filePath(name), QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // A name typed without the extension gets it, so "report" becomes "report.xlsx".
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    try {
        // An export error is only reported; the viewer stays open.
        exportTo(path);
    } catch (const ReportError &e) {
        core::MsgBox(e.message(), core::MsgIcon::Warning, QStringLiteral("Export to Excel"),
                      core::MsgButtons::OK, this);
    }
}

namespace {

void printPages(const QString &title, const QString &pageSize, bool landscape, int count,
                const std::function<QList<PageItem>(int)> &pageAt, QPrinter &printer, int fromPage, int toPage)
{
    // The layout uses the report's own page size and orientation, with zero margins and a full
    // page, so item positions in points map from the paper's corner.
    printer.setPageLayout(QPageLayout(reportPageSize(pageSize), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
    if (printer.docName().isEmpty())
        printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("The printer \"%1\" cannot print.").arg(printer.printerName()));
    // Converts points to printer dots; a 1200 dpi printer gives 16.67 dots per point.
    const double dotsPerPoint = printer.resolution() / 72.0;
    // Converts the 1-based, inclusive range to indices and caps it at the page count. For example,
    // from 2 to 5 on a 3-page report prints indices 1 and 2. With 0 for both, every page prints.
    // An empty report prints no page.
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? std::min(toPage, count) - 1 : count - 1;
    for (int p = first; p <= last; ++p) {
        // newPage comes between pages only; the painter already starts on the first one.
        if (p > first)
            printer.newPage();
        paintItems(painter, pageAt(p), dotsPerPoint);
    }
    painter.end();
}

} // namespace

void printDocument(const ReportDocument &doc, QPrinter &printer, int fromPage, int toPage)
{
    printPages(doc.title, doc.pageSize, doc.landscape, doc.pageCount(), [&](int p) { return doc.pages[p]; }, printer,
               fromPage, toPage);
}

void printDocument(const PagedReport &doc, QPrinter &printer, int fromPage, int toPage)
{
    printPages(doc.title, doc.pageSize, doc.landscape, doc.pageCount(), [&](int p) { return doc.page(p); }, printer,
               fromPage, toPage);
}

void ShowReport(bool showGroupTree, const QString &caption, bool directPrint, QWidget *parent)
{
    ReportRunner &runner = ReportRunner::instance();
    auto report = runner.current();
    // ConnectionProvider is declared before the viewer, so it is still alive when "Export to
    // Excel" fills the report again.
    if (!report)
        throw ReportError(QStringLiteral("There is no report to show: prepare one first."));
    ConnectionProvider provider(runner.connection());

    frmReportViewer viewer(parent);
    viewer.setWindowTitle(caption);
    viewer.ShowGroupTree = showGroupTree;
    viewer.DirectPrint = directPrint;
    viewer.ExportReportCaption = caption.trimmed().isEmpty() ? report->definition().title : caption;
    // show() does not block, so application modality keeps other windows out of use while
    // runReport processes events.
    viewer.setWindowModality(Qt::ApplicationModal);
    // Undoes one override cursor, so the pointer is normal over the viewer.
    QApplication::restoreOverrideCursor();
    // The viewer opens at once and shows the pages as they are laid out.
    viewer.show();
    try {
        viewer.runReport(report, provider);
    } catch (const ReportError &) {
        // On failure the viewer is hidden, and the report is released if it is still the current
        // one. The error then passes to the caller.
        viewer.hide();
        if (runner.current() == report)
            runner.release();
        throw;
    }
    // Closed while the report was running: it was cancelled and is not shown again.
    if (viewer.isVisible())
        viewer.exec();
    // Closing the viewer releases the report (unless another one was prepared meanwhile).
    if (runner.current() == report)
        runner.release();
}

void RunReportCall(const ReportCall &call, QWidget *parent)
{
    // Prepares the call's report before ShowReport takes it from the runner as the current report.
    PrepareReportCall(call);
    ShowReport(false, call.caption, false, parent);
}

} // namespace reports
