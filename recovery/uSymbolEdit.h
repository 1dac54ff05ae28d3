#pragma once
// The replacement-character field of the name options (burn, image and FTP pages): it holds
// one character, which a typed character that names may hold replaces; a refused one (a
// character Windows names refuse, a control character, a blank or a dot) leaves the field
// as it was. Backspace, Enter and Tab pass; a pasted text keeps its first character when
// names may hold it.
class QLineEdit;

void KeepReplacementSymbol(QLineEdit *Edit);
