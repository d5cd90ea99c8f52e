// The report-option windows: their period and month checks, the report each type runs, and one
// report per window filled on the demo hospital and rendered to PDF.

#include "reports/ReportOptions.h"
#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportOptions.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"

#include <QDateEdit>
#include <QDir>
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

const QDateTime Now(QDate(2026, 3, 10), QTime(16, 30));



} // namespace

QHash<QString, ReportCall> &calls()
{
    static QHash<QString, ReportCall> table;
    return table;
}

class TestReportOptions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database_;
    QTemporaryDir work_;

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
        database_ = std::make_unique<TestDatabase>(TestDatabase::Demo, Now);
        QVERIFY2(database_->isValid(), qPrintable(database_->error()));
        ReportRunner::instance().setReportsFolder(reportFiles());
        ReportRunner::instance().setConnection(&database_->connection());
        core::hospitalSettings().Company = QStringLiteral("DEMO GENERAL HOSPITAL");
        core::hospitalSettings().Address1 = QStringLiteral("1 Hospital Road");
        core::hospitalSettings().CurDate = Now;
    }

    void cleanupTestCase()
    {
        ReportRunner::instance().setConnection(nullptr);
        database_.reset();
    }

    void periodCheck_data()
    {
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
        QCOMPARE(IsValidReportPeriod(from, to, Now.date()), accepted);
    }

    void monthRange_data()
    {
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
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("caption");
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
        const ReportTexts texts{QStringLiteral("CO"), QStringLiteral("ADDR"), QStringLiteral("EMP"), QStringLiteral("E001")};
        const QDate from(2026, 3, 1), to(2026, 3, 10);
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
        const auto call = PeriodReport(QStringLiteral("J"), QDate(2026, 1, 1), QDate(2026, 3, 10), ReportTexts{});
        QVERIFY(call);
        QCOMPARE(call->params, (QVariantList{"01/01/2026", "03/10/2026", "1"}));
        QCOMPARE(call->subreports.size(), 2);
        QCOMPARE(call->subreports[0].name, QStringLiteral("ServiceRendered"));
        QCOMPARE(call->subreports[1].params, (QVariantList{"01/01/2026", "03/10/2026", "3"}));
        QVERIFY(!PeriodReport(QStringLiteral("ZZ"), QDate(2026, 1, 1), QDate(2026, 1, 2), ReportTexts{}));
    }

    void rejectedPeriodKeepsTheWindowOpen()
    {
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
        QTest::addColumn<QString>("name");
        const ReportTexts texts{QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"), QStringLiteral("ADMIN"), QStringLiteral("ADMIN")};
        const QDate today = Now.date(), first = FirstOfMonth(today);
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
        add(ServiceCensusReport(first, today, QStringLiteral("GENERAL MEDICINE"), texts));
        add(DiseaseIndexReport(first, today, QStringLiteral("J06.9"), QStringLiteral("ACUTE UPPER RESPIRATORY INFECTION")));
        add(ReportCall{QStringLiteral("ListDoctors.rpt"), {}, QStringLiteral("List OF Active Doctors"), {}});
        add(ReportCall{QStringLiteral("CertificateOutPatient_NoHeading.rpt"), {QStringLiteral("X"), QStringLiteral("E"), QStringLiteral("A")}, QStringLiteral("Medical Certificate"), {}});
    }

    void catalogueReportFills()
    {
        const ReportCall call = calls().value(QString::fromLatin1(QTest::currentDataTag()));
        auto &runner = ReportRunner::instance();
        try {
            runner.PrepareReport(QStringLiteral("\\Reports\\") + call.file, call.params);
            for (const auto &s : call.subreports)
                runner.PrepareSubreport(s.name, s.params);
            const FilledReport f = runner.fill(*runner.current());
            const ReportDocument doc = layoutReport(runner.current()->definition(), f);
            QVERIFY(doc.pageCount() >= 1);
            // Every report heads its first page with the hospital (a certificate on letterhead excepted).
            if (!call.file.contains(QLatin1String("NoHeading"))) {
                QStringList texts;
                for (const auto &item : doc.pages.first())
                    texts.append(item.text);
                QVERIFY2(texts.contains(QStringLiteral("DEMO GENERAL HOSPITAL")), qPrintable(texts.join('|')));
            }
        } catch (const ReportError &e) {
            QFAIL(qPrintable(e.message()));
        }
        runner.release();
    }

    // ---- one report per window, on the demo hospital ----

    void reportsOfTheWindowsRenderTheirData()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        db::Connection &c = database_->connection();
        db::Recordset visit = c.openRecordset(QStringLiteral(
            "SELECT top 1 o.IDNum, o.DoctorID1, o.ServiceID1, d.LastName, s.Service FROM Patient_Data..tbOutPatient o "
            "INNER JOIN Build_File..tbCoDoctor d ON d.DoctorID = o.DoctorID1 INNER JOIN Build_File..tbCoService s ON s.ServiceID = o.ServiceID1 "
            "WHERE o.AdmDate >= ? AND o.OPDStatus <> 'R' ORDER BY o.AdmDate"), {QDateTime(Now.date(), QTime(0, 0))});
        QVERIFY2(!visit.eof(), "no visit with a doctor and a service today");
        const QString idNum = visit.field(QStringLiteral("IDNum")).toString();
        const QDate today = Now.date();
        const ReportTexts texts = ReportTexts{QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"), QString(), QString()};

        QString text = render(*DayReport(QStringLiteral("A"), today, texts));
        QVERIFY2(text.contains(idNum), qPrintable(text));

        text = render(*PeriodReport(QStringLiteral("D"), FirstOfMonth(today), today, texts));
        QVERIFY2(text.contains(QLatin1String("OPD CENSUS")) && text.contains(visit.field(QStringLiteral("Service")).toString()), qPrintable(text));

        text = render(PhysicianIndexReport(FirstOfMonth(today), today, visit.field(QStringLiteral("DoctorID1")).toString(),
                                           visit.field(QStringLiteral("LastName")).toString()));
        QVERIFY2(text.contains(QLatin1String("PHYSICIAN INDEX")) && text.contains(idNum), qPrintable(text));

        text = render(ServiceIndexReport(FirstOfMonth(today), today, visit.field(QStringLiteral("ServiceID1")).toString(),
                                         visit.field(QStringLiteral("Service")).toString()));
        QVERIFY2(text.contains(QLatin1String("SERVICE INDEX")) && text.contains(idNum), qPrintable(text));

        text = render(*PeriodReport(QStringLiteral("A"), FirstOfMonth(today), today, texts));
        QVERIFY2(text.contains(QLatin1String("REPORT OF ACTIVITIES")), qPrintable(text));

        text = render(ReportCall{QStringLiteral("DataSheet.rpt"), {idNum, texts.company, texts.address}, QString(), {}});
        QVERIFY2(text.contains(QLatin1String("OUT-PATIENT & EMERGENCY ROOM RECORD")) && text.contains(idNum), qPrintable(text));

        text = render(ReportCall{QStringLiteral("CertificateOutPatient.rpt"), {idNum, QStringLiteral("E001"), texts.address}, QString(), {}});
        QVERIFY2(text.contains(QLatin1String("MEDICAL CERTIFICATE")) && text.contains(QLatin1String("DEMO GENERAL HOSPITAL")), qPrintable(text));
    }
};

QTEST_MAIN(TestReportOptions)
#include "tst_report_options.moc"
