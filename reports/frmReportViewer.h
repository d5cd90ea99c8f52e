#pragma once

#include "reports/ReportEngine.h"
#include "reports/ReportOptions.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace reports {

// Fills the runner's current report and shows it in the viewer (modal); closing the viewer
// releases it. With `directPrint` the report goes to the printer at once. Throws ReportError when
// there is no current report or it cannot be filled.
void ShowReport(bool showGroupTree, const QString &caption, bool directPrint, QWidget *parent = nullptr);
// Prepares the call's report and sub-reports, then shows it without group tree, not printed at
// once. Throws ReportError.
void RunReportCall(const ReportCall &call, QWidget *parent = nullptr);
// Prints every page (or pages from..to, from 1) on a printer already set up by the caller.
void printDocument(const ReportDocument &doc, QPrinter &printer, int fromPage = 0, int toPage = 0);
void printDocument(const PagedReport &doc, QPrinter &printer, int fromPage = 0, int toPage = 0);

// The report viewer: a toolbar with "Export to Excel" and "PRINT", the "<<" / ">>" button that
// hides and shows the toolbar, and the preview with its pages, zoom and group tree.
class frmReportViewer : public QDialog {
    Q_OBJECT
public:
    explicit frmReportViewer(QWidget *parent = nullptr);
    ~frmReportViewer() override;

    // Set before showing.
    bool ShowGroupTree = false;
    bool DirectPrint = false;
    QString ExportReportCaption;

    void setReport(std::shared_ptr<Report> report, FilledReport filled, ReportDocument document);
    // Fills and lays the report out here, a page at a time: the first page shows as soon as it
    // is laid out; after a second a progress line with "Cancel" shows. Returns false when the
    // user cancelled (the pages so far stay in view; printing and export are off). Throws
    // ReportError when the report fails. `provider` is used again by "Export to Excel".
    bool runReport(std::shared_ptr<Report> report, DataProvider &provider);
    bool isRunning() const { return running_; }
    bool wasCancelled() const { return cancelled_; }
    // Stops a running report (the "Cancel" button).
    void cancel();
    // Closing the window stops a running report.
    void reject() override;
    // The whole document; for a report run here, its pages are read back when this is called.
    const ReportDocument &document() const;
    int pageCount() const;

    int currentPage() const { return page_; }        // from 0
    void showPage(int page);
    // Zoom as a factor of 96 dots per inch; 0 fits the page width, -1 the whole page.
    void setZoom(double zoom);
    double zoomFactor() const;

    // What the buttons do, without their dialogs.
    void exportTo(const QString &path);               // throws ReportError
    void printTo(QPrinter &printer);                  // throws ReportError

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onPrint();
    void onExport();
    void onToggleToolbar();
    void onZoomChosen(int index);
    void onTreeItem(QTreeWidgetItem *item);
    void directPrint();
    void refresh();

    void buildTree(const QList<GroupMark> &groups);
    QSizeF pageSizePt() const;
    QString title() const;

    std::shared_ptr<Report> report_;
    FilledReport filled_;
    ReportDocument doc_;
    std::unique_ptr<PagedReport> paged_;       // a report run here
    DataProvider *provider_ = nullptr;
    mutable std::unique_ptr<ReportDocument> whole_;   // document() of a report run here
    bool running_ = false;
    bool cancelRequested_ = false;
    bool cancelled_ = false;
    QWidget *progress_ = nullptr;
    QLabel *lblProgress_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
    QPushButton *cmdCancel_ = nullptr;
    int page_ = 0;
    double zoom_ = 0;
    bool shownOnce_ = false;

    QWidget *toolbar_ = nullptr;
    QPushButton *cmdExport_ = nullptr;
    QPushButton *cmdPrint_ = nullptr;
    QPushButton *cmdToggle_ = nullptr;
    QWidget *viewer_ = nullptr;
    QPushButton *cmdFirst_ = nullptr;
    QPushButton *cmdPrevious_ = nullptr;
    QPushButton *cmdNext_ = nullptr;
    QPushButton *cmdLast_ = nullptr;
    QLabel *lblPage_ = nullptr;
    QComboBox *cboZoom_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QTreeWidget *tree_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLabel *pageImage_ = nullptr;
};

} // namespace reports
