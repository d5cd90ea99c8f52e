#pragma once

#include "shell/Startup.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace shell {

// The splash window of start-up: borderless, centred, dark grey, not in the taskbar, with the
// station's name in large white type and the progress log (txtLog, white on black, newest
// line on top).
class frmSplash : public QWidget, public SplashView {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    void showSplash() override;
    void setLog(const QString &log) override;
    void closeSplash() override;

private:
    QLabel *lblTitle = nullptr;
    QPlainTextEdit *txtLog = nullptr;
};

} // namespace shell
