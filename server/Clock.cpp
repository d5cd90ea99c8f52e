/*
 * Keeps the server's current time as one of three things: the machine's clock, a fixed moment, or
 * the machine's clock shifted by seconds. One mutex guards the setting, so every thread reads it
 * consistently. loadFrom() checks the whole settings file before it calls setFixed() or
 * setOffsetSeconds(). saveTo() writes the current setting back, or removes the file when the clock
 * is plain, so that processes on one folder follow the same time. toStorageText() and
 * fromStorageText() convert date-times to and from the fixed text the server stores.
 */
#include "server/Clock.h"

#include "server/ResultSet.h"
#include "db/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextStream>

#include <optional>

namespace server {

QDateTime Clock::now() const
{
    QMutexLocker lock(&mutex_);
    if (fixed_.isValid())
        return fixed_;
    QDateTime t = QDateTime::currentDateTime();
    // A fixed moment does not advance, while an offset is added on every call, so a shifted clock
    // keeps running. An offset of -86400 gives this moment one day earlier.
    return offset_ ? t.addSecs(offset_) : t;
}

void Clock::setFixed(const QDateTime &moment)
{
    QMutexLocker lock(&mutex_);
    // Each setter clears the other setting, so at most one of fixed_ and offset_ is in force.
    fixed_ = moment;
    offset_ = 0;
}

void Clock::setOffsetSeconds(qint64 seconds)
{
    QMutexLocker lock(&mutex_);
    fixed_ = QDateTime();
    offset_ = seconds;
}

void Clock::reset()
{
    QMutexLocker lock(&mutex_);
    fixed_ = QDateTime();
    offset_ = 0;
}

bool Clock::isFixed() const
{
    QMutexLocker lock(&mutex_);
    return fixed_.isValid();
}

QDate Clock::earliest()
{
    return QDate(1753, 1, 1);
}

QDate Clock::latest()
{
    return QDate(9999, 12, 31);
}

void Clock::loadFrom(const QString &folder)
{
    const QString path = QDir(folder).filePath(fileName());
    QFile f(path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ServerError(errors::Internal, QStringLiteral("The server clock file %1 cannot be read: %2.").arg(path, f.errorString()));
    // Every line is checked before the clock changes: a file that cannot be followed is refused
    // whole, before the server writes a date from it.
    auto refuse = [&path](const QString &line, const QString &why) {
        throw ServerError(errors::Internal,
                          QStringLiteral("The server clock file %1 cannot be used: \"%2\" %3. Correct the file or remove "
                                         "it (clinora-sql --save-server-time now).")
                              .arg(path, line, why));
    };
    auto inRange = [](const QDateTime &t) {
        return t.isValid() && t.date() >= earliest() && t.date() <= latest();
    };
    const QString range = QStringLiteral("%1 to %2").arg(earliest().toString(Qt::ISODate), latest().toString(Qt::ISODate));
    QDateTime fixed;
    std::optional<qint64> offset;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1String("fixed="))) {
            const QDateTime t = QDateTime::fromString(line.mid(6).trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!t.isValid())
                refuse(line, QStringLiteral("is not a date and time (YYYY-MM-DD hh:mm:ss)"));
            if (!inRange(t))
                refuse(line, QStringLiteral("lies outside the dates the server stores (%1)").arg(range));
            fixed = t;
            // Each accepted line clears the other kind, so the last valid line of the file
            // decides. An offset line after a fixed line leaves only the offset.
            offset.reset();
        } else if (line.startsWith(QLatin1String("offset="))) {
            bool ok = false;
            const qint64 seconds = line.mid(7).trimmed().toLongLong(&ok);
            if (!ok)
                refuse(line, QStringLiteral("is not a whole number of seconds"));
            // Far enough to leave the server's dates (about 8 000 years either way) is refused,
            // whatever the machine's clock says.
            const QDateTime now = QDateTime::currentDateTime();
            // The limit is 8000 × 366 × 86400 = 252 979 200 000 seconds. Testing it first keeps
            // absurd values from reaching addSecs(); the range test then uses the machine's clock
            // at load time.
            const qint64 limit = qint64(8000) * 366 * 86400;
            if (seconds > limit || seconds < -limit || !inRange(now.addSecs(seconds)))
                refuse(line, QStringLiteral("moves the server's date outside the dates it stores (%1)").arg(range));
            offset = seconds;
            fixed = QDateTime();
        } else {
            refuse(line, QStringLiteral("is neither \"fixed=YYYY-MM-DD hh:mm:ss\" nor \"offset=<seconds>\""));
        }
    }
    // The clock changes only here, after every line has passed. A file with only comments or blank
    // lines leaves the clock as it was rather than resetting it.
    if (fixed.isValid())
        setFixed(fixed);
    else if (offset)
        setOffsetSeconds(*offset);
}

void Clock::saveTo(const QString &folder) const
{
    const QString path = QDir(folder).filePath(fileName());
    QDateTime fixed;
    qint64 offset;
    {
        QMutexLocker lock(&mutex_);
        fixed = fixed_;
        offset = offset_;
    }
    // A plain clock is saved as no file at all, so a later loadFrom() finds nothing and keeps the
    // machine's clock.
    if (!fixed.isValid() && offset == 0) {
        QFile::remove(path);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so another
    // process never reads half a line. When the file cannot be opened, the setting stays unsaved
    // without an error.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&f);
    if (fixed.isValid())
        out << "fixed=" << fixed.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "\n";
    else
        out << "offset=" << offset << "\n";
    out.flush();
    if (f.commit())
        db::files::restrictFile(path);
}

QString toStorageText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QDateTime fromStorageText(const QString &text)
{
    // "YYYY-MM-DD hh:mm:ss.zzz", also without milliseconds or without a time.
    const int n = int(text.size());
    // Only three shapes are accepted, told apart by length: 23 characters with milliseconds, 19
    // without, and 10 for a date alone. Text with a one-digit month or day has another length and
    // gives an invalid result.
    if (n != 23 && n != 19 && n != 10)
        return {};
    const QChar *c = text.constData();
    auto digits = [c](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            if (!c[i].isDigit())
                return -1;
            v = v * 10 + c[i].digitValue();
        }
        return v;
    };
    if (c[4] != QLatin1Char('-') || c[7] != QLatin1Char('-'))
        return {};
    const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return {};
    int h = 0, mi = 0, s = 0, ms = 0;
    if (n >= 19) {
        if (c[10] != QLatin1Char(' ') || c[13] != QLatin1Char(':') || c[16] != QLatin1Char(':'))
            return {};
        h = digits(11, 2), mi = digits(14, 2), s = digits(17, 2);
        if (h < 0 || mi < 0 || s < 0)
            return {};
        if (n == 23) {
            if (c[19] != QLatin1Char('.'))
                return {};
            ms = digits(20, 3);
            if (ms < 0)
                return {};
        }
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    // QDate and QTime reject impossible values such as month 13, day 31 of a thirty-day month or
    // hour 24, so such text also gives an invalid QDateTime.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace server
