#pragma once

// The station's label printer (BarcodeLabels.clsLabelPrinter): the patient card of a list row and
// the barcode label of a visit, laid out by outpatients/PatientLabels.h. Where the page goes (a
// printer or a PDF file) is the sink's business, given by the windows layer.

#include "components/Components.h"
#include "outpatients/PatientLabels.h"

#include <functional>

namespace outpatients {

// Receives a finished page: the print's title, the label and the barcode's value.
using LabelSink = std::function<void(const QString &title, const PatientLabel &label, const QString &barcodeValue)>;

class StationLabelPrinter : public components::LabelPrinter {
public:
    explicit StationLabelPrinter(LabelSink sink = {}) : sink_(std::move(sink)) {}
    void setSink(LabelSink sink) { sink_ = std::move(sink); }

    // The out-patient list's row (its hospital number and admission number columns first): the
    // patient card with the hospital's name. Throws ComponentError for a row without a hospital
    // number, db::DbError when the patient cannot be read.
    void PrintPatientCard(const QStringList &listRow) override;
    // "I" (the only type the labels use) or empty; another type is refused.
    void SetBarcodeType(const QString &type) override;
    // Reads the visit's label: name, sex, birth date and its lines (line 3 "Reg Date.:").
    void AutoGetPatientDetails(const QString &hospitalNumber, const QString &admissionNumber) override;
    // Replaces line `line` (1 to 6) under the name.
    void Setline(int line, const QString &text) override;
    // Prints the label read last with the admission number as its barcode; a label of another
    // visit (or none read) is read first.
    void PrintBarcodeValue(const QString &admissionNumber) override;

    QString HospitalID() const { return hospitalId_; }
    const PatientLabel &label() const { return label_; }

private:
    db::Connection &connection() const;
    void deliver(const QString &title, const PatientLabel &label, const QString &barcode);

    LabelSink sink_;
    PatientLabel label_;
    QString barcodeType_ = QStringLiteral("I");
};

} // namespace outpatients
