/*
 * Turns the properties of a laboratory result viewer into the report call that prints or shows the
 * result, and fills those properties from a visit. setLabViewerProperties writes the property
 * names that labViewerCall later reads back through a components::Record, so the two must agree on
 * every name. labViewerCall checks that the visit and the slip are present before it builds
 * anything.
 */
#include "clinical/LabResultViewer.h"

namespace clinical {

namespace {
// "Invalid procedure call or argument".
constexpr int kInvalidArgument = 5;
}

LabViewerCall labViewerCall(const components::Record &p)
{
    // Both keys are trimmed before the checks, so a value of only spaces counts as missing and
    // throws just as an empty one does.
    const QString idNum = p.text(QStringLiteral("IdNumber")).trimmed();
    const QString slip = p.text(QStringLiteral("CSNumber")).trimmed();
    if (idNum.isEmpty())
        throw components::ComponentError(kInvalidArgument,
                                         QStringLiteral("The laboratory result viewer needs the visit's admission number."));
    if (slip.isEmpty())
        throw components::ComponentError(kInvalidArgument,
                                         QStringLiteral("The laboratory result has no charge slip to show."));
    LabViewerCall call;
    call.file = QStringLiteral("LaboratoryResult.rpt");
    // This order is the report's parameter order: slip, request, admission number, hospital
    // number, name, room, age, sex, user and station. A blank RequestNum keeps its place as an
    // empty string.
    call.values = {slip,
                   p.text(QStringLiteral("RequestNum")).trimmed(),
                   idNum,
                   p.text(QStringLiteral("HospitalNumber")).trimmed(),
                   p.text(QStringLiteral("PatientName")).trimmed(),
                   p.text(QStringLiteral("RoomNumber")).trimmed(),
                   p.text(QStringLiteral("Age")).trimmed(),
                   p.text(QStringLiteral("Sex")).trimmed(),
                   p.text(QStringLiteral("UserId")).trimmed(),
                   p.text(QStringLiteral("StationID")).trimmed()};
    call.caption = QStringLiteral("Laboratory Result");
    call.directPrint = p.value(QStringLiteral("AutoPrint")).toBool();
    return call;
}

void setLabViewerProperties(components::ResultViewer &viewer, const LabViewerVisit &visit, const QString &reference,
                            const QString &requestNum, bool perExam)
{
    viewer.setProperty(QStringLiteral("CSNumber"), reference);
    // Per exam, the call prints only the row's request at once. Per slip, the request is blanked
    // and AutoPrint is false, so the whole slip is shown instead of printed.
    viewer.setProperty(QStringLiteral("RequestNum"), perExam ? requestNum.trimmed() : QString());
    viewer.setProperty(QStringLiteral("AutoPrint"), perExam);
    viewer.setProperty(QStringLiteral("HospitalNumber"), visit.hospNum.trimmed());
    viewer.setProperty(QStringLiteral("IdNumber"), visit.idNum.trimmed());
    viewer.setProperty(QStringLiteral("RoomNumber"), visit.room.trimmed());
    viewer.setProperty(QStringLiteral("PatientName"), visit.patientName);
    viewer.setProperty(QStringLiteral("Age"), visit.age);
    viewer.setProperty(QStringLiteral("Sex"), visit.sex);
    viewer.setProperty(QStringLiteral("Status"), QString());
    viewer.setProperty(QStringLiteral("UserId"), visit.employeeCode);
    viewer.setProperty(QStringLiteral("StationID"), QStringLiteral("ER"));
}

} // namespace clinical
