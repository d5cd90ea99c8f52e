/*
 * Maps lower-cased ProgIDs to creator functions. The single factory is built on the first
 * instance() call with the built-in creators already in place. Modules added through
 * addRegistration are remembered, so restoreBuiltins can clear everything and replay built-ins,
 * then modules. create runs the matching creator and turns every failure into a ComponentError. It
 * then stamps the ProgID on the component and appends it to the creation log.
 */
#include "components/ComponentFactory.h"

namespace components {

ComponentFactory::ComponentFactory()
{
    registerBuiltinComponents(*this);
}

ComponentFactory &ComponentFactory::instance()
{
    static ComponentFactory factory;
    return factory;
}

void ComponentFactory::registerCreator(const QString &progId, Creator creator)
{
    // A second registration of the same ProgID, in any case, replaces the first.
    creators_.insert(progId.toLower(), std::move(creator));
}

void ComponentFactory::unregister(const QString &progId)
{
    creators_.remove(progId.toLower());
}

bool ComponentFactory::isRegistered(const QString &progId) const
{
    return creators_.contains(progId.toLower());
}

void ComponentFactory::addRegistration(std::function<void(ComponentFactory &)> registration)
{
    // The module is applied at once and stored for replay.
    registration(*this);
    registrations_.append(std::move(registration));
}

void ComponentFactory::restoreBuiltins()
{
    // Built-ins go first, then modules in the order they were added, so a module's creator
    // overrides a built-in one for the same ProgID.
    creators_.clear();
    registerBuiltinComponents(*this);
    for (const auto &registration : registrations_)
        registration(*this);
}

std::unique_ptr<Component> ComponentFactory::create(const QString &progId)
{
    const auto found = creators_.constFind(progId.toLower());
    if (found == creators_.constEnd())
        throw ComponentError(errors::CannotCreate,
                             QStringLiteral("ActiveX component can't create object: %1 is not registered.").arg(progId));
    std::unique_ptr<Component> component;
    try {
        component = (*found)(*this);
    } catch (const ComponentError &) {
        throw;
    } catch (const std::exception &e) {
        throw ComponentError(errors::CannotCreate,
                             QStringLiteral("ActiveX component can't create object %1: %2").arg(progId, QString::fromUtf8(e.what())));
    }
    if (!component)
        throw ComponentError(errors::CannotCreate, QStringLiteral("ActiveX component can't create object %1.").arg(progId));
    // The ProgID is stored as the caller spelled it, not lower-cased.
    component->setProgId(progId);
    created_.append(progId);
    return component;
}

void ComponentFactory::throwWrongKind(const QString &progId)
{
    throw ComponentError(errors::CannotCreate,
                         QStringLiteral("The component created for %1 is not of the kind the station expects.").arg(progId));
}

} // namespace components
