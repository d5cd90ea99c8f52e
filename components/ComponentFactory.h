#pragma once

#include "components/Components.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace components {

// The ProgIDs the station creates its components by.
namespace progids {
inline const QString Logon = QStringLiteral("UserLogon.clsLogonUser");
inline const QString Lookup = QStringLiteral("LookupForms.clsLookup");
inline const QString IcdLookup = QStringLiteral("DiagnosisCodes.clsIcdLookup");
inline const QString Finder = QStringLiteral("PatientFinder.clsFinder");
inline const QString LabViewer = QStringLiteral("LabViewer.clsResultViewer");
inline const QString DrugCatalog = QStringLiteral("DrugCatalog.clsDrugItem");
inline const QString BrandList = QStringLiteral("DrugPicker.clsBrandList");
inline const QString GenericList = QStringLiteral("DrugPicker.clsGenericList");
inline const QString KeyFilter = QStringLiteral("InputFilter.clsKeyFilter");
inline const QString Statement = QStringLiteral("AccountStatement.clsStatement");
inline const QString Imaging = QStringLiteral("ImagingLookup.clsImagingLookup");
inline const QString Photo = QStringLiteral("PhotoCapture.clsPhotoCapture");
inline const QString Services = QStringLiteral("SharedServices.clsServices");
inline const QString LabelPrinter = QStringLiteral("BarcodeLabels.clsLabelPrinter");
inline const QString ScriptShell = QStringLiteral("WScript.Shell");
inline const QString ClaimForm = QStringLiteral("ClaimForm4.clsClaimEntry");
inline const QString Registration = QStringLiteral("PatientRegistration.clsRegister");
inline const QString WardOrders = QStringLiteral("WardActivity.clsOrders");
inline const QString WardOrderResults = QStringLiteral("WardActivity.clsOrderResults");
inline const QString WardStayResults = QStringLiteral("WardActivity.clsStayResults");
inline const QString WardStay = QStringLiteral("WardActivity.clsStay");
}

// What the built-in log-on component needs to know before it shows its dialog.
struct LogonOptions {
    QString connectionText;    // "embedded:<folder>" or "odbc:<connection string>"
    QString userId;            // offered in the log-in dialog
    QString password;          // with userId and hasPassword: log in without the dialog
    bool hasPassword = false;
    QString cipherKey;         // the password table's cipher key and seed (settings, never code)
    int cipherSeed = -1;       // -1: not configured
    QString logoPath;          // picture file of the hospital logo ("" none)
};

// Creates components by ProgID (compared without regard to case). The built-in implementations
// are registered at first use; tests and later modules may register others in their place.
class ComponentFactory {
public:
    using Creator = std::function<std::unique_ptr<Component>(ComponentFactory &)>;

    static ComponentFactory &instance();

    void registerCreator(const QString &progId, Creator creator);
    void unregister(const QString &progId);
    bool isRegistered(const QString &progId) const;
    // Adds the creators of a component module (a function that calls registerCreator) on top of
    // the built-in ones; they are applied now and again after every restoreBuiltins().
    void addRegistration(std::function<void(ComponentFactory &)> registration);
    // Back to the built-in implementations and the added modules' (tests' own creators dropped).
    void restoreBuiltins();

    // A new instance; throws ComponentError (429) when the ProgID is not registered or its
    // creator fails.
    std::unique_ptr<Component> create(const QString &progId);

    // Typed creation: throws ComponentError (429) when the created object is not a `T`.
    template <class T>
    std::shared_ptr<T> createAs(const QString &progId)
    {
        std::unique_ptr<Component> created = create(progId);
        T *typed = dynamic_cast<T *>(created.get());
        if (!typed)
            throwWrongKind(progId);
        created.release();
        return std::shared_ptr<T>(typed);
    }

    // Settings of the built-in log-on component (set by the program before start-up).
    void setLogonOptions(const LogonOptions &options) { logonOptions_ = options; }
    const LogonOptions &logonOptions() const { return logonOptions_; }
    // The log-on component of the run: built-in components take the shared connection from it.
    void setLogon(std::weak_ptr<LogonUser> logon) { logon_ = std::move(logon); }
    std::shared_ptr<LogonUser> logon() const { return logon_.lock(); }

    // Every ProgID created so far, in order (start-up order shows here).
    const QStringList &created() const { return created_; }
    void clearCreated() { created_.clear(); }

private:
    ComponentFactory();
    [[noreturn]] static void throwWrongKind(const QString &progId);
    QHash<QString, Creator> creators_;   // by lower-case ProgID
    QList<std::function<void(ComponentFactory &)>> registrations_;
    LogonOptions logonOptions_;
    std::weak_ptr<LogonUser> logon_;
    QStringList created_;
};

// The built-in registrations.
void registerBuiltinComponents(ComponentFactory &factory);

} // namespace components
