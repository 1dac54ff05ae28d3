#pragma once
// Small pieces the properties dialog's pages share: caption labels, borderless value fields,
// drive lists, the number reading of its fields and its one warning.
#include "engine/e_uTypes.h"

#include <QRect>
#include "core/uLanguage.h"

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace properties_widgets {

QLabel *Caption(QWidget *page, const char *text, int x, int y);
// A read-only, borderless field on the page's background.
QLineEdit *ValueField(QWidget *page, const char *text, int x, int y, int width);
QFrame *Line(QWidget *page, int y);
// A two-column list of drives: "Drive" and a right-aligned "Size".
QTreeWidget *DriveList(QWidget *page, const QRect &geometry);
// A row for the drive: its caption, icon and size (none for a floppy); its number as data.
void AddDriveRow(QTreeWidget *list, int drive);
// The field's text as its tool tip only when it does not fit.
void SetHintWhenWider(QLineEdit *field);
// The text without blanks around it and without the user's thousands separators, read as a
// non-negative 64-bit number; false for anything else.
bool ReadNumber(const QString &text, Int64 &value);
// The warning box of the dialog.
void ShowWarning(const QString &text);

}  // namespace properties_widgets
