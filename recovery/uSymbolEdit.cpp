/*
 * Holds a line edit to a single character that ReplacementSymbol keeps as it is.
 * KeepReplacementSymbol caps the length at one and installs a filter owned by the edit. The
 * filter's key handler decides typed characters, and its textEdited handler covers edits that
 * bypass keys.
 */
#include "recovery/uSymbolEdit.h"

#include "recovery/uSaveWalk.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool allowed(const QString &Text)
{
    // A text passes when ReplacementSymbol returns its first character unchanged; empty text never
    // passes.
    return !Text.isEmpty() && ReplacementSymbol(Text) == Text.front();
}

class TSymbolFilter : public QObject {
public:
    explicit TSymbolFilter(QLineEdit *Edit) : QObject(Edit), FEdit(Edit)
    {
        // What reaches the field otherwise (a paste, a drop) is held to the same rule.
        connect(Edit, &QLineEdit::textChanged, this, [this](const QString &Text) {
            if (allowed(Text))
                FLast = Text;
        });
        connect(Edit, &QLineEdit::textEdited, this, [this](const QString &Text) {
            // Empty text is let through so the field can be cleared; any other refused edit
            // restores FLast.
            if (!Text.isEmpty() && !allowed(Text))
                FEdit->setText(FLast);
        });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != FEdit || event->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        // Editing and focus keys, keys without text, control characters and Ctrl shortcuts reach
        // the field unchanged.
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter
            || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->text().isEmpty()
            || k->text().front().unicode() < 0x20 || (k->modifiers() & Qt::ControlModifier))
            return false;
        const QString typed = k->text().left(1);
        // An allowed character replaces the whole field instead of being inserted; a refused one
        // is swallowed.
        if (allowed(typed))
            FEdit->setText(typed);
        return true;
    }

private:
    QLineEdit *FEdit;
    // A refused edit restores this before any allowed text has been seen.
    QString FLast = QStringLiteral("_");
};

}  // namespace

void KeepReplacementSymbol(QLineEdit *Edit)
{
    Edit->setMaxLength(1);
    // The filter is parented to Edit, so it is deleted with it.
    Edit->installEventFilter(new TSymbolFilter(Edit));
}
