#pragma once

// What the out-patient list prints for a visit besides reports: the patient card, the barcode
// label and the queue-number slip. Each is laid out here and painted on any QPainter (a printer,
// a PDF file, an image). No widgets.

#include <QImage>
#include <QList>
#include <QString>

class QPainter;
class QRectF;

namespace db { class Connection; }

namespace outpatients {

// A Code 128 barcode of the text (zint), as black bars on white, `moduleWidth` pixels per
// module and `height` pixels high with a quiet zone; a null image when the text cannot be
// encoded.
QImage barcodeImage(const QString &text, int moduleWidth = 3, int height = 90);

struct PatientLabel {
    QString hospNum;
    QString idNum;           // the barcode's value
    QString name;
    QString sexAge;
    QString birthDate;
    QStringList lines;       // lines under the name (line 3: "Reg Date.:" + the visit's date)
};

// The label of the visit ("Reg Date.:" + its admission date on the third line). Throws
// db::DbError; an unknown visit gives a label with its numbers only.
PatientLabel loadPatientLabel(db::Connection &connection, const QString &hospNum, const QString &idNum);
// The patient card of the visit's patient: the hospital's name over the patient's, the hospital
// number as the barcode.
PatientLabel loadPatientCard(db::Connection &connection, const QString &hospNum, const QString &idNum,
                             const QString &hospitalName);

// Paints a label into `area` (points): texts on the left half, the barcode below them.
void paintLabel(QPainter &painter, const QRectF &area, const PatientLabel &label, const QString &barcodeValue);

struct QueueSlip {
    QString idNum;
    QString queueNumber;     // the four characters that end one before the end of IDNum
    QString doctor;
    QString clinic;
    QString printedAt;       // date and time of printing
};

// "00001234B" gives "1234"; "ER00001234" gives "0123"; a number too short gives what is there.
QString queueNumberOf(const QString &idNum);
// The slip of the visit: its doctor (fn_GetDrName of the first doctor) and clinic. Throws db::DbError.
QueueSlip loadQueueSlip(db::Connection &connection, const QString &idNum);
// Paints the slip's lines from the top of `area` (points).
void paintQueueSlip(QPainter &painter, const QRectF &area, const QueueSlip &slip);

// Writes one page with a label (or a queue slip) to a PDF file; false when it cannot be written.
bool writeLabelPdf(const QString &path, const PatientLabel &label, const QString &barcodeValue);
bool writeQueueSlipPdf(const QString &path, const QueueSlip &slip);

} // namespace outpatients
