/*
 * Builds a ChargeSaveRequest for the given patient from the first rows, by ItemID, of each
 * department's exam list or inventory. It then sets the optional senior-citizen discount and
 * prices the lines. With the default mix it asks for 20 lines, and gets fewer if a department has
 * fewer items.
 */
#pragma once

// A charge of several departments built from the demo's price lists, for the save tests and the
// save benchmark: laboratory, x-ray, pulmonary, endoscopy and heart-station exams, medicines and
// supplies, each of quantity 1 at its class-A or selling price, priced without mark-up.

#include "charges/ChargeSave.h"
#include "db/Connection.h"

namespace testsupport {

struct ChargeMix {
    int lab = 5, xray = 3, pulmonary = 1, endoscopy = 1, heart = 1, medicines = 5, supplies = 4;
};

// The doctor with the lowest DoctorID, so every request built here names the same doctor.
inline QString firstDoctor(db::Connection &c)
{
    return c.openRecordset(QStringLiteral("SELECT TOP 1 DoctorID FROM Build_File..tbCoDoctor ORDER BY DoctorID")).field(0).toString();
}

inline charges::ChargeSaveRequest mixedCharge(db::Connection &c, const QString &hospNum, const QString &idNum,
                                              const ChargeMix &mix = {}, bool discounted = true, const QString &card = {})
{
    charges::ChargeSaveRequest r;
    r.hospNum = hospNum;
    r.idNum = idNum;
    r.doctorId = firstDoctor(c);
    r.remarks = QStringLiteral("PATIENT'S OWN REQUEST");
    r.cardNumber = card;
    // Exams take RateA as their base price, and a null IsPatientCard counts as false; ordering by
    // ItemID gives the same items on every run.
    auto exams = [&](const char *dept, int n) {
        db::Recordset rs = c.openRecordset(QStringLiteral("SELECT TOP (?) ItemID, Description, RateA, isnull(IsPatientCard, 0) "
                                                          "FROM Billing..tbBillExamListing WHERE RevenueID = ? ORDER BY ItemID"),
                                           {n, QString::fromLatin1(dept)});
        for (; !rs.eof(); rs.moveNext()) {
            charges::ChargeLine l;
            l.revenueId = QString::fromLatin1(dept);
            l.markUp.revenueId = l.revenueId;
            l.itemId = rs.field(0).toString();
            l.description = rs.field(1).toString();
            l.basePrice = rs.field(2).toMoney();
            l.patientCard = rs.field(3).toBool();
            l.quantity = db::Money::fromInt(1);
            r.lines.append(l);
        }
    };
    // Stock lines also carry the location of their revenue code, found through the join, and are
    // always marked as stock items and patient-card items.
    auto stock = [&](const char *dept, int n) {
        db::Recordset rs = c.openRecordset(QStringLiteral("SELECT TOP (?) m.ItemID, m.ItemName, m.SellingPriceOut, r.LocationID "
                                                          "FROM Inventory..tbInvMaster m JOIN Build_File..tbCoRevenueCode r "
                                                          "ON r.RevenueID = m.RevenueID WHERE m.RevenueID = ? ORDER BY m.ItemID"),
                                           {n, QString::fromLatin1(dept)});
        for (; !rs.eof(); rs.moveNext()) {
            charges::ChargeLine l;
            l.revenueId = QString::fromLatin1(dept);
            l.markUp.revenueId = l.revenueId;
            l.itemId = rs.field(0).toString();
            l.description = rs.field(1).toString();
            l.basePrice = rs.field(2).toMoney();
            l.locationId = rs.field(3).toString();
            l.stockItem = true;
            l.patientCard = true;
            l.quantity = db::Money::fromInt(1);
            r.lines.append(l);
        }
    };
    exams("LB", mix.lab);
    exams("XR", mix.xray);
    exams("PA", mix.pulmonary);
    exams("EY", mix.endoscopy);
    exams("HS", mix.heart);
    stock("PH", mix.medicines);
    stock("CS", mix.supplies);
    // The discount is set before pricing so that priceGrid sees it; with discounted false the
    // request carries no discount.
    if (discounted) {
        r.discount.applied = true;
        r.discount.type = QStringLiteral("SC");
        r.discount.ratePercent = db::Money::fromInt(20);
        r.discountDescription = QStringLiteral("SENIOR CITIZEN DISCOUNT");
    }
    r.priced = charges::priceGrid(r.lines, charges::PricingContext{}, r.discount);
    return r;
}

} // namespace testsupport
