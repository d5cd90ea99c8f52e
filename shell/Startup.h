#pragma once

#include "components/ComponentFactory.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace db { class Connection; }

namespace shell {

// The splash window as start-up drives it. The real one is frmSplash; tests record instead.
class SplashView {
public:
    virtual ~SplashView();
    virtual void showSplash() = 0;
    virtual void setLog(const QString &log) = 0;   // the whole log, newest line first
    virtual void closeSplash() = 0;
};

// The start-up sequence: log-in, splash, the suite components in their order into the component
// set, the hospital information and the module's switches into the hospital settings, who logged
// in into the session, then the main window.
class Startup {
public:
    enum class Outcome {
        Running,     // the main window is up
        NotLoggedIn, // the log-in was cancelled or refused: the program ends, nothing else shown
        Failed,      // a failure was reported: the program ends
    };

    Startup(components::ComponentSet &components, core::Session &session, core::HospitalSettings &settings,
            components::ComponentFactory &factory);
    ~Startup();

    // What start-up shows at its end; set by the program (the real windows) or by tests.
    std::function<void()> showMainWindow;       // step 19 (the main window's own load runs in it)
    std::function<void()> showModuleLocation;   // step 20, when "OPDLocation" is empty
    // The splash window (the program sets a frmSplash); when none is set, progress is only kept.
    void setSplash(SplashView *splash) { splash_ = splash; }
    // The station's program folder (given to components as EXEPath).
    void setProgramFolder(const QString &folder) { programFolder_ = folder; }

    // Runs the sequence. Never throws: failures are reported through the message service.
    Outcome Main();
    int exitCode() const { return exitCode_; }

    // Creates a component by ProgID; on failure shows "Can not create object <progId>.  Register
    // this DLL.  " and ends start-up (Main returns Failed).
    template <class T>
    std::shared_ptr<T> CreateComponent(const QString &progId)
    {
        std::shared_ptr<T> created;
        try {
            created = factory_.createAs<T>(progId);
        } catch (const components::ComponentError &) {
            cannotCreate(progId);
        }
        return created;
    }

    // Puts `text` on top of the splash log and lets the window repaint.
    void ShowStartupProgress(const QString &text);
    QString progressLog() const { return log_; }
    // The progress lines in the order they were shown.
    const QStringList &progressLines() const { return lines_; }

private:
    [[noreturn]] void cannotCreate(const QString &progId);
    void run();
    void report(int number, const QString &description);

    components::ComponentSet &components_;
    core::Session &session_;
    core::HospitalSettings &settings_;
    components::ComponentFactory &factory_;
    SplashView *splash_ = nullptr;
    QString programFolder_;
    QString log_;
    QStringList lines_;
    int exitCode_ = 0;
};

// ---- The loaders: each reads its statement on `connection` into `settings` -----------------

// Step 9: the first row of Patient_Data..tbHospitalInfo with the server's date. Throws
// db::DbError (3021) when the table has no row.
void LoadHospitalInfo(db::Connection &connection, core::HospitalSettings &settings);
// The client code and the hospital switches; returns ClientName.
QString LoadHospitalFlags(db::Connection &connection, core::HospitalSettings &settings);
// The module switches. Throws db::DbError (94) when one of the first four columns is null.
void LoadOPDSettings(db::Connection &connection, core::HospitalSettings &settings);
void LoadMarkupSettings(db::Connection &connection, core::HospitalSettings &settings);
// The four stat time windows (start-up calls it for client KLN only).
void LoadStatTimeWindows(db::Connection &connection, core::HospitalSettings &settings);
// The seafarers' switch (Patient_Data..tbhospitalInfo.SeaFarer), read by the main window's load.
void LoadSeaFarer(db::Connection &connection, core::HospitalSettings &settings);
// The charging switches, re-read whenever requests are saved.
void ReloadHospitalCharging(db::Connection &connection, core::HospitalSettings &settings);

} // namespace shell
