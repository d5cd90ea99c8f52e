/*
 * Registers the factory's built-in components and implements three of them here: upper-casing of
 * key codes, the database server's current time, and key sending for scripts. SendKeys turns a key
 * string into strokes with parseKeys, using namedKey for braced names. It then sends each stroke
 * as a press and a release to whichever widget has the focus at that moment.
 * registerBuiltinComponents maps each component id to a creator, so a component is built only when
 * the factory is asked for it.
 */
#include "components/BuiltinComponents.h"
#include "components/ClaimFormComponent.h"
#include "components/DrugComponents.h"
#include "components/LookupComponent.h"
#include "components/RegistrationComponent.h"
#include "components/WardOrdersComponent.h"
#include "components/WardResultsComponent.h"

#include "components/ComponentFactory.h"
#include "components/Logon.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <QApplication>
#include <QChar>
#include <QKeyEvent>
#include <QWidget>

namespace components {

int BuiltinKeyFilter::AllUppers(int &keyCode)
{
    // Only codes that fit in one UTF-16 unit are looked at; larger ones, and zero or negative
    // ones, come back unchanged. Example: 0x61 ('a') becomes 0x41 ('A'), and the caller's variable
    // is changed as well as returned.
    if (keyCode > 0 && keyCode <= 0xFFFF) {
        const QChar typed{char16_t(keyCode)};
        if (typed.isLower())
            keyCode = typed.toUpper().unicode();
    }
    return keyCode;
}

QDateTime BuiltinSharedServices::GetCurrentDateTime()
{
    // The time comes from the logged-on station's database connection; with no logon, or a logon
    // with no connection, an error with the not-open number is thrown and no local time is used.
    auto logon = ComponentFactory::instance().logon();
    db::Connection *connection = logon ? logon->sqlconnection() : nullptr;
    if (!connection) {
        db::ErrorInfo info;
        info.number = db::errors::NotOpen;
        info.description = QStringLiteral("SharedServices.clsServices.GetCurrentDateTime: there is no open database connection.");
        info.source = QStringLiteral("SharedServices.clsServices");
        throw db::DbError(info);
    }
    db::Recordset rs = connection->openRecordset(QStringLiteral("select GETDATE() AS Tdate"));
    return rs.field(QStringLiteral("Tdate")).toDateTime();
}

namespace {

// One key event to send: the Qt key code, the modifiers held with it, and the text it types, which
// stays empty for keys that type nothing.
struct KeyStroke {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// The braced key names the script host knows.
int namedKey(const QString &name)
{
    static const QHash<QString, int> keys = {
        {QStringLiteral("TAB"), Qt::Key_Tab},         {QStringLiteral("ENTER"), Qt::Key_Return},
        {QStringLiteral("ESC"), Qt::Key_Escape},      {QStringLiteral("ESCAPE"), Qt::Key_Escape},
        {QStringLiteral("BACKSPACE"), Qt::Key_Backspace}, {QStringLiteral("BS"), Qt::Key_Backspace},
        {QStringLiteral("BKSP"), Qt::Key_Backspace},  {QStringLiteral("DELETE"), Qt::Key_Delete},
        {QStringLiteral("DEL"), Qt::Key_Delete},      {QStringLiteral("INSERT"), Qt::Key_Insert},
        {QStringLiteral("INS"), Qt::Key_Insert},      {QStringLiteral("HOME"), Qt::Key_Home},
        {QStringLiteral("END"), Qt::Key_End},         {QStringLiteral("UP"), Qt::Key_Up},
        {QStringLiteral("DOWN"), Qt::Key_Down},       {QStringLiteral("LEFT"), Qt::Key_Left},
        {QStringLiteral("RIGHT"), Qt::Key_Right},     {QStringLiteral("PGUP"), Qt::Key_PageUp},
        {QStringLiteral("PGDN"), Qt::Key_PageDown},
    };
    // Names match without regard to case, so "esc", "Esc" and "ESC" are the same key.
    const auto found = keys.constFind(name.toUpper());
    if (found != keys.constEnd())
        return *found;
    // F-keys are computed, so "F5" gives Key_F1 + 4. A number outside 1 to 16, or text that is not
    // a number, falls through to 0, which parseKeys reports as unknown.
    if (name.size() >= 2 && name.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 16)
            return Qt::Key_F1 + n - 1;
    }
    return 0;
}

[[noreturn]] void badKeys(const QString &keys, const QString &why)
{
    // parseKeys builds the whole list before SendKeys sends anything, so a bad key string stops
    // the call with a ComponentError before any key is sent.
    throw ComponentError(5, QStringLiteral("WScript.Shell.SendKeys: %1 in \"%2\".").arg(why, keys));
}

QList<KeyStroke> parseKeys(const QString &keys)
{
    QList<KeyStroke> strokes;
    // +, ^ and % only collect Shift, Control and Alt for the next key, then reset: "^+a" is one
    // 'A' stroke with Control and Shift. Modifiers at the end of the string, with no key after
    // them, are dropped.
    Qt::KeyboardModifiers pending;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == QLatin1Char('+')) { pending |= Qt::ShiftModifier; continue; }
        if (c == QLatin1Char('^')) { pending |= Qt::ControlModifier; continue; }
        if (c == QLatin1Char('%')) { pending |= Qt::AltModifier; continue; }
        KeyStroke stroke;
        stroke.modifiers = pending;
        pending = {};
        int repeat = 1;
        if (c == QLatin1Char('~')) {
            stroke.key = Qt::Key_Return;
            stroke.text = QStringLiteral("\r");
        } else if (c == QLatin1Char('{')) {
            // "{+}" and "{}}" name the character itself.
            qsizetype close = keys.indexOf(QLatin1Char('}'), i + 2);
            if (close < 0)
                badKeys(keys, QStringLiteral("a brace is not closed"));
            // The closing brace is searched for from i + 2, so in "{}}" the first '}' becomes the
            // name. The name is the text between the braces, and i moves on to the closing one.
            QString name = keys.mid(i + 1, close - i - 1);
            i = close;
            const qsizetype blank = name.indexOf(QLatin1Char(' '));
            // A count after a blank repeats the key: "{DOWN 3}" gives three Down strokes and "{X
            // 0}" gives none. A blank in first place is not read as a count.
            if (blank > 0) {
                bool ok = false;
                repeat = name.mid(blank + 1).toInt(&ok);
                if (!ok || repeat < 0)
                    badKeys(keys, QStringLiteral("the repeat count of {%1} is not a number").arg(name));
                name = name.left(blank);
            }
            // A single character types itself. Its key code is its upper-case form, which is the
            // code Qt uses for letter keys, while the text keeps the case as typed.
            if (name.size() == 1) {
                stroke.text = name;
                stroke.key = name.at(0).toUpper().unicode();
            } else {
                stroke.key = namedKey(name);
                if (!stroke.key)
                    badKeys(keys, QStringLiteral("the key {%1} is unknown").arg(name));
                // Enter and Tab carry their control character as text; other named keys type
                // nothing.
                if (stroke.key == Qt::Key_Return)
                    stroke.text = QStringLiteral("\r");
                else if (stroke.key == Qt::Key_Tab)
                    stroke.text = QStringLiteral("\t");
            }
        } else {
            stroke.text = c;
            stroke.key = c.toUpper().unicode();
        }
        // Shift with Tab is sent as Backtab, the key Qt delivers for that combination.
        if (stroke.key == Qt::Key_Tab && (stroke.modifiers & Qt::ShiftModifier))
            stroke.key = Qt::Key_Backtab;
        // With Control or Alt held no text is sent, so a text field does not also insert the
        // character.
        if (stroke.modifiers & (Qt::ControlModifier | Qt::AltModifier))
            stroke.text.clear();
        for (int n = 0; n < repeat; ++n)
            strokes.append(stroke);
    }
    return strokes;
}

// Uses the application's focus widget, else the active window's focus widget or the window itself;
// returns null when no window of this application is active.
QWidget *keyTarget()
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (QWidget *active = QApplication::activeWindow())
        return active->focusWidget() ? active->focusWidget() : active;
    return nullptr;
}

} // namespace

void BuiltinScriptHost::SendKeys(const QString &keys)
{
    for (const KeyStroke &stroke : parseKeys(keys)) {
        QWidget *target = keyTarget();
        // Strokes still waiting are dropped once no widget can receive them.
        if (!target)
            return;
        QKeyEvent press(QEvent::KeyPress, stroke.key, stroke.modifiers, stroke.text);
        // sendEvent delivers at once, so each stroke is handled before the next is sent.
        QApplication::sendEvent(target, &press);
        // The press may have moved the focus: the release goes where the focus now is, as it
        // would for a typed key.
        if (QWidget *after = keyTarget()) {
            QKeyEvent release(QEvent::KeyRelease, stroke.key, stroke.modifiers, stroke.text);
            QApplication::sendEvent(after, &release);
        }
    }
}

void registerBuiltinComponents(ComponentFactory &factory)
{
    using namespace progids;
    factory.registerCreator(progids::Logon, [](ComponentFactory &f) -> std::unique_ptr<Component> {
        // Only the logon creator uses the factory, for its logon options.
        return std::make_unique<StationLogon>(f.logonOptions());
    });
    factory.registerCreator(progids::KeyFilter, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinKeyFilter>(); });
    factory.registerCreator(progids::Services, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinSharedServices>(); });
    factory.registerCreator(progids::ScriptShell, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinScriptHost>(); });

    // Components whose behaviour comes with the windows that call them: they are created and
    // configured at start-up; their behaviour members say so when called before that.
    factory.registerCreator(progids::Lookup, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<StationLookup>(); });
    factory.registerCreator(progids::IcdLookup, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<StationIcdLookup>(); });
    factory.registerCreator(Finder, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<PatientFinder>(); });
    factory.registerCreator(LabViewer, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<ResultViewer>(); });
    factory.registerCreator(DrugCatalog, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinDrugItem>(); });
    // The brand and the generic list share one implementation.
    factory.registerCreator(BrandList, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinDrugPickList>(); });
    factory.registerCreator(GenericList, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinDrugPickList>(); });
    factory.registerCreator(Statement, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<AccountStatement>(); });
    factory.registerCreator(Imaging, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<ImagingLookup>(); });
    factory.registerCreator(Photo, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<PhotoCapture>(); });
    factory.registerCreator(progids::LabelPrinter, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<components::LabelPrinter>(); });
    factory.registerCreator(ClaimForm, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<components::ClaimFormEntry>(); });
    factory.registerCreator(progids::Registration, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<components::Registration>(); });
    factory.registerCreator(progids::WardOrders, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinWardOrders>(); });
    factory.registerCreator(progids::WardOrderResults, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinWardOrderResults>(); });
    factory.registerCreator(progids::WardStayResults, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinWardStayResults>(); });
    factory.registerCreator(progids::WardStay, [](ComponentFactory &) -> std::unique_ptr<Component> { return std::make_unique<BuiltinWardStay>(); });

    // The patient finder, the registration and the photo components in their built-in form.
    registerOutPatientComponents(factory);
}

} // namespace components
