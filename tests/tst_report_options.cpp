// The report-option windows: their period and month checks, the report each type runs, and one
// report per window filled on the demo hospital and rendered to PDF.

#include "reports/ReportOptions.h"
#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportOptions.h"
#include "components/ComponentSet.h"
#include "components/LookupComponent.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "support/ReportFiles.h"

#include <QtTest>

using namespace reports;
using testsupport::ScriptedMessages;
using testsupport::TestDatabase;
using testsupport::pdfText;
using testsupport::reportFiles;

namespace {

// A fixed clock shared by the demo database, the period checks and the censuses, so "today" is the
// same in every run.
const QDateTime Now(QDate(2026, 3, 10), QTime(16, 30));



} // namespace

// A function-local static that the data function catalogueReportFills_data can reach. initTestCase
// sets it through the returned reference.
db::Connection *&connection()
{
    static db::Connection *c = nullptr;
    return c;
}

// The data function stores each ReportCall under the same string it uses as the row tag.
// catalogueReportFills looks the call up by its current tag, so the only column the data carries
// is the file name.
QHash<QString, ReportCall> &calls()
{
    static QHash<QString, ReportCall> table;
    return table;
}

class TestReportOptions : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase. cleanupTestCase resets it only after the runner's connection is
    // cleared, so the runner never holds a pointer to a deleted connection.
    std::unique_ptr<TestDatabase> database_;
    // Holds the rendered PDFs and is removed together with the test object.
    QTemporaryDir work_;

    // Prepares the main report by its path under \Reports\, then each sub-report, which must
    // follow the report it belongs to. It then fills, lays out, writes the PDF and releases the
    // runner, so the next PrepareReport starts from nothing.
    QString render(const ReportCall &call)
    {
        auto &runner = ReportRunner::instance();
        runner.PrepareReport(QStringLiteral("\\Reports\\") + call.file, call.params);
        for (const auto &s : call.subreports)
            runner.PrepareSubreport(s.name, s.params);
        const FilledReport f = runner.fill(*runner.current());
        const QString pdf = work_.filePath(call.file + QStringLiteral(".pdf"));
        writePdf(layoutReport(runner.current()->definition(), f), pdf);
        runner.release();
        return pdfText(pdf);
    }

private slots:
    void initTestCase()
    {
        // The demo hospital's data, seen at the fixed clock.
        database_ = std::make_unique<TestDatabase>(TestDatabase::Demo, Now);
        QVERIFY2(database_->isValid(), qPrintable(database_->error()));
        ReportRunner::instance().setReportsFolder(reportFiles());
        ReportRunner::instance().setConnection(&database_->connection());
        // The reports print these settings; catalogueReportFills expects this company name on
        // every first page it checks.
        core::hospitalSettings().Company = QStringLiteral("DEMO GENERAL HOSPITAL");
        core::hospitalSettings().Address1 = QStringLiteral("1 Hospital Road");
        core::hospitalSettings().CurDate = Now;
        connection() = &database_->connection();
    }

    // The visits of the period a census counts: each row's Total, added up.
    int censusVisits(const QString &type)
    {
        // Runs from the start of 2000 to today, so the census covers every demo visit up to today.
        // It sums the Total column of the "census" table. If that column is missing, row.value of
        // -1 is an empty QVariant and each row adds 0.
        auto &runner = ReportRunner::instance();
        const ReportCall call = *PeriodReport(type, QDate(2000, 1, 1), Now.date(), ReportTexts{});
        runner.PrepareReport(QStringLiteral("\\Reports\\") + call.file, call.params);
        const FilledReport f = runner.fill(*runner.current());
        runner.release();
        const DataTable &rows = f.data.value(QStringLiteral("census"));
        int total = 0;
        for (const QVariantList &row : rows.rows)
            total += row.value(rows.column(QStringLiteral("Total"))).toInt();
        return total;
    }

    void cleanupTestCase()
    {
        // Clears the runner's pointer before the database and its connection are destroyed.
        ReportRunner::instance().setConnection(nullptr);
        database_.reset();
    }

    void periodCheck_data()
    {
        // A period is accepted when it starts no later than it ends and ends no later than today.
        // A single day equal to today passes, and so does a period across the year boundary.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("accepted");
        const QDate today = Now.date();
        QTest::newRow("one day equal to today") << today << today << true;
        QTest::newRow("a past month") << QDate(2026, 2, 1) << QDate(2026, 2, 28) << true;
        QTest::newRow("ending tomorrow") << today << today.addDays(1) << false;
        QTest::newRow("starting after it ends") << QDate(2026, 3, 5) << QDate(2026, 3, 4) << false;
        QTest::newRow("starting tomorrow") << today.addDays(1) << today.addDays(1) << false;
        QTest::newRow("across the year") << QDate(2025, 12, 15) << QDate(2026, 1, 15) << true;
    }

    void periodCheck()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, accepted);
        // Today is passed in rather than read from the clock, so the rows stay fixed.
        QCOMPARE(IsValidReportPeriod(from, to, Now.date()), accepted);
    }

    void monthRange_data()
    {
        // 2024 is a leap year and 2026 is not. 2100 is divisible by 100 but not by 400, so its
        // February also ends on the 28th.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("February of a leap year") << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("February of another year") << QDate(2026, 2, 10) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("century not a leap year") << QDate(2100, 2, 1) << QDate(2100, 2, 1) << QDate(2100, 2, 28);
        QTest::newRow("December") << QDate(2025, 12, 31) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        QTest::newRow("April") << QDate(2026, 4, 30) << QDate(2026, 4, 1) << QDate(2026, 4, 30);
    }

    void monthRange()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QCOMPARE(FirstOfMonth(day), first);
        QCOMPARE(LastOfMonth(day), last);
    }

    void reportTypes_data()
    {
        // Each row is a window kind, its type code, and the file, argument list and caption
        // expected from the factory. Dates reach the reports as MM/dd/yyyy text.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("caption");
        // The month row expects the month's last day as its end, because the test passes
        // FirstOfMonth and LastOfMonth of the start date.
        const QString f = QStringLiteral("03/01/2026"), t = QStringLiteral("03/10/2026");
        QTest::newRow("period A") << "period" << "A" << "ReportOfActivities.rpt" << QVariantList{f, t, f, t} << "Report Of Activities";
        QTest::newRow("period B") << "period" << "B" << "regional.rpt" << QVariantList{f, t, "CO", "ADDR", "EMP"} << "Summary Of Demography";
        QTest::newRow("period C") << "period" << "C" << "rptTop10CausesofConsultation.rpt" << QVariantList{f, t, "ADDR"} << "Causes of Consultation Report";
        QTest::newRow("period E") << "period" << "E" << "OPDCensus.rpt" << QVariantList{f, t, "2"} << "OPD CENSUS";
        QTest::newRow("period PEN") << "period" << "PEN" << "PrePostByNumber.rpt" << QVariantList{"1", f, t} << "Report By P.E. Number";
        QTest::newRow("period PXU") << "period" << "PXU" << "PrePostExaminee.rpt" << QVariantList{"5", f, t} << "Report By Unfit Examinee";
        QTest::newRow("period Q") << "period" << "Q" << "DuplicateRecordsReport.rpt" << QVariantList{f, t} << "Duplicate Report";
        QTest::newRow("month diagnosis") << "month" << "Monthly Diagnosis" << "ReportDiagnosis.rpt" << QVariantList{f, "03/31/2026", "CO", "ADDR", "EMP"} << "Monthly Report by Diagnosis";
        QTest::newRow("month HMO") << "month" << "MONTHLY HMO & COMPANY" << "CensusHMOCompany.rpt" << QVariantList{f, "03/31/2026"} << "MONTHLY HMO & COMPANY";
        QTest::newRow("day A") << "day" << "A" << "DailyOPDLogbook.rpt" << QVariantList{t} << "Daily OPD LogBook";
        QTest::newRow("day Comp") << "day" << "Comp" << "DailyCensusReport.rpt" << QVariantList{t, "2", "CO", "ADDR", "EMP"} << "Daily Census Report";
        QTest::newRow("day B") << "day" << "B" << "DailyMonitorOPDLOATransaction.rpt" << QVariantList{t, "E001"} << "Daily OPD/LOA Monitoring of Transactions";
    }

    void reportTypes()
    {
        QFETCH(QString, window);
        QFETCH(QString, type);
        QFETCH(QString, file);
        QFETCH(QVariantList, params);
        QFETCH(QString, caption);
        // The four texts are all different, so each expected list shows which text a type passes
        // and in which position; day B, for example, takes only the fourth.
        const ReportTexts texts{QStringLiteral("CO"), QStringLiteral("ADDR"), QStringLiteral("EMP"), QStringLiteral("E001")};
        const QDate from(2026, 3, 1), to(2026, 3, 10);
        // An empty optional means the factory does not know the type.
        std::optional<ReportCall> call;
        if (window == QLatin1String("period"))
            call = PeriodReport(type, from, to, texts);
        else if (window == QLatin1String("month"))
            call = MonthReport(type, FirstOfMonth(from), LastOfMonth(from), texts);
        else
            call = DayReport(type, to, texts);
        QVERIFY(call);
        QCOMPARE(call->file, file);
        QCOMPARE(call->params, params);
        QCOMPARE(call->caption, caption);
    }

    void doh_report_has_its_subreports()
    {
        // Type J passes three arguments ending with "1" and two sub-reports, the second with its
        // own arguments ending "3". An unknown type such as "ZZ" yields no call.
        const auto call = PeriodReport(QStringLiteral("J"), QDate(2026, 1, 1), QDate(2026, 3, 10), ReportTexts{});
        QVERIFY(call);
        QCOMPARE(call->params, (QVariantList{"01/01/2026", "03/10/2026", "1"}));
        QCOMPARE(call->subreports.size(), 2);
        QCOMPARE(call->subreports[0].name, QStringLiteral("ServiceRendered"));
        QCOMPARE(call->subreports[1].params, (QVariantList{"01/01/2026", "03/10/2026", "3"}));
        QVERIFY(!PeriodReport(QStringLiteral("ZZ"), QDate(2026, 1, 1), QDate(2026, 1, 2), ReportTexts{}));
    }

    // ---- the census by period: company and personal visits ----

    void censusSplitsCompanyAndPersonalVisits()
    {
        // The expected counts come straight from the table: visits not marked 'R' before tomorrow,
        // and among them the personal ones by the rule below. The check after it requires the demo
        // to have both kinds, or the split could not be seen.
        db::Connection &c = database_->connection();
        // A personal visit is one whose account is the patient's own hospital number (and not
        // of patient type 9); any other is a company visit.
        db::Recordset counts = c.openRecordset(QStringLiteral(
            "SELECT count(*) AS AllVisits, "
            "sum(CASE WHEN AccountNum = HospNum AND isnull(PatientTypeCombo, 0) <> 9 THEN 1 ELSE 0 END) AS Personal "
            "FROM Patient_Data..tbOutPatient WHERE OPDStatus <> 'R' AND AdmDate < ?"), {QDateTime(Now.date().addDays(1), QTime(0, 0))});
        const int all = counts.field(QStringLiteral("AllVisits")).toInt();
        const int personal = counts.field(QStringLiteral("Personal")).toInt();
        QVERIFY2(personal > 0 && personal < all, "the demo has personal and company visits");
        QCOMPARE(censusVisits(QStringLiteral("D")), all);              // "With PHIC": every patient
        QCOMPARE(censusVisits(QStringLiteral("E")), all - personal);   // "Company"
        QCOMPARE(censusVisits(QStringLiteral("F")), personal);         // "Personal"

        // A visit on the patient's own account becomes a company visit once a company pays.
        db::Recordset one = c.openRecordset(QStringLiteral(
            "SELECT top 1 IDNum FROM Patient_Data..tbOutPatient WHERE AccountNum = HospNum AND OPDStatus <> 'R' AND AdmDate < ?"),
            {QDateTime(Now.date().addDays(1), QTime(0, 0))});
        QVERIFY(!one.eof());
        const QString idNum = one.field(QStringLiteral("IDNum")).toString();
        c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET PatientTypeCombo = 9 WHERE IDNum = ?"), {idNum});
        QCOMPARE(censusVisits(QStringLiteral("F")), personal - 1);
        QCOMPARE(censusVisits(QStringLiteral("E")), all - personal + 1);
        c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET PatientTypeCombo = NULL WHERE IDNum = ?"), {idNum});
    }

    void censusRefusesAnUnknownType_data()
    {
        // Each value should be refused while the report is prepared: numbers outside the allowed
        // set, letters, two digits, and a text with quotes and SQL.
        QTest::addColumn<QString>("type");
        QTest::newRow("four") << "4";
        QTest::newRow("zero") << "0";
        QTest::newRow("letters") << "ALL";
        QTest::newRow("two digits") << "12";
        QTest::newRow("quote") << "1' OR '1'='1";
    }

    void censusRefusesAnUnknownType()
    {
        QFETCH(QString, type);
        auto &runner = ReportRunner::instance();
        // Clears any report left by an earlier test, so the final check shows that the refused
        // PrepareReport left no current report.
        runner.release();
        try {
            runner.PrepareReport(QStringLiteral("\\Reports\\OPDCensus.rpt"), {QStringLiteral("12/01/2026"), QStringLiteral("12/31/2026"), type});
            QFAIL("an unknown census type was taken");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QLatin1String("CensusType")), qPrintable(e.message()));
        }
        QVERIFY(!runner.current());
    }

    // ---- the service census, run from its window's own choice ----

    void serviceCensusListsTheChosenService()
    {
        // Finds the first visit of this month that is not marked 'R' and has a service, and
        // selects the combo entry whose code is that service. It runs the service census for that
        // entry and checks the visit is listed and every row's service matches.
        db::Connection &c = database_->connection();
        frmCensusReport w;
        QComboBox *box = w.cboService;
        QVERIFY(box->count() > 0);
        db::Recordset visit = c.openRecordset(QStringLiteral(
            "SELECT top 1 o.IDNum, o.ServiceID1 FROM Patient_Data..tbOutPatient o WHERE o.AdmDate >= ? AND o.AdmDate < ? "
            "AND o.OPDStatus <> 'R' AND o.ServiceID1 IS NOT NULL ORDER BY o.AdmDate"),
            {QDateTime(FirstOfMonth(Now.date()), QTime(0, 0)), QDateTime(Now.date().addDays(1), QTime(0, 0))});
        QVERIFY(!visit.eof());
        const QString serviceId = visit.field(QStringLiteral("ServiceID1")).toString().trimmed();
        int chosen = -1;
        // Stops at the first entry whose code matches.
        for (int i = 0; i < box->count() && chosen < 0; ++i)
            if (ServiceCodeOfChoice(box->itemText(i)) == serviceId)
                chosen = i;
        QVERIFY2(chosen >= 0, qPrintable(serviceId));
        box->setCurrentIndex(chosen);

        const ReportCall call = ServiceCensusReport(FirstOfMonth(Now.date()), Now.date(), box->currentText(), ReportTexts{});
        auto &runner = ReportRunner::instance();
        runner.PrepareReport(QStringLiteral("\\Reports\\") + call.file, call.params);
        const FilledReport f = runner.fill(*runner.current());
        runner.release();
        const DataTable &rows = f.data.value(QStringLiteral("rows"));
        QStringList ids;
        for (const QVariantList &row : rows.rows)
            ids << row.value(rows.column(QStringLiteral("IDNum"))).toString();
        QVERIFY2(ids.contains(visit.field(QStringLiteral("IDNum")).toString()), qPrintable(ids.join(',')));
        // Every row is of the chosen service.
        for (const QVariantList &row : rows.rows)
            QCOMPARE(row.value(rows.column(QStringLiteral("Service"))).toString(), box->currentText().mid(box->currentText().indexOf(QLatin1String(" - ")) + 3));
    }

    void serviceCodeOfAChoice_data()
    {
        // The code is the text before " - ". Without that separator, the expected code is the
        // first two characters: "GENERAL MEDICINE" gives "GE".
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("code");
        QTest::newRow("two-character code") << "01 - GENERAL MEDICINE" << "01";
        QTest::newRow("longer code") << "OBG1 - OBSTETRICS" << "OBG1";
        QTest::newRow("one-character code") << "7 - DENTAL" << "7";
        QTest::newRow("a name alone") << "GENERAL MEDICINE" << "GE";
    }

    void serviceCodeOfAChoice()
    {
        QFETCH(QString, choice);
        QFETCH(QString, code);
        QCOMPARE(ServiceCodeOfChoice(choice), code);
    }

    // ---- the medical certificate gives the age with its unit ----

    void certificateGivesTheAgeWithItsUnit_data()
    {
        // A bare number gets "year" or "years"; 0 gives "less than 1 year"; a value that already
        // has a unit is kept. "of age" follows in every case. Both certificate files are checked
        // with the same five ages.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariant>("age");
        QTest::addColumn<QString>("expected");
        for (const char *file : {"CertificateOutPatient.rpt", "CertificateOutPatient_NoHeading.rpt"}) {
            const QString f = QString::fromLatin1(file);
            QTest::addRow("%s two", file) << f << QVariant(QStringLiteral("2")) << "2 years of age";
            QTest::addRow("%s one", file) << f << QVariant(QStringLiteral("1")) << "1 year of age";
            QTest::addRow("%s under one", file) << f << QVariant(QStringLiteral("0")) << "less than 1 year of age";
            QTest::addRow("%s forty-five", file) << f << QVariant(QStringLiteral("45")) << "45 years of age";
            QTest::addRow("%s with its unit already", file) << f << QVariant(QStringLiteral("5 MOS")) << "5 MOS of age";
        }
    }

    void certificateGivesTheAgeWithItsUnit()
    {
        QFETCH(QString, file);
        QFETCH(QVariant, age);
        QFETCH(QString, expected);
        db::Connection &c = database_->connection();
        // The earliest visit that has a master record, so the certificate can find the patient.
        db::Recordset visit = c.openRecordset(QStringLiteral("SELECT top 1 o.IDNum, o.Age FROM Patient_Data..tbOutPatient o "
                                                             "INNER JOIN Patient_Data..tbMaster m ON m.HospNum = o.HospNum ORDER BY o.AdmDate"));
        QVERIFY(!visit.eof());
        const QString idNum = visit.field(QStringLiteral("IDNum")).toString();
        const QVariant before = visit.field(QStringLiteral("Age")).value();
        c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET Age = ? WHERE IDNum = ?"), {age, idNum});
        auto &runner = ReportRunner::instance();
        runner.PrepareReport(QStringLiteral("\\Reports\\") + file, {idNum, QStringLiteral("E001"), QStringLiteral("1 Hospital Road")});
        const ReportDocument doc = layoutReport(runner.current()->definition(), runner.fill(*runner.current()));
        runner.release();
        c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET Age = ? WHERE IDNum = ?"), {before, idNum});
        QStringList texts;
        for (const auto &page : doc.pages)
            for (const auto &item : page)
                texts << item.text;
        // Joining and simplifying removes line breaks and extra spaces, so the phrase is found
        // even when it wraps. The commas around it check that it stands as its own clause.
        const QString all = texts.join(QLatin1Char(' ')).simplified();
        QVERIFY2(all.contains(QStringLiteral(", ") + expected + QStringLiteral(",")), qPrintable(all));
    }

    // ---- the index windows choose their code from the look-up's pick list ----

    void indexWindowsPickFromTheLookUp_data()
    {
        // For the physician, service and disease windows, typing a few letters must open the
        // look-up's pick list once, while typing the whole code must resolve without it.
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("exact");   // type the whole code instead of a few letters
        for (const char *w : {"physician", "service", "disease"}) {
            QTest::addRow("%s, a few letters", w) << QString::fromLatin1(w) << false;
            QTest::addRow("%s, the code", w) << QString::fromLatin1(w) << true;
        }
    }

    void indexWindowsPickFromTheLookUp()
    {
        QFETCH(QString, window);
        QFETCH(bool, exact);
        db::Connection &c = database_->connection();
        // A code of each kind, its name and the letters a user would type.
        QString sql;
        // Each query picks the last active entry by name and takes what a user would type: the
        // physician's last name, the service name or the disease description. Its first three
        // letters, lower-cased, are used, or the whole code when exact.
        if (window == QLatin1String("physician"))
            sql = QStringLiteral("SELECT top 1 DoctorID AS Code, LastName + ', ' + FirstName AS Name, LastName AS Typed "
                                 "FROM Build_File..tbCoDoctor WHERE isnull(Status, 'A') = 'A' ORDER BY LastName DESC");
        else if (window == QLatin1String("service"))
            sql = QStringLiteral("SELECT top 1 ServiceID AS Code, Service AS Name, Service AS Typed FROM Build_File..tbCoService "
                                 "WHERE isnull(Status, 'A') = 'A' ORDER BY Service DESC");
        else
            sql = QStringLiteral("SELECT top 1 ICDCode AS Code, Description AS Name, Description AS Typed FROM Build_File..tbCoICD "
                                 "ORDER BY Description DESC");
        db::Recordset wanted = c.openRecordset(sql);
        QVERIFY(!wanted.eof());
        const QString code = wanted.field(QStringLiteral("Code")).toString().trimmed();
        const QString name = wanted.field(QStringLiteral("Name")).toString().trimmed();
        const QString typed = exact ? code.toLower() : wanted.field(QStringLiteral("Typed")).toString().left(3).toLower();

        int shown = 0;
        QStringList offered;
        // Disease rows carry their code under ICDCode, the other look-ups under ResultCode.
        const QString codeName = window == QLatin1String("disease") ? QStringLiteral("ICDCode") : QStringLiteral("ResultCode");
        components::LookupChooser chooser = [&](const QList<components::Record> &rows, const QStringList &, const QStringList &,
                                                const QString &filter) {
            ++shown;
            offered.clear();
            // -1 is returned when the wanted code is not among the rows.
            int index = -1;
            for (int i = 0; i < rows.size(); ++i) {
                offered << rows.at(i).text(codeName);
                if (rows.at(i).text(codeName) == code)
                    index = i;
            }
            // QCOMPARE returns from the function it is written in on failure. Inside this
            // immediately invoked lambda it leaves only the lambda, so the chooser still returns
            // its int.
            [&] { QCOMPARE(filter, typed); }();
            return index;
        };
        auto lookup = std::make_shared<components::StationLookup>();
        lookup->setConnection(&c);
        lookup->setChooser(chooser);
        auto icd = std::make_shared<components::StationIcdLookup>();
        icd->setActiveConnection(&c);
        icd->setChooser(chooser);
        // Installs the scripted look-ups in the shared component set for the window to use. They
        // are reset right after the keys, so later tests do not see them.
        components::installed().LookupComponent1 = lookup;
        components::installed().IcdComponent = icd;

        std::unique_ptr<IndexWindow> w;
        if (window == QLatin1String("physician"))
            w = std::make_unique<frmPhysicianIndex>();
        else if (window == QLatin1String("service"))
            w = std::make_unique<frmServiceIndex>();
        else
            w = std::make_unique<frmDiseaseIndex>();
        // Captures any message box the window raises; there must be none.
        ScriptedMessages messages;
        w->show();
        w->txtCode->setFocus();
        QTest::keyClicks(w->txtCode, typed);
        // Return makes the window resolve the typed text through the look-up.
        QTest::keyClick(w->txtCode, Qt::Key_Return);
        components::installed().LookupComponent1.reset();
        components::installed().IcdComponent.reset();

        QCOMPARE(shown, exact ? 0 : 1);
        if (!exact)
            QVERIFY2(offered.contains(code), qPrintable(offered.join(',')));
        // The code is shown in upper case even when typed in lower case, and the name label is
        // filled from the look-up.
        QCOMPARE(w->txtCode->text(), code.toUpper());
        QCOMPARE(w->lblName->text(), name);
        QCOMPARE(messages.count(), 0);
    }

    void rejectedPeriodKeepsTheWindowOpen()
    {
        // The period ends tomorrow, so it fails the period rule. runReport returns false, the
        // message is shown, and the dialog is not accepted.
        ScriptedMessages messages;
        frmReportPeriod w;
        w.ReportType = QStringLiteral("D");
        w.dtpFrom->setDate(Now.date());
        w.dtpTo->setDate(Now.date().addDays(1));
        QVERIFY(!w.runReport());
        QCOMPARE(messages.texts(), QStringList{"Invalid Report Period..."});
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void unknownIndexCodeIsRefused()
    {
        // A code that matches no doctor is refused with a message before any report is prepared.
        ScriptedMessages messages;
        frmPhysicianIndex w;
        w.dtpFrom->setDate(Now.date());
        w.dtpTo->setDate(Now.date());
        w.txtCode->setText(QStringLiteral("NOSUCH"));
        QVERIFY(!w.runReport());
        QCOMPARE(messages.texts(), QStringList{"Invalid doctor code!"});
    }

    // ---- the catalogue: every report the windows run ships and fills on the demo ----

    void catalogueReportFills_data()
    {
        // Builds every call the windows can make: all period, month and day types, both income
        // forms, the service census on the first service name, the disease index and two direct
        // calls. The tag joins file, caption and third argument, so one file used by several types
        // gets distinct rows.
        QTest::addColumn<QString>("name");
        const ReportTexts texts{QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"), QStringLiteral("ADMIN"), QStringLiteral("ADMIN")};
        const QDate today = Now.date(), first = FirstOfMonth(today);
        // A failing QVERIFY here returns only from this lambda, so the remaining calls are still
        // added.
        auto add = [](const std::optional<ReportCall> &call) {
            QVERIFY(call);
            QTest::newRow(qPrintable(call->file + QLatin1Char(' ') + call->caption + QLatin1Char(' ') + call->params.value(2).toString()))
                << call->file;
            calls().insert(call->file + QLatin1Char(' ') + call->caption + QLatin1Char(' ') + call->params.value(2).toString(), *call);
        };
        for (const char *t : {"A", "B", "C", "D", "E", "F", "J", "K", "L", "PEN", "PXN", "PXC", "PXR", "PXU", "OMP", "M", "O", "P", "Q"})
            add(PeriodReport(QLatin1String(t), first, today, texts));
        for (const char *t : {"Monthly Physician Index", "Monthly Diagnosis", "Monthly Chief Complaints", "Monthly Services",
                              "Monthly Payment Category", "Monthly Gender", "Monthly Doctors", "DAILY CENCUS BY PATIENT TYPE",
                              "DAILY CENCUS BY SERVICE", "MONTHLY HMO & COMPANY"})
            add(MonthReport(QLatin1String(t), first, LastOfMonth(today), texts));
        for (const char *t : {"A", "PER", "Comp", "OA", "NewPatient", "B"})
            add(DayReport(QLatin1String(t), today, texts));
        add(IncomeReport(QStringLiteral("Detailed"), first, today, QStringLiteral("LB"), texts));
        add(IncomeReport(QStringLiteral("Summarized"), first, today, QStringLiteral("LB"), texts));
        // Goes through connection() because the database pointer is set in initTestCase, which
        // runs before this data function.
        add(ServiceCensusReport(first, today, LoadServiceNames(*connection()).value(0), texts));
        add(DiseaseIndexReport(first, today, QStringLiteral("J06.9"), QStringLiteral("ACUTE UPPER RESPIRATORY INFECTION")));
        add(ReportCall{QStringLiteral("ListDoctors.rpt"), {}, QStringLiteral("List OF Active Doctors"), {}});
        add(ReportCall{QStringLiteral("CertificateOutPatient_NoHeading.rpt"), {QStringLiteral("X"), QStringLiteral("E"), QStringLiteral("A")}, QStringLiteral("Medical Certificate"), {}});
    }

    void catalogueReportFills()
    {
        // The current tag is the same string used as the key in calls(), so this finds the row's
        // ReportCall.
        const ReportCall call = calls().value(QString::fromLatin1(QTest::currentDataTag()));
        auto &runner = ReportRunner::instance();
        try {
            runner.PrepareReport(QStringLiteral("\\Reports\\") + call.file, call.params);
            for (const auto &s : call.subreports)
                runner.PrepareSubreport(s.name, s.params);
            const FilledReport f = runner.fill(*runner.current());
            const ReportDocument doc = layoutReport(runner.current()->definition(), f);
            // A report with no rows must still produce a page.
            QVERIFY(doc.pageCount() >= 1);
            // Every report heads its first page with the hospital (a certificate on letterhead excepted).
            if (!call.file.contains(QLatin1String("NoHeading"))) {
                QStringList texts;
                for (const auto &item : doc.pages.first())
                    texts.append(item.text);
                QVERIFY2(texts.contains(QStringLiteral("DEMO GENERAL HOSPITAL")), qPrintable(texts.join('|')));
            }
        } catch (const ReportError &e) {
            // Turns a report error into a row failure that shows its message.
            QFAIL(qPrintable(e.message()));
        }
        runner.release();
    }

    // ---- one report per window, on the demo hospital ----

    void reportsOfTheWindowsRenderTheirData()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        // Takes the first visit today that has a doctor and a service, so every window below has
        // something of its own to list.
        db::Connection &c = database_->connection();
        db::Recordset visit = c.openRecordset(QStringLiteral(
            "SELECT top 1 o.IDNum, o.DoctorID1, o.ServiceID1, d.LastName, s.Service FROM Patient_Data..tbOutPatient o "
            "INNER JOIN Build_File..tbCoDoctor d ON d.DoctorID = o.DoctorID1 INNER JOIN Build_File..tbCoService s ON s.ServiceID = o.ServiceID1 "
            "WHERE o.AdmDate >= ? AND o.OPDStatus <> 'R' ORDER BY o.AdmDate"), {QDateTime(Now.date(), QTime(0, 0))});
        QVERIFY2(!visit.eof(), "no visit with a doctor and a service today");
        const QString idNum = visit.field(QStringLiteral("IDNum")).toString();
        const QDate today = Now.date();
        // The employee texts are empty; the calls below need only the company and address.
        const ReportTexts texts = ReportTexts{QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"), QString(), QString()};

        // The daily logbook must list today's visit by its number.
        QString text = render(*DayReport(QStringLiteral("A"), today, texts));
        QVERIFY2(text.contains(idNum), qPrintable(text));

        // The census over this month must show its title and the visit's service.
        text = render(*PeriodReport(QStringLiteral("D"), FirstOfMonth(today), today, texts));
        QVERIFY2(text.contains(QLatin1String("OPD CENSUS")) && text.contains(visit.field(QStringLiteral("Service")).toString()), qPrintable(text));

        // The index windows' calls are built directly from the visit's doctor and service codes
        // and names.
        text = render(PhysicianIndexReport(FirstOfMonth(today), today, visit.field(QStringLiteral("DoctorID1")).toString(),
                                           visit.field(QStringLiteral("LastName")).toString()));
        QVERIFY2(text.contains(QLatin1String("PHYSICIAN INDEX")) && text.contains(idNum), qPrintable(text));

        text = render(ServiceIndexReport(FirstOfMonth(today), today, visit.field(QStringLiteral("ServiceID1")).toString(),
                                         visit.field(QStringLiteral("Service")).toString()));
        QVERIFY2(text.contains(QLatin1String("SERVICE INDEX")) && text.contains(idNum), qPrintable(text));

        text = render(*PeriodReport(QStringLiteral("A"), FirstOfMonth(today), today, texts));
        QVERIFY2(text.contains(QLatin1String("REPORT OF ACTIVITIES")), qPrintable(text));

        // The data sheet and the certificate take the visit number, then two texts; the
        // certificate gets the doctor code "E001" as its second argument.
        text = render(ReportCall{QStringLiteral("DataSheet.rpt"), {idNum, texts.company, texts.address}, QString(), {}});
        QVERIFY2(text.contains(QLatin1String("OUT-PATIENT & EMERGENCY ROOM RECORD")) && text.contains(idNum), qPrintable(text));

        text = render(ReportCall{QStringLiteral("CertificateOutPatient.rpt"), {idNum, QStringLiteral("E001"), texts.address}, QString(), {}});
        QVERIFY2(text.contains(QLatin1String("MEDICAL CERTIFICATE")) && text.contains(QLatin1String("DEMO GENERAL HOSPITAL")), qPrintable(text));
    }
};

QTEST_MAIN(TestReportOptions)
#include "tst_report_options.moc"
