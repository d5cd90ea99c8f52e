#include "shell/KeyFilterUi.h"

#include <QLineEdit>

#include <memory>

namespace shell {

void installLineFilter(QLineEdit *box, KeyFilterFunction filter)
{
    // Only the user's edits (typed, pasted or dropped text) are filtered: textEdited is not
    // emitted for text the program sets, and of an edit only the part the user put in goes
    // through the filter, so a name the program set ("O'NEIL") keeps its characters.
    auto previous = std::make_shared<QString>(box->text());
    // The box's text itself, not the signal's: a correction made while the box announces an
    // edit is followed by the announcement of the text before it.
    QObject::connect(box, &QLineEdit::textChanged, box, [previous, box](const QString &) { *previous = box->text(); });
    QObject::connect(box, &QLineEdit::textEdited, box, [box, previous, filter = std::move(filter)](const QString &text) {
        const QString &old = *previous;
        qsizetype prefix = 0;
        while (prefix < old.size() && prefix < text.size() && old.at(prefix) == text.at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < old.size() - prefix && suffix < text.size() - prefix
               && old.at(old.size() - 1 - suffix) == text.at(text.size() - 1 - suffix))
            ++suffix;
        const QString inserted = text.mid(prefix, text.size() - prefix - suffix);
        const QString kept = filterText(filter, inserted);
        if (kept == inserted)
            return;
        box->setText(text.left(prefix) + kept + text.right(suffix));
        box->setCursorPosition(int(prefix + kept.size()));
    });
}

void installNameFilter(QLineEdit *box)
{
    installLineFilter(box, FilterNameKey);
}

void installUpperFilter(QLineEdit *box)
{
    installLineFilter(box, UpperKey);
}

void installSetFilter(QLineEdit *box, const QString &allowed)
{
    installLineFilter(box, [allowed](int key) { return FilterKeyToSet(key, allowed); });
}

void installKeyFilter(QWidget *widget, KeyFilterFunction filter)
{
    widget->installEventFilter(new KeyFilterEventFilter(std::move(filter), widget));
}

} // namespace shell
