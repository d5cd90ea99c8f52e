#include "server/Catalog.h"

namespace server {

const QStringList &Catalog::tableDatabases()
{
    static const QStringList names = {
        QStringLiteral("patient_data"), QStringLiteral("build_file"), QStringLiteral("station"),
        QStringLiteral("billing"), QStringLiteral("inventory"), QStringLiteral("password"),
        QStringLiteral("clinical_area"), QStringLiteral("reports")};
    return names;
}

const QStringList &Catalog::procedureDatabases()
{
    static const QStringList names = {
        QStringLiteral("laboratory"), QStringLiteral("radiology"),
        QStringLiteral("hemodialysis"), QStringLiteral("cardio")};
    return names;
}

bool Catalog::hasDatabase(const QString &database) const
{
    const QString db = database.toLower();
    return tableDatabases().contains(db) || procedureDatabases().contains(db);
}

QString Catalog::objectName(const QString &database, const QString &object) const
{
    const QString db = database.toLower();
    const QString obj = object.toLower();
    if (views_.contains(db + QStringLiteral("..") + obj))
        return QStringLiteral("temp.") + db + QStringLiteral("__") + obj;
    const auto owner = tables_.constFind(obj);
    if (owner != tables_.constEnd() && owner.value() != db)
        return {};
    return obj;
}

void Catalog::addTable(const QString &database, const QString &table)
{
    tables_.insert(table.toLower(), database.toLower());
}

void Catalog::addInlineFunction(const QString &name, const QString &sql)
{
    QString text = sql;
    for (int k = 9; k >= 1; --k)
        text.replace(QStringLiteral("?%1").arg(k), QStringLiteral("{{%1}}").arg(k));
    inlineFunctions_.insert(name.toLower(), text);
    addFunction(name);
}

void Catalog::addView(const QString &database, const QString &view)
{
    views_.insert(database.toLower() + QStringLiteral("..") + view.toLower());
}

} // namespace server
