/*
 * Implements the shared pieces of the component contracts. ComponentError keeps its number and
 * description, and the description is also its what() text. notAvailable builds the 438 errors.
 * Record stores child objects by lower-cased name. A connection check backs the setup members of
 * the finder and the drug components.
 */
#include "components/Components.h"

#include "components/ComponentFactory.h"
#include "db/Connection.h"
#include "db/Error.h"

namespace components {

ComponentError::ComponentError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description)
{
}

void notAvailable(const QString &progId, const char *member)
{
    // Example: progId "PatientFinder.clsFinder" with member "Admission" gives
    // "PatientFinder.clsFinder.Admission is not available in this version of the station." An
    // empty progId gives "Component.Admission …".
    throw ComponentError(errors::MemberNotAvailable,
                         QStringLiteral("%1.%2 is not available in this version of the station.")
                             .arg(progId.isEmpty() ? QStringLiteral("Component") : progId,
                                  QString::fromLatin1(member)));
}

Record Record::child(const QString &name) const
{
    const auto found = children_.constFind(name.toLower());
    // A missing or null child yields an empty Record instead of an error.
    return found == children_.constEnd() || !*found ? Record() : **found;
}

void Record::setChild(const QString &name, const Record &child)
{
    // Stores a copy, so later changes to the argument do not reach the stored child.
    children_.insert(name.toLower(), std::make_shared<Record>(child));
}

Component::~Component() = default;
OutPatientClass::~OutPatientClass() = default;
Drug::~Drug() = default;

namespace {

// True when `connectionText` can be used: it is the station's open shared connection, or a
// connection opens on it.
bool connectionUsable(const QString &connectionText)
{
    if (connectionText.trimmed().isEmpty())
        return false;
    // When the text equals the shared connection's text exactly, its open state answers without
    // opening another connection.
    if (auto logon = ComponentFactory::instance().logon()) {
        if (db::Connection *shared = logon->sqlconnection();
            shared && shared->connectionText() == connectionText)
            return shared->isOpen();
    }
    // Otherwise a trial connection is opened, and a DbError counts as not usable.
    try {
        auto connection = db::Connection::open(connectionText);
        return connection && connection->isOpen();
    } catch (const db::DbError &) {
        return false;
    }
}

} // namespace

bool PatientFinder::InitConnection(db::Connection *connection, const QString &extra)
{
    (void)extra;
    // The pointer is stored even when null or closed. The result only reports whether it is ready.
    connection_ = connection;
    return connection && connection->isOpen();
}

bool DrugItem::InitConnect(const QString &connectionText)
{
    // The text is kept even when the check fails.
    connectionText_ = connectionText;
    return connectionUsable(connectionText);
}

bool DrugPickList::InitConnection(const QString &connectionText)
{
    connectionText_ = connectionText;
    return connectionUsable(connectionText);
}

} // namespace components
