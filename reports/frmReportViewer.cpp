#include "reports/frmReportViewer.h"

#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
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
    cboZoom_->addItem(QStringLiteral("Page Width"), 0.0);
    cboZoom_->addItem(QStringLiteral("Whole Page"), -1.0);
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        cboZoom_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    nav->addWidget(cboZoom_);
    nav->addStretch(1);
    vl->addLayout(nav);

    splitter_ = new QSplitter(Qt::Horizontal, viewer_);
    tree_ = new QTreeWidget(splitter_);
    tree_->setObjectName(QStringLiteral("tvGroupTree"));
    tree_->setHeaderHidden(true);
    scroll_ = new QScrollArea(splitter_);
    scroll_->setObjectName(QStringLiteral("scrPage"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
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
    connect(cmdFirst_, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(cmdPrevious_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(cmdNext_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(cmdLast_, &QPushButton::clicked, this, [this] { showPage(doc_.pageCount() - 1); });
    connect(cboZoom_, &QComboBox::activated, this, &frmReportViewer::onZoomChosen);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { onTreeItem(item); });
    resize(1000, 760);
}

frmReportViewer::~frmReportViewer() = default;

void frmReportViewer::setReport(std::shared_ptr<Report> report, FilledReport filled, ReportDocument document)
{
    report_ = std::move(report);
    filled_ = std::move(filled);
    doc_ = std::move(document);
    page_ = 0;

    tree_->clear();
    QList<QTreeWidgetItem *> parents;
    for (const GroupMark &g : doc_.groups) {
        while (parents.size() > g.level)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.last());
        item->setText(0, g.text);
        item->setData(0, Qt::UserRole, g.page);
        while (parents.size() < g.level)
            parents.append(item);   // a level without its own parent: hang it where it can go
        parents.append(item);
    }
    refresh();
}

void frmReportViewer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The group tree shows only when asked; zoom level 1 is the page width.
    tree_->setVisible(ShowGroupTree);
    tree_->setEnabled(ShowGroupTree);
    cboZoom_->setCurrentIndex(0);
    zoom_ = 0;
    setWindowState(windowState() | Qt::WindowMaximized);
    refresh();
    if (DirectPrint)
        QTimer::singleShot(0, this, &frmReportViewer::directPrint);
}

void frmReportViewer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (zoom_ <= 0)
        refresh();
}

double frmReportViewer::zoomFactor() const
{
    if (zoom_ > 0 || doc_.pageSizePt.isEmpty())
        return zoom_ > 0 ? zoom_ : 1.0;
    const double pageWidthPx = doc_.pageSizePt.width() * 96.0 / 72.0;
    const double pageHeightPx = doc_.pageSizePt.height() * 96.0 / 72.0;
    const double availW = std::max(200, scroll_->viewport()->width() - 24);
    const double availH = std::max(200, scroll_->viewport()->height() - 24);
    if (zoom_ == 0)
        return std::clamp(availW / pageWidthPx, 0.25, 4.0);
    return std::clamp(std::min(availW / pageWidthPx, availH / pageHeightPx), 0.25, 4.0);
}

void frmReportViewer::setZoom(double zoom)
{
    zoom_ = zoom;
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
    if (doc_.pageCount() == 0)
        return;
    page_ = std::clamp(page, 0, doc_.pageCount() - 1);
    refresh();
    scroll_->verticalScrollBar()->setValue(0);
}

void frmReportViewer::refresh()
{
    const int count = doc_.pageCount();
    lblPage_->setText(count == 0 ? QStringLiteral("No pages")
                                 : QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(count));
    cmdFirst_->setEnabled(page_ > 0);
    cmdPrevious_->setEnabled(page_ > 0);
    cmdNext_->setEnabled(page_ + 1 < count);
    cmdLast_->setEnabled(page_ + 1 < count);
    if (count == 0) {
        pageImage_->clear();
        return;
    }
    const QImage image = renderPage(doc_, page_, zoomFactor());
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
    const bool hide = toolbar_->isVisible();
    toolbar_->setVisible(!hide);
    cmdToggle_->setText(hide ? QStringLiteral(">>") : QStringLiteral("<<"));
}

void frmReportViewer::exportTo(const QString &path)
{
    writeXlsx(filled_, path);
}

void frmReportViewer::printTo(QPrinter &printer)
{
    printDocument(doc_, printer, printer.fromPage(), printer.toPage());
}

void frmReportViewer::onPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle().isEmpty() ? doc_.title : windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, doc_.pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        printTo(printer);
    } catch (const ReportError &e) {
        core::MsgBox(e.message(), core::MsgIcon::Warning, QStringLiteral("Print"), core::MsgButtons::OK, this);
        return;
    }
    accept();
}

void frmReportViewer::directPrint()
{
    if (QPrinterInfo::defaultPrinter().isNull()) {
        // No printer on this workstation: let the user choose one, or a PDF file.
        onPrint();
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(windowTitle().isEmpty() ? doc_.title : windowTitle());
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
    QString name = ExportReportCaption.trimmed();
    if (name.isEmpty())
        name = doc_.title;
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("-"));
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export to Excel"),
                                                QDir(folder).filePath(name), QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    try {
        exportTo(path);
    } catch (const ReportError &e) {
        core::MsgBox(e.message(), core::MsgIcon::Warning, QStringLiteral("Export to Excel"),
                      core::MsgButtons::OK, this);
    }
}

void printDocument(const ReportDocument &doc, QPrinter &printer, int fromPage, int toPage)
{
    printer.setPageLayout(QPageLayout(reportPageSize(doc),
                                      doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
    if (printer.docName().isEmpty())
        printer.setDocName(doc.title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("The printer \"%1\" cannot print.").arg(printer.printerName()));
    const double dotsPerPoint = printer.resolution() / 72.0;
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? std::min(toPage, doc.pageCount()) - 1 : doc.pageCount() - 1;
    for (int p = first; p <= last; ++p) {
        if (p > first)
            printer.newPage();
        paintPage(painter, doc, p, dotsPerPoint);
    }
    painter.end();
}

void ShowReport(bool showGroupTree, const QString &caption, bool directPrint, QWidget *parent)
{
    ReportRunner &runner = ReportRunner::instance();
    auto report = runner.current();
    if (!report)
        throw ReportError(QStringLiteral("There is no report to show: prepare one first."));
    FilledReport filled = runner.fill(*report);
    ReportDocument doc = layoutReport(report->definition(), filled);

    frmReportViewer viewer(parent);
    viewer.setWindowTitle(caption);
    viewer.ShowGroupTree = showGroupTree;
    viewer.DirectPrint = directPrint;
    viewer.ExportReportCaption = caption.trimmed().isEmpty() ? report->definition().title : caption;
    viewer.setReport(report, std::move(filled), std::move(doc));
    QApplication::restoreOverrideCursor();
    viewer.exec();
    // Closing the viewer releases the report (unless another one was prepared meanwhile).
    if (runner.current() == report)
        runner.release();
}

void RunReportCall(const ReportCall &call, QWidget *parent)
{
    PrepareReportCall(call);
    ShowReport(false, call.caption, false, parent);
}

} // namespace reports
