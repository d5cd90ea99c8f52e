// The out-patient list's look-ups and its revoked-registration search.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

// Build_File..global_SearchAddress text, kind: Address, ZipCode (and Province) of the addresses
// whose name begins with the text (every address for an empty text), by name.
void searchAddress(ProcedureContext &ctx, const QVariantList &a)
{
    const QString text = args::text(a, 0).trimmed();
    ctx.select(QStringLiteral("SELECT Address, ZipCode, Province FROM tbCoAddress "
                              "WHERE Address LIKE ?1 ESCAPE '\\' ORDER BY Address, ZipCode"),
               {prefixPattern(text)});
}

// Build_File..global_SearchService text, kind: Service, serviceid of the active services whose
// name begins with the text or whose code is the text, by name.
void searchService(ProcedureContext &ctx, const QVariantList &a)
{
    const QString text = args::text(a, 0).trimmed();
    ctx.select(QStringLiteral("SELECT Service, ServiceID AS serviceid FROM tbCoService "
                              "WHERE ifnull(Status, 'A') = 'A' AND (Service LIKE ?1 ESCAPE '\\' OR ServiceID = ?2) "
                              "ORDER BY Service"),
               {prefixPattern(text), text});
}

// patient_data..sp_AOPD_Search_RevokedOutPatients last name, hospital number, admission number:
// the revoked visits (newest first, at most 500) with the columns of the out-patient list. A
// numeric last-name entry is a card number.
void searchRevokedOutPatients(ProcedureContext &ctx, const QVariantList &a)
{
    const QString lastName = args::text(a, 0).trimmed();
    const QString hospNum = args::text(a, 1).trimmed();
    const QString idNum = args::text(a, 2).trimmed();

    QString where = QStringLiteral("WHERE o.OPDStatus = 'R' AND ifnull(o.ERNum, '') = ''");
    QVariantList params;
    auto bindValue = [&params](const QVariant &v) {
        params.append(v);
        return QStringLiteral("?%1").arg(params.size());
    };
    if (!lastName.isEmpty()) {
        bool numeric = false;
        lastName.toDouble(&numeric);
        if (numeric)
            where += QStringLiteral(" AND m.CardNumber = %1").arg(bindValue(lastName));
        else
            where += QStringLiteral(" AND m.LastName LIKE %1 ESCAPE '\\'").arg(bindValue(prefixPattern(lastName)));
    }
    if (!hospNum.isEmpty())
        where += QStringLiteral(" AND o.HospNum = %1").arg(bindValue(hospNum));
    if (!idNum.isEmpty())
        where += QStringLiteral(" AND o.IDNum = %1").arg(bindValue(idNum));

    ResultSet rs = ctx.query(
        QStringLiteral(
            "SELECT o.HospNum AS [Hospital #], o.IDNum AS [Admission #], "
            "rtrim(ifnull(m.LastName, '')) || ', ' || rtrim(ifnull(m.FirstName, '')) || '  ' "
            "|| rtrim(ifnull(m.MiddleName, '')) AS [Patient Name], "
            "o.AdmDate AS [Admission Date], m.AccountNum AS account, o.BillingDate AS billingdate, "
            "o.ExpirationDate AS ExpirationDate, o.OPDStatus AS OPDStatus, m.FileNum AS FileNum, "
            "s.Service AS Service, "
            "p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName AS [Registered By], "
            "fn_withcompletevitalsigns(o.IDNum) AS CompleteVitalSigns "
            "FROM tbOutPatient o "
            "LEFT JOIN tbMaster m ON o.HospNum = m.HospNum "
            "LEFT JOIN tbCoService s ON o.ServiceID1 = s.ServiceID "
            "LEFT JOIN tbPasswordMaster p ON o.UserID = p.EmployeeID "
            "%1 ORDER BY o.AdmDate DESC LIMIT 500")
            .arg(where),
        params);
    // The admission date as the list shows it: "03/15/2024  2:05PM".
    for (QVariantList &row : rs.rows) {
        const QVariant &adm = row[3];
        row[3] = adm.isNull() ? QVariant() : QVariant(listDateText(adm.toDateTime()));
    }
    ctx.addResult(std::move(rs));
}

} // namespace

void registerOutPatients(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("build_file..global_searchaddress"), searchAddress);
    registry.add(QStringLiteral("build_file..global_searchservice"), searchService);
    registry.add(QStringLiteral("patient_data..sp_aopd_search_revokedoutpatients"), searchRevokedOutPatients);
}

} // namespace server::procedures
