/*
 * Implements the station's label printer component. It reads patient cards and visit labels
 * through the log-on's database connection and hands each finished page to a LabelSink.
 * AutoGetPatientDetails and Setline build up label_, and PrintBarcodeValue prints it, reading it
 * again first when label_ belongs to another admission number. Bad arguments are refused with a
 * ComponentError carrying the invalid-argument code. A missing connection or sink raises
 * CannotCreate.
 */
#include "outpatients/LabelPrinter.h"

#include "core/HospitalSettings.h"
#include "outpatients/OutPatientListQuery.h"

namespace outpatients {

namespace {

constexpr int kMaxLines = 6;
// "Invalid procedure call or argument".
constexpr int kInvalidArgument = 5;

[[noreturn]] void refuse(const QString &text)
{
    throw components::ComponentError(kInvalidArgument, text);
}

} // namespace

db::Connection &StationLabelPrinter::connection() const
{
    // With no log-on, or a log-on without a connection, every database read fails here with
    // CannotCreate instead of going on with a null connection.
    db::Connection *c = logon_ ? logon_->sqlconnection() : nullptr;
    if (!c)
        throw components::ComponentError(components::errors::CannotCreate,
                                         QStringLiteral("BarcodeLabels.clsLabelPrinter has no log-on (SetTolvanUser)."));
    return *c;
}

void StationLabelPrinter::deliver(const QString &title, const PatientLabel &label, const QString &barcode)
{
    if (!sink_)
        throw components::ComponentError(components::errors::CannotCreate,
                                         QStringLiteral("BarcodeLabels.clsLabelPrinter has no printer."));
    sink_(title, label, barcode);
}

void StationLabelPrinter::PrintPatientCard(const QStringList &listRow)
{
    const QString hospNum = listRow.value(ColHospNum).trimmed();
    if (hospNum.isEmpty())
        refuse(QStringLiteral("The patient card needs a row of the out-patient list."));
    const PatientLabel card = loadPatientCard(connection(), hospNum, listRow.value(ColAdmissionNumber).trimmed(),
                                              core::hospitalSettings().Company);
    deliver(QStringLiteral("Print Card"), card, card.hospNum);
}

void StationLabelPrinter::SetBarcodeType(const QString &type)
{
    const QString t = type.trimmed().toUpper();
    // Case and surrounding blanks are ignored, so " i " is accepted; an empty type also leaves the
    // type as I.
    if (!t.isEmpty() && t != QLatin1String("I"))
        refuse(QStringLiteral("Barcode type %1 is not printed by this station.").arg(type.trimmed()));
    barcodeType_ = QStringLiteral("I");
}

void StationLabelPrinter::AutoGetPatientDetails(const QString &hospitalNumber, const QString &admissionNumber)
{
    if (admissionNumber.trimmed().isEmpty())
        refuse(QStringLiteral("The label needs the visit's admission number."));
    label_ = loadPatientLabel(connection(), hospitalNumber, admissionNumber);
}

void StationLabelPrinter::Setline(int line, const QString &text)
{
    if (line < 1 || line > kMaxLines)
        refuse(QStringLiteral("A label has lines 1 to %1, not %2.").arg(kMaxLines).arg(line));
    // Pads label_.lines with empty strings up to line, so Setline(3, ...) on an empty label puts
    // two blank lines before it.
    while (label_.lines.size() < line)
        label_.lines.append(QString());
    label_.lines[line - 1] = text;
}

void StationLabelPrinter::PrintBarcodeValue(const QString &admissionNumber)
{
    const QString value = admissionNumber.trimmed();
    if (value.isEmpty())
        refuse(QStringLiteral("The label needs a barcode value."));
    // Compares without case against the label read last. A label of another visit, or one never
    // read, is read again by admission number alone.
    if (label_.idNum.compare(value, Qt::CaseInsensitive) != 0)
        label_ = loadPatientLabel(connection(), QString(), value);
    deliver(QStringLiteral("Patient Label"), label_, value);
}

} // namespace outpatients
