// The patient photo store of the photo component: one picture per patient, kept in Patient_Data.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

void ensurePhotoTable(ProcedureContext &ctx)
{
    ctx.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tbPatientPhoto ("
                            "HospNum VARCHAR(15) COLLATE TSQL NOT NULL PRIMARY KEY, "
                            "Photo BLOB, UserID VARCHAR(20) COLLATE TSQL, TransDate DATETIME)"));
}

// Patient_Data..sp_OPD_SavePatientPhoto hospital number, picture, user: stores (or replaces)
// the patient's picture. An unknown patient or an empty picture is refused.
void savePatientPhoto(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hospNum = requiredText(a, 0, QStringLiteral("hospital number"));
    const QByteArray picture = a.value(1).toByteArray();
    if (picture.isEmpty())
        ProcedureContext::raise(QStringLiteral("sp_OPD_SavePatientPhoto: the picture is empty."));
    if (ctx.scalar(QStringLiteral("SELECT 1 FROM tbMaster WHERE HospNum = ?1"), {hospNum}).isNull())
        ProcedureContext::raise(QStringLiteral("sp_OPD_SavePatientPhoto: there is no patient %1.").arg(hospNum));
    ensurePhotoTable(ctx);
    const qint64 n = ctx.exec(QStringLiteral("INSERT INTO tbPatientPhoto (HospNum, Photo, UserID, TransDate) "
                                             "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(HospNum) DO UPDATE SET "
                                             "Photo = excluded.Photo, UserID = excluded.UserID, TransDate = excluded.TransDate"),
                              {hospNum, picture, args::text(a, 2), ctx.now()});
    ctx.setRowsAffected(n);
}

// Patient_Data..sp_OPD_GetPatientPhoto hospital number: HospNum, Photo, TransDate of the stored
// picture; no row when there is none.
void getPatientPhoto(ProcedureContext &ctx, const QVariantList &a)
{
    ensurePhotoTable(ctx);
    ctx.select(QStringLiteral("SELECT HospNum, Photo, TransDate FROM tbPatientPhoto WHERE HospNum = ?1"),
               {args::text(a, 0).trimmed()});
}

} // namespace

void registerOutPatientList(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("patient_data..sp_opd_savepatientphoto"), savePatientPhoto);
    registry.add(QStringLiteral("patient_data..sp_opd_getpatientphoto"), getPatientPhoto);
}

} // namespace server::procedures
