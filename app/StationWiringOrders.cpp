/*
 * Registers one opener for both the pharmacy-request and the supply-request commands of the
 * clinical window. Each copy captures which command it serves and opens the matching entry window
 * modally with the visit's hospital number, id, name and doctor.
 */
#include "StationWiringOrders.h"

#include "clinical/ClinicalHooks.h"
#include "core/Session.h"
#include "orders/frmSupplyEntry.h"

namespace app {

void wireOrderWindows()
{
    for (const auto window : {clinical::ClinicalWindow::PharmacyRequest, clinical::ClinicalWindow::SupplyRequest}) {
        clinical::setClinicalWindowOpener(window, [window](const clinical::ClinicalVisitKey &visit, QWidget *parent) {
            const orders::SupplyVisit v{visit.hospNum, visit.idNum, visit.patientName, visit.doctorId};
            if (window == clinical::ClinicalWindow::PharmacyRequest) {
                orders::frmPHEntry w(core::session().connection(), v, parent);
                w.exec();
            } else {
                orders::frmCSREntry w(core::session().connection(), v, parent);
                w.exec();
            }
        });
    }
}

} // namespace app
