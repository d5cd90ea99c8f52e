#pragma once

// Printing the patient card, the barcode label and the queue slip of a visit: to a printer when
// the machine has one, else to a PDF file the clerk names.

#include <QString>

class QWidget;

namespace db { class Connection; }
namespace components { class ComponentFactory; }

namespace outpatients {

struct PatientLabel;

// One label page (the card or the barcode label) to the printer the clerk picks, or to a PDF file.
void printLabelPage(const QString &title, const PatientLabel &label, const QString &barcode, QWidget *parent);
// Puts the station's label printer (outpatients/LabelPrinter.h), printing with printLabelPage,
// in place of the built-in one.
void registerLabelPrinter(components::ComponentFactory &factory);

// "Print Card" and " Patient Label" of the out-patient list, through a new label printer
// component each time: the card of the visit's row (any failure: "Please register barcode
// DLL."), and the label with "Reg Date.:" + the list's date on its third line.
void printCardWithComponent(const QString &hospNum, const QString &idNum, const QString &hospitalId, QWidget *parent);
void printLabelWithComponent(const QString &hospNum, const QString &idNum, const QString &admDate, QWidget *parent);

// The first printer whose name has "Receipt" in it, else the default one; never shown on screen.
void printQueueSlip(db::Connection &connection, const QString &idNum, QWidget *parent);

} // namespace outpatients
