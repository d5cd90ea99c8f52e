#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db { class Connection; }

namespace core {

// The hospital's record and the module's switches, read at start-up (the charging switches again
// whenever requests are saved). Text fields are empty and switches false until they are read.
// Fields read from a database column carry the column's name.
struct HospitalSettings {
    // ---- Hospital information (first row of Patient_Data..tbHospitalInfo) --------------------
    QString HospitalID;
    QString Company;
    QString Address1;
    QDateTime CurDate;        // the server's GetDate() when read; refreshed by RefreshServerDate
    // The day of CurDate; the workstation's date while the server's is not known.
    QDate today() const { return CurDate.isValid() ? CurDate.date() : QDate::currentDate(); }
    QString MTSServerName;
    QString TINNO;
    bool SeaFarer = false;    // read by the main window's load: the seafarers' report menus

    // ---- Client and hospital switches (LoadHospitalFlags) ------------------------------------
    QString ClientName;
    bool isHMORate = false;
    bool IsOPDstatRate = false;
    bool IsAllowOPDShowLabSpecimen = false;
    bool IsAllowOPDChargeChangePrice = false;
    bool IsAllowOPDCheckLabSection = false;
    bool IsAllowOPDAssessmentRateG = false;
    bool isAllowVeldana = false;
    bool IsAllowOPDExportReport = false;
    bool IsAllowOPDShowDiscount = false;
    bool isAllowMultipleRequest = false;
    bool isAllowSpecializedCompanyRate = false;
    bool isAllowAssessmentDiscount = false;
    bool AllowZeroOnHand = false;
    bool isAllowOPDSearchCardNumber = false;   // the list's last-name box also takes a card number

    // ---- Module switches (LoadOPDSettings) ---------------------------------------------------
    bool isAllowRequestChargeOnCashPatient = false;
    bool isAllowPromptApprovalNumEntry = false;
    bool isAllowCodeIncVitalSigns = false;
    bool isAllowDischargeWithPending = false;
    bool IsAllowSendClearance = false;
    bool IsAllowSysAndPathExamForm = false;
    bool isAllowValidationOnChargingEntries = false;

    // ---- Mark-up switches (LoadMarkupSettings) -----------------------------------------------
    bool isAllowAfterFivePMRate = false;
    bool isAllowWeekendRate = false;
    bool isAllowAfterFiveLabChemOnly = false;
    bool isAllowAfterFiveAllRevenues = false;
    bool isAllowNewOPStatRate = false;
    bool isAssesmentMarkUp = false;
    bool isPostChargeMarkUp = false;
    bool isAllowSocializeHMORate = false;
    bool isAllowHolidayRate = false;
    bool isAllowHomeService = false;
    QVariant dtWeekendStartMarkup;
    QVariant dtWeekendEndMarkup;

    // ---- Stat time windows, client KLN only (LoadStatTimeWindows), text as stored ------------
    QString OPDWeekendStatTimeStart;
    QString OPDWeekendStatTimeEnd;
    QString OPDHolidayStatTimeStart;
    QString OPDHolidayStatTimeEnd;

    // ---- Charging switches (ReloadHospitalCharging) ------------------------------------------
    bool Bygeneric = false;
    bool IsNursePrint = false;
    bool IsLBDirectCharging = false;
    bool IsXRDirectCharging = false;
    bool IsUSDirectCharging = false;
    bool IsCTDirectCharging = false;
    bool IsHSDirectCharging = false;

    // ---- Holiday check (IsHolidayToday): set once a holiday is found, for the rest of the run -
    bool IsHolidayToday = false;
    QString HolidayName;
    QString HolidayGreeting;
};

// The settings of this run. Start-up reads them; windows and logic read them.
HospitalSettings &hospitalSettings();

// CurDate from the server; the workstation's date when the server cannot say. Never throws.
void RefreshServerDate(db::Connection *connection, HospitalSettings &settings);
void RefreshServerDate();   // on the run's settings and the session's connection

} // namespace core
