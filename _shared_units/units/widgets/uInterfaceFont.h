#pragma once
// The interface font of the newer look. Its face is Segoe UI, one point larger than the
// classic font because it draws smaller at the same size; a machine without Segoe UI takes
// Tahoma at the old size, and one without either (most Linux desktops) keeps the desktop's
// own interface font at the old size, never a substitute fontconfig picks at random.
#include <QFontDatabase>
#include <QStringList>

class QFont;

// Switches Font to the newer look's face as above; a font already named Segoe UI (in any
// letter case) is left alone. Families are the font families installed (the font database's
// by default).
void SetVistaFont(QFont &Font, const QStringList &Families = QFontDatabase::families());
