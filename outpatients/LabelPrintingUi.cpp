/*
 * Sends label pages and queue slips to a printer or, when the machine lists none, to a PDF file
 * chosen through a save dialog. printOn scales the painter by resolution/72, so paint callbacks
 * get a page measured in points. registerLabelPrinter makes the component factory build a
 * StationLabelPrinter whose sink is printLabelPage. The card and label helpers drive a new
 * component through the same calls the out-patient list uses, and show any exception as an error
 * box. The queue slip goes to a receipt printer without a print dialog.
 */
#include "outpatients/LabelPrintingUi.h"

#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "outpatients/PatientLabels.h"
#include "outpatients/LabelPrinter.h"
#include "components/ComponentFactory.h"
#include "components/ComponentSet.h"
#include "outpatients/OutPatientListQuery.h"

#include <QApplication>

#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <functional>

namespace outpatients {

namespace {

using Paint = std::function<void(QPainter &, const QRectF &)>;

// No printer on this machine: the page goes to a PDF file the clerk names.
bool saveAsPdf(const QString &title, const QString &suggested, QWidget *parent, const std::function<bool(const QString &)> &write)
{
    // An empty path means the clerk cancelled the dialog, which returns false with no message; a
    // failed write is reported and also returns false.
    const QString path = QFileDialog::getSaveFileName(parent, title, suggested, QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (!write(path)) {
        core::MsgBox(QStringLiteral("Unable to write %1.").arg(path), core::MsgIcon::Critical, title, core::MsgButtons::OK, parent);
        return false;
    }
    return true;
}

bool printOn(QPrinter &printer, const Paint &paint)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // At 600 dpi the scale is about 8.33, so a paint rect 4800 device pixels wide reaches the
    // callback as 576 points.
    const double scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    paint(painter, QRectF(0, 0, page.width() / scale, page.height() / scale));
    // Returns the result of end(), so a failure while finishing the page is reported the same way
    // as a failed begin.
    return painter.end();
}

} // namespace

void printLabelPage(const QString &title, const PatientLabel &label, const QString &barcode, QWidget *parent)
{
    // paint captures label and barcode by reference, which holds because it is used only within
    // this call.
    const Paint paint = [&](QPainter &p, const QRectF &area) { paintLabel(p, area, label, barcode); };
    // With no printers installed, the page is written as <idNum>.pdf and the print dialog never
    // opens.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        saveAsPdf(title, label.idNum + QStringLiteral(".pdf"), parent,
                  [&](const QString &path) { return writeLabelPdf(path, label, barcode); });
        return;
    }
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // A cancelled print dialog ends without a message.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printOn(printer, paint))
        core::MsgBox(QStringLiteral("Unable to print on %1.").arg(printer.printerName()), core::MsgIcon::Critical, title,
                     core::MsgButtons::OK, parent);
}

void registerLabelPrinter(components::ComponentFactory &factory)
{
    factory.registerCreator(components::progids::LabelPrinter, [](components::ComponentFactory &) -> std::unique_ptr<components::Component> {
        // Each creation builds a new printer. Its sink looks up the active window when it prints,
        // not when it is created.
        return std::make_unique<StationLabelPrinter>([](const QString &title, const PatientLabel &label, const QString &barcode) {
            printLabelPage(title, label, barcode, QApplication::activeWindow());
        });
    });
}

namespace {

std::shared_ptr<components::LabelPrinter> newLabelPrinter()
{
    auto printer = components::ComponentFactory::instance().createAs<components::LabelPrinter>(components::progids::LabelPrinter);
    // The installed log-on component is what StationLabelPrinter::connection reads, so it must be
    // set before any print call.
    printer->SetTolvanUser(components::installed().LogonComponent.get());
    return printer;
}

} // namespace

void printCardWithComponent(const QString &hospNum, const QString &idNum, const QString &hospitalId, QWidget *parent)
{
    try {
        auto printer = newLabelPrinter();
        // The row holds ColumnCount empty strings so PrintPatientCard can read its columns by
        // index; only the hospital and admission numbers are filled.
        QStringList row(ColumnCount);
        row[ColHospNum] = hospNum;
        row[ColAdmissionNumber] = idNum;
        printer->PrintPatientCard(row);
        printer->setHospitalID(hospitalId);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Please register barcode DLL."), e, parent);
    }
}

void printLabelWithComponent(const QString &hospNum, const QString &idNum, const QString &admDate, QWidget *parent)
{
    try {
        auto printer = newLabelPrinter();
        printer->SetBarcodeType(QStringLiteral("I"));
        printer->AutoGetPatientDetails(hospNum, idNum);
        printer->Setline(3, QStringLiteral("Reg Date.:") + admDate);
        printer->PrintBarcodeValue(idNum);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to print the patient label."), e, parent);
    }
}

void printQueueSlip(db::Connection &connection, const QString &idNum, QWidget *parent)
{
    try {
        const QueueSlip slip = loadQueueSlip(connection, idNum);
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (printers.isEmpty()) {
            saveAsPdf(QStringLiteral("Print Queue No."), QStringLiteral("queue-") + slip.idNum + QStringLiteral(".pdf"), parent,
                      [&](const QString &path) { return writeQueueSlipPdf(path, slip); });
            return;
        }
        // Starts from the default printer and switches to the first printer whose name contains
        // "Receipt" in any case.
        QPrinterInfo chosen = QPrinterInfo::defaultPrinter();
        for (const QPrinterInfo &p : printers)
            if (p.printerName().contains(QLatin1String("Receipt"), Qt::CaseInsensitive)) {
                chosen = p;
                break;
            }
        QPrinter printer(chosen);
        // A failure to begin or finish the page is reported by printer name.
        if (!printOn(printer, [&](QPainter &p, const QRectF &area) { paintQueueSlip(p, area, slip); }))
            core::MsgBox(QStringLiteral("Unable to print on %1.").arg(printer.printerName()), core::MsgIcon::Critical,
                         QStringLiteral("Print Queue No."), core::MsgButtons::OK, parent);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to print the queue number."), e, parent);
    }
}

} // namespace outpatients
