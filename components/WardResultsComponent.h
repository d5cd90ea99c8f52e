#pragma once

// The built-in ward result services: a visit's results by department (WardActivity.clsResults),
// a patient's confinements and consultations, and a confinement's medicines and findings
// (the ward-stay services).

#include "components/Components.h"

namespace components {

// The result kinds GetResults answers.
namespace resultkinds {
inline const QString Xray = QStringLiteral("1");
inline const QString Ultrasound = QStringLiteral("2");
inline const QString CtScan = QStringLiteral("3");
inline const QString Laboratory = QStringLiteral("4");
}

// The results of a visit of one kind, oldest first. Imaging kinds ("1" x-ray, "2" ultrasound,
// "3" CT): "Trans. No", "Examination", "Trans. Date", "Result Date", "Radiologist", "File No.",
// "Room", "Remarks", "Interpretation". Laboratory ("4"): "Request No.", "Result Date/Time",
// "Exam. Code", "Exam. Name", "Section Name", "Result", "Normal Value", "Reference". An unknown
// kind throws ComponentError.
db::Recordset wardResults(db::Connection &connection, const QString &admissionNumber, const QString &kind);

// The patient's confinements (in-patient admissions) and consultations (out-patient visits, the
// revoked left out) admitted up to the end of the day of `admittedBy` (all of them when it is
// not a date), newest first: "Admision No.", "Admision Date/Time", "Discharged Date/Time",
// "Room No." ("ER/OPD" for a consultation).
db::Recordset confinementPeriod(db::Connection &connection, const QString &hospitalNumber, const QString &admittedBy);

// A confinement's medicines ("1": "Date", "Medicine", "Quantity", "Unit", from the stock card,
// reversals netted per item and day) or its findings ("2" x-ray, "3" ultrasound, "4" CT:
// "Result Date", "Examination", "Interpretation", "Radiologist").
namespace staykinds {
inline const QString Medicines = QStringLiteral("1");
inline const QString Xray = QStringLiteral("2");
inline const QString Ultrasound = QStringLiteral("3");
inline const QString CtScan = QStringLiteral("4");
}
db::Recordset confinementResults(db::Connection &connection, const QString &admissionNumber, const QString &kind);

class BuiltinWardOrderResults : public WardOrderResults {
public:
    explicit BuiltinWardOrderResults(db::Connection *connection = nullptr) : connection_(connection) {}
    db::Recordset GetResults(const QString &connectionText, const QString &admissionNumber, const QString &kind) override;

private:
    db::Connection *connection_;
};

class BuiltinWardStay : public WardStay {
public:
    explicit BuiltinWardStay(db::Connection *connection = nullptr) : connection_(connection) {}
    // The patient's confinements (see confinementPeriod): hospital number and admission date.
    db::Recordset GetConfinementPeriod(const QString &connectionText, const QString &hospitalNumber,
                                       const QString &admissionDate) override;

private:
    db::Connection *connection_;
};

class BuiltinWardStayResults : public WardStayResults {
public:
    explicit BuiltinWardStayResults(db::Connection *connection = nullptr) : connection_(connection) {}
    db::Recordset GetConfinementResults(const QString &connectionText, const QString &admissionNumber,
                                        const QString &kind) override;

private:
    db::Connection *connection_;
};

} // namespace components
