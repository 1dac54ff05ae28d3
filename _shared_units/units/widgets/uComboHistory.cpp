#include "_shared_units/units/widgets/uComboHistory.h"

#include <QComboBox>

void AddComboHistory(QComboBox *Combo)
{
    if (!Combo)
        return;
    const QString text = Combo->currentText();
    if (text.isEmpty())
        return;
    // Removing the current item would put another item's text into the edit field.
    for (int i = Combo->count() - 1; i >= 0; --i)
        if (Combo->itemText(i) == text)
            Combo->removeItem(i);
    Combo->insertItem(0, text);
    Combo->setCurrentIndex(0);
    if (Combo->currentText() != text)
        Combo->setEditText(text);
}
