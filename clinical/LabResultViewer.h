#pragma once

// The laboratory result viewer's rule: which results of a visit it prints (one exam of a charge
// slip, or the whole slip) and with what values. No widgets; the window side is
// clinical/LabResultViewerUi.h.

#include "components/Components.h"

#include <QString>
#include <QVariantList>

namespace components { class ComponentFactory; }

namespace clinical {

struct LabViewerCall {
    QString file;            // the report file
    QVariantList values;     // its parameters, in order
    QString caption;
    bool directPrint = false;
};

// The report of the viewer's properties (CSNumber, RequestNum, AutoPrint, HospitalNumber,
// IdNumber, RoomNumber, PatientName, Age, Sex, UserId, StationID): the slip's results, or one
// request's when RequestNum is given. AutoPrint sends it straight to the printer. Throws
// components::ComponentError when the visit or the charge slip is missing.
LabViewerCall labViewerCall(const components::Record &properties);

// What the laboratory tab hands the viewer for a result row: per exam (the row's request, printed
// at once) or per charge slip (the whole slip, shown). `reference` is the row's charge slip.
struct LabViewerVisit {
    QString hospNum, idNum, room, patientName, age, sex, employeeCode;
};
void setLabViewerProperties(components::ResultViewer &viewer, const LabViewerVisit &visit, const QString &reference,
                            const QString &requestNum, bool perExam);

} // namespace clinical
