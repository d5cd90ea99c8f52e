#include "shell/KeyFilterUi.h"

#include <QLineEdit>

namespace shell {

void installNameFilter(QLineEdit *box)
{
    box->setValidator(new KeyFilterValidator(FilterNameKey, box));
}

void installUpperFilter(QLineEdit *box)
{
    box->setValidator(new KeyFilterValidator(UpperKey, box));
}

void installSetFilter(QLineEdit *box, const QString &allowed)
{
    box->setValidator(new KeyFilterValidator([allowed](int key) { return FilterKeyToSet(key, allowed); }, box));
}

void installKeyFilter(QWidget *widget, KeyFilterFunction filter)
{
    widget->installEventFilter(new KeyFilterEventFilter(std::move(filter), widget));
}

} // namespace shell
