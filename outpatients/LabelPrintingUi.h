#pragma once

// Printing the patient card, the barcode label and the queue slip of a visit: to a printer when
// the machine has one, else to a PDF file the clerk names.

#include <QString>

class QWidget;

namespace db { class Connection; }

namespace outpatients {

void printPatientCard(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent);
void printPatientLabel(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent);
// The first printer whose name has "Receipt" in it, else the default one; never shown on screen.
void printQueueSlip(db::Connection &connection, const QString &idNum, QWidget *parent);

} // namespace outpatients
