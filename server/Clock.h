#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>

namespace server {

// The server's one clock. GetDate() and every date the server writes come from here, in local
// time. Tests and demos fix it at a moment, or shift it by an offset from the machine's clock.
class Clock {
public:
    QDateTime now() const;
    void setFixed(const QDateTime &moment);
    void setOffsetSeconds(qint64 seconds);
    void reset();   // back to the machine's clock
    bool isFixed() const;

    // Reads "fixed=YYYY-MM-DD hh:mm:ss" or "offset=<seconds>" lines of the folder's clock file
    // (server-clock.ini) when it exists. A file that cannot be followed (another line, a moment
    // that is no date, a date outside earliest()..latest(), an offset that leads there) throws
    // ServerError naming the file and the line, and leaves the clock as it was.
    void loadFrom(const QString &folder);
    // The dates the server stores (SQL Server's DATETIME range).
    static QDate earliest();
    static QDate latest();
    // Writes the current setting to the folder's clock file so that other processes on the same
    // folder (the station, the console, the report runner) share it; reset() removes it.
    void saveTo(const QString &folder) const;

    static QString fileName() { return QStringLiteral("server-clock.ini"); }

private:
    mutable QMutex mutex_;
    QDateTime fixed_;
    qint64 offset_ = 0;
};

// How the server stores and reads date-times in its files: "YYYY-MM-DD hh:mm:ss.zzz".
QString toStorageText(const QDateTime &value);
QDateTime fromStorageText(const QString &text);   // invalid when the text is not a stored date-time

} // namespace server
