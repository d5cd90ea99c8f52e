#include "components/LookupComponent.h"

#include "db/Connection.h"

namespace components {

namespace {

// The LIKE prefix of a typed filter, its wildcards taken literally.
QString likePrefix(const QString &filter)
{
    QString out;
    for (const QChar c : filter.trimmed()) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            out += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            out += c;
    }
    return out + QLatin1Char('%');
}

QList<Record> records(db::Recordset rs, const QStringList &names)
{
    QList<Record> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Record r;
        for (const QString &name : names)
            r.set(name, rs.field(name).isNull() ? QString() : rs.field(name).toString().trimmed());
        out << r;
    }
    return out;
}

// A row whose code is exactly the filter, or -1.
int exactCode(const QList<Record> &rows, const QString &codeName, const QString &filter)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).text(codeName).compare(filter.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int choose(const LookupChooser &chooser, const QList<Record> &rows, const QStringList &columns,
           const QStringList &headings, const QString &filter, const QString &caption)
{
    if (chooser)
        return chooser(rows, columns, headings, filter);
    return showLookupList(rows, columns, headings, filter, caption);
}

} // namespace

QList<Record> searchListing(db::Connection &connection, int listing, const QString &filter, int limit)
{
    const QString like = likePrefix(filter);
    const QString top = QString::number(qMax(1, limit));
    switch (listing) {
    case listings::Doctor:
        return records(connection.openRecordset(
                           QStringLiteral("SELECT top %1 DoctorID AS ResultCode, LastName, FirstName, MiddleName "
                                          "FROM Build_File..tbCoDoctor WHERE isnull(Status, 'A') = 'A' "
                                          "AND (DoctorID LIKE ? OR LastName LIKE ? OR FirstName LIKE ?) "
                                          "ORDER BY LastName, FirstName, DoctorID").arg(top),
                           {like, like, like}),
                       {QStringLiteral("ResultCode"), QStringLiteral("LastName"), QStringLiteral("FirstName"),
                        QStringLiteral("MiddleName")});
    case listings::Service:
        return records(connection.openRecordset(
                           QStringLiteral("SELECT top %1 ServiceID AS ResultCode, Service FROM Build_File..tbCoService "
                                          "WHERE isnull(Status, 'A') = 'A' AND (ServiceID LIKE ? OR Service LIKE ?) "
                                          "ORDER BY Service, ServiceID").arg(top),
                           {like, like}),
                       {QStringLiteral("ResultCode"), QStringLiteral("Service")});
    default:
        notAvailable(QStringLiteral("LookupForms.clsLookup"), "SearchListing");
    }
}

QList<Record> searchIcdCodes(db::Connection &connection, const QString &filter, int limit)
{
    const QString like = likePrefix(filter);
    return records(connection.openRecordset(
                       QStringLiteral("SELECT top %1 ICDCode, Description FROM Build_File..tbCoICD "
                                      "WHERE ICDCode LIKE ? OR Description LIKE ? ORDER BY ICDCode")
                           .arg(qMax(1, limit)),
                       {like, like}),
                   {QStringLiteral("ICDCode"), QStringLiteral("Description")});
}

bool StationLookup::SearchListing(const QString &filter, int listing)
{
    cancelled_ = false;
    if (listing != listings::Doctor && listing != listings::Service)
        notAvailable("SearchListing");   // the exam listings come with the windows that use them
    if (!connection_)
        throw ComponentError(errors::CannotCreate, QStringLiteral("LookupForms.clsLookup has no connection."));
    const QList<Record> rows = searchListing(*connection_, listing, filter);
    const bool doctors = listing == listings::Doctor;
    int index = exactCode(rows, QStringLiteral("ResultCode"), filter);
    if (index < 0 && !rows.isEmpty()) {
        index = doctors ? choose(chooser_, rows, {"ResultCode", "LastName", "FirstName", "MiddleName"},
                                 {"Code", "Last Name", "First Name", "Middle Name"}, filter, QStringLiteral("Doctors"))
                        : choose(chooser_, rows, {"ResultCode", "Service"}, {"Code", "Service"}, filter,
                                 QStringLiteral("Services"));
        cancelled_ = index < 0;
    }
    if (index < 0 || index >= rows.size())
        return false;
    chosen_ = rows.at(index);
    chosenName_ = doctors ? QStringLiteral("DoctorRecord") : QStringLiteral("ServiceRecord");
    return true;
}

Record StationLookup::record(const QString &recordName) const
{
    return recordName.compare(chosenName_, Qt::CaseInsensitive) == 0 ? chosen_ : Record();
}

bool StationIcdLookup::ValidateICDCode(const QString &code, const QString &kind)
{
    (void)kind;
    if (!connection_)
        throw ComponentError(errors::CannotCreate, QStringLiteral("DiagnosisCodes.clsIcdLookup has no connection."));
    const QList<Record> rows = searchIcdCodes(*connection_, code);
    int index = exactCode(rows, QStringLiteral("ICDCode"), code);
    if (index < 0 && !rows.isEmpty())
        index = choose(chooser_, rows, {"ICDCode", "Description"}, {"ICD Code", "Description"}, code,
                       QStringLiteral("ICD-10 Codes"));
    if (index < 0 || index >= rows.size())
        return false;
    chosen_ = rows.at(index);
    return true;
}

} // namespace components
