/*
 * Builds patient labels, patient cards and queue slips from a visit's records, paints them, and
 * writes each one as a one-page PDF. The load functions read one visit by admission number, the
 * paint functions draw in points inside the area they are given, barcodeImage renders Code 128
 * through zint, and writeOnePage sets up the page and its scale before calling one of the paint
 * functions.
 */
#include "outpatients/PatientLabels.h"

#include "db/Connection.h"

#include <QDateTime>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <zint.h>

#include <memory>

namespace outpatients {

// Returns a null image for empty trimmed text, for a module width below 1, or when the symbol
// cannot be created or encoded. The text goes through toLatin1, which replaces characters outside
// Latin-1 with '?'. Ten quiet modules are left on each side: a 68-module symbol at width 2 gives
// an image (68 + 20) × 2 = 176 pixels wide.
QImage barcodeImage(const QString &text, int moduleWidth, int height)
{
    const QByteArray data = text.trimmed().toLatin1();
    if (data.isEmpty() || moduleWidth < 1)
        return {};
    // The deleter frees the symbol on every return path.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return {};
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    // Warnings, which are below ZINT_ERROR, still draw; only errors give no image.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) >= ZINT_ERROR)
        return {};
    // The symbol's modules, row 0 (a linear code has one row).
    const int quiet = 10;
    const int width = symbol->width;
    QImage image((width + 2 * quiet) * moduleWidth, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int x = 0; x < width; ++x) {
        // Module x is bit x % 8 of byte x / 8 in row 0. Each set bit becomes a black bar
        // moduleWidth wide and the full image height.
        const int byte = x / 8, bit = x % 8;
        if (symbol->encoded_data[0][byte] & (1 << bit))
            p.fillRect((quiet + x) * moduleWidth, 0, moduleWidth, height, Qt::black);
    }
    return image;
}

// The ids are trimmed. A visit that is not found still gives a label with the ids and an empty
// name and dates. The hospital number is taken from the record only when the caller passed none,
// and sexAge receives only the sex column.
PatientLabel loadPatientLabel(db::Connection &connection, const QString &hospNum, const QString &idNum)
{
    PatientLabel label;
    label.hospNum = hospNum.trimmed();
    label.idNum = idNum.trimmed();
    const db::Recordset r = connection.openRecordset(
        QStringLiteral("SELECT m.LastName + ', ' + isnull(m.FirstName, '') + ' ' + isnull(m.MiddleName, ''), isnull(m.Sex, ''), "
                       "m.BirthDate, o.AdmDate, o.HospNum FROM Patient_Data..tbOutPatient o JOIN Patient_Data..tbMaster m ON m.HospNum = o.HospNum "
                       "WHERE o.IDNum = ?"),
        {label.idNum});
    QString regDate;
    if (!r.isEmpty()) {
        label.name = r.field(0).toString().trimmed();
        label.sexAge = r.field(1).toString().trimmed();
        label.birthDate = r.field(2).toDateTime().toString(QStringLiteral("MM/dd/yyyy"));
        regDate = r.field(3).toDateTime().toString(QStringLiteral("MM/dd/yyyy"));
        if (label.hospNum.isEmpty())
            label.hospNum = r.field(4).toString().trimmed();
    }
    label.lines = {QStringLiteral("Hosp #: ") + label.hospNum, QStringLiteral("Adm #: ") + label.idNum,
                   QStringLiteral("Reg Date.:") + regDate};
    return label;
}

PatientLabel loadPatientCard(db::Connection &connection, const QString &hospNum, const QString &idNum, const QString &hospitalName)
{
    // The same record is read; only the lines are replaced, so the card shows no admission number
    // or registration date.
    PatientLabel card = loadPatientLabel(connection, hospNum, idNum);
    card.lines = {hospitalName, QStringLiteral("PATIENT CARD"), QStringLiteral("Hospital #: ") + card.hospNum,
                  QStringLiteral("Birth Date: ") + card.birthDate};
    return card;
}

// The name is drawn bold at 11 pixels, then each line at 9 pixels, 15 units apart, and the barcode
// fills the height that is left. On the 84 × 44 mm area of a label (about 238 × 125 points) with
// three lines, y ends at 62, h = max(30, 125 − 62 − 14) ≈ 49, the bars are about 35 high, and the
// value is printed beneath them.
void paintLabel(QPainter &painter, const QRectF &area, const PatientLabel &label, const QString &barcodeValue)
{
    painter.save();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    double y = area.top();
    const double line = 15;
    painter.drawText(QRectF(area.left(), y, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter, label.name);
    y += line + 2;
    font.setBold(false);
    font.setPixelSize(9);
    painter.setFont(font);
    for (const QString &text : label.lines) {
        painter.drawText(QRectF(area.left(), y, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += line;
    }
    const QImage bars = barcodeImage(barcodeValue);
    if (!bars.isNull()) {
        const double h = qMax(30.0, area.bottom() - y - 14);
        // The width scaled from the height is capped at the area's width, and the drawing below
        // then widens it to at least 80% of the area, stretching the bars.
        const double w = qMin(area.width(), h * bars.width() / bars.height() * 1.0);
        painter.drawImage(QRectF(area.left(), y + 2, qMax(w, area.width() * 0.8), h - 14), bars);
        painter.drawText(QRectF(area.left(), y + h - 10, area.width() * 0.8, 12), Qt::AlignHCenter | Qt::AlignVCenter,
                         barcodeValue.trimmed());
    }
    painter.restore();
}

// Takes up to four characters ending just before the last one: "2026012345" gives "1234", and
// "123" gives "12". A trimmed id shorter than two characters gives an empty number.
QString queueNumberOf(const QString &idNum)
{
    const QString id = idNum.trimmed();
    if (id.size() < 2)
        return {};
    const int end = int(id.size()) - 1;              // one character before the end
    const int start = qMax(0, end - 4);
    return id.mid(start, end - start);
}

QueueSlip loadQueueSlip(db::Connection &connection, const QString &idNum)
{
    QueueSlip slip;
    slip.idNum = idNum.trimmed();
    // The queue number comes from the id alone, so it is filled even when no visit row is found.
    // printedAt uses the server's getdate(), not the local clock.
    slip.queueNumber = queueNumberOf(slip.idNum);
    const db::Recordset r = connection.openRecordset(
        QStringLiteral("SELECT patient_data.dbo.fn_GetDrName(o.DoctorID1), isnull(d.DrClinic, ''), getdate() FROM Patient_Data..tbOutPatient o "
                       "LEFT JOIN Build_File..tbCoDoctor d ON d.DoctorID = o.DoctorID1 WHERE o.IDNum = ?"),
        {slip.idNum});
    if (!r.isEmpty()) {
        slip.doctor = r.field(0).toString().trimmed();
        slip.clinic = r.field(1).toString().trimmed();
        slip.printedAt = r.field(2).toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm AP"));
    }
    return slip;
}

void paintQueueSlip(QPainter &painter, const QRectF &area, const QueueSlip &slip)
{
    painter.save();
    // Each call draws word-wrapped text at y and moves y down by the larger of 1.6 × size or the
    // wrapped height plus 0.4 × size, so a long doctor's name pushes the following lines down.
    auto write = [&](double &y, double size, const QString &text, bool bold = false) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(qRound(size));
        font.setBold(bold);
        painter.setFont(font);
        // Long lines (a doctor's name and clinic) wrap instead of being cut.
        const QRectF box = painter.boundingRect(QRectF(area.left(), y, area.width(), area.height()),
                                                Qt::AlignLeft | Qt::TextWordWrap, text);
        painter.drawText(QRectF(area.left(), y, area.width(), box.height()), Qt::AlignLeft | Qt::TextWordWrap, text);
        y += qMax(size * 1.6, box.height() + size * 0.4);
    };
    double y = area.top();
    write(y, 8, QString(51, QLatin1Char(' ')) + slip.printedAt);
    // After the printed time, a gap the height of five 8-pixel lines (64 units) is left before the
    // greeting.
    y += 8 * 1.6 * 5;
    write(y, 14, QStringLiteral("Welcome to QUELNA OPD 3"), true);
    write(y, 14, QStringLiteral("Your Queue Number is: ") + slip.queueNumber, true);
    write(y, 14, QStringLiteral("for ") + slip.doctor + QStringLiteral(" at rm ") + slip.clinic);
    write(y, 12, QStringLiteral("Please wait for your number "));
    write(y, 12, QStringLiteral("to appear on the screir en."));
    write(y, 12, QStringLiteral("                        Maraming Salamat Po."));
    painter.restore();
}

namespace {

// The page is set in millimetres with 3 mm margins at 300 dpi, and the painter is scaled so one
// unit is a point. Returns false when the painter cannot begin on the writer; otherwise the result
// of end().
bool writeOnePage(const QString &path, const QSizeF &sizeMm, const std::function<void(QPainter &, const QRectF &)> &paint)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(sizeMm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(3, 3, 3, 3), QPageLayout::Millimeter);
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // Points: the painter's unit becomes 1/72 inch.
    const double scale = writer.resolution() / 72.0;
    painter.scale(scale, scale);
    const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
    // The area is the page inside its margins, converted back to points: a 90 × 50 mm label gives
    // 84 × 44 mm, which is 992 × 519 pixels at 300 dpi, or about 238 × 125 points.
    paint(painter, QRectF(0, 0, page.width() / scale, page.height() / scale));
    return painter.end();
}

} // namespace

bool writeLabelPdf(const QString &path, const PatientLabel &label, const QString &barcodeValue)
{
    return writeOnePage(path, QSizeF(90, 50), [&](QPainter &p, const QRectF &area) { paintLabel(p, area, label, barcodeValue); });
}

bool writeQueueSlipPdf(const QString &path, const QueueSlip &slip)
{
    return writeOnePage(path, QSizeF(80, 120), [&](QPainter &p, const QRectF &area) { paintQueueSlip(p, area, slip); });
}

} // namespace outpatients
