#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

namespace shell {

// The About window: a fixed, centred window with the station's version and a credits frame that
// scrolls upwards and starts again below the bottom edge.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    // One tick of the credits timer: 25 twips upwards, back below the bottom edge once the frame
    // has left the window at the top.
    void Timer1_Timer();
    QFrame *credits() const { return fraCredits_; }
    QTimer *timer() const { return timer_; }

private:
    QFrame *fraCredits_ = nullptr;
    QWidget *viewport_ = nullptr;
    QTimer *timer_ = nullptr;
    int topTwips_ = 0;
};

} // namespace shell
