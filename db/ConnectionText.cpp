#include "db/ConnectionText.h"

#include <QList>

namespace db {

namespace {

// Where a password attribute lies in a text: the whole attribute (key to value's end) and its
// value as written.
struct Span {
    qsizetype attributeStart = 0;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;   // one past the value
};

bool isSeparator(QChar c) { return c == QLatin1Char(';') || c == QLatin1Char(':') || c.isSpace(); }

// The end of a value starting at `i` (blanks before it skipped by the caller).
qsizetype valueEnd(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    if (i < n && s.at(i) == QLatin1Char('{')) {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s.at(j) != QLatin1Char('}'))
                continue;
            if (j + 1 < n && s.at(j + 1) == QLatin1Char('}')) {
                ++j;   // "}}" is a brace inside the value
                continue;
            }
            return j + 1;
        }
        return n;   // never closed: the rest of the text
    }
    if (i < n && (s.at(i) == QLatin1Char('\'') || s.at(i) == QLatin1Char('"'))) {
        const QChar quote = s.at(i);
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s.at(j) != quote)
                continue;
            if (j + 1 < n && s.at(j + 1) == quote) {
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    }
    const qsizetype semicolon = s.indexOf(QLatin1Char(';'), i);
    return semicolon < 0 ? n : semicolon;
}

// Every password attribute of a text. A braced or quoted value of any attribute is skipped
// whole, so that "PWD=" inside it is not read as a key.
QList<Span> passwordSpans(const QString &s)
{
    QList<Span> spans;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        // At the start of an attribute: the text's start or just after a separator.
        if (i > 0 && !isSeparator(s.at(i - 1))) {
            ++i;
            continue;
        }
        qsizetype k = i;
        while (k < n && s.at(k).isSpace())
            ++k;
        qsizetype keyEnd = k;
        while (keyEnd < n && (s.at(keyEnd).isLetterOrNumber() || s.at(keyEnd) == QLatin1Char('_')))
            ++keyEnd;
        const QString key = s.mid(k, keyEnd - k);
        qsizetype eq = keyEnd;
        while (eq < n && s.at(eq).isSpace())
            ++eq;
        if (key.isEmpty() || eq >= n || s.at(eq) != QLatin1Char('=')) {
            i = keyEnd > i ? keyEnd : i + 1;
            continue;
        }
        qsizetype v = eq + 1;
        while (v < n && s.at(v).isSpace())
            ++v;
        const qsizetype end = valueEnd(s, v);
        if (key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
            || key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            spans.append({k, v, end});
        i = end > i ? end : i + 1;
    }
    return spans;
}

QString unwrap(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
        return value.mid(1, value.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
    for (const QChar quote : {QLatin1Char('\''), QLatin1Char('"')}) {
        if (value.size() >= 2 && value.startsWith(quote) && value.endsWith(quote))
            return value.mid(1, value.size() - 2).replace(QString(2, quote), QString(quote));
    }
    if (value.startsWith(QLatin1Char('{')))
        return value.mid(1);
    return value.trimmed();
}

} // namespace

QString maskConnectionPassword(const QString &text)
{
    QString out = text;
    const QList<Span> spans = passwordSpans(text);
    for (auto it = spans.crbegin(); it != spans.crend(); ++it)
        out.replace(it->valueStart, it->valueEnd - it->valueStart, QStringLiteral("****"));
    return out;
}

QString connectionPassword(const QString &connectionText)
{
    const QList<Span> spans = passwordSpans(connectionText);
    if (spans.isEmpty())
        return {};
    const Span &last = spans.last();
    return unwrap(connectionText.mid(last.valueStart, last.valueEnd - last.valueStart));
}

bool hasConnectionPassword(const QString &connectionText) { return !passwordSpans(connectionText).isEmpty(); }

QString withoutConnectionPassword(const QString &connectionText)
{
    QString out = connectionText;
    const QList<Span> spans = passwordSpans(connectionText);
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        qsizetype end = it->valueEnd;
        if (end < out.size() && out.at(end) == QLatin1Char(';'))
            ++end;   // the attribute's own separator goes with it
        out.remove(it->attributeStart, end - it->attributeStart);
    }
    return out;
}

QString withConnectionPassword(const QString &connectionText, const QString &password)
{
    QString out = withoutConnectionPassword(connectionText);
    if (!out.endsWith(QLatin1Char(';')) && !out.endsWith(QLatin1Char(':')))
        out += QLatin1Char(';');
    QString escaped = password;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return out + QStringLiteral("PWD={") + escaped + QLatin1Char('}');
}

} // namespace db
