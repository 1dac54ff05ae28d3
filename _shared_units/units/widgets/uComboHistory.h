#pragma once
// The history of an editable combo box whose list holds what was typed before, newest first
// (the find dialog's name text, the hex viewer's search text).
class QComboBox;

// When the combo's text is not empty: every item equal to it (exactly) leaves the list, the
// text becomes item 0, and the edit field shows the text again. The list has no limit.
void AddComboHistory(QComboBox *Combo);
