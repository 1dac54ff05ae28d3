/*
 * Two event filters, each parented to the widget it watches and made by the two functions at the
 * end, keep keys from the window's shortcuts. Qt sends a ShortcutOverride before a shortcut fires;
 * when a filter accepts it, the key arrives as a KeyPress at the focused widget instead. The
 * filters then handle that KeyPress themselves, swallow it, or let it through. TViewKeys also
 * watches the view's viewport, as that is where wheel events arrive.
 */
#include "preview/frames/uFrameKeys.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

namespace {

bool IsSelectAll(const QKeyEvent *k)
{
    return k->matches(QKeySequence::SelectAll);
}

bool IsCopy(const QKeyEvent *k)
{
    return k->matches(QKeySequence::Copy);
}

// The keys the view keeps, whatever Shift or Ctrl is held with them.
bool IsViewKey(const QKeyEvent *k)
{
    switch (k->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
        return !(k->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
    default:
        return IsSelectAll(k) || IsCopy(k);
    }
}

class TViewKeys final : public QObject {
public:
    // Parented to the view, so the filter is deleted with it.
    TViewKeys(QAbstractScrollArea *View, TFrameWheel Wheel) : QObject(View), FView(View), FWheel(Wheel)
    {
        View->installEventFilter(this);
        View->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // On the viewport only the wheel is touched, and only while the left button is down and
        // the view was set to stay still; every other viewport event passes.
        if (Watched == FView->viewport()) {
            if (Event->type() == QEvent::Wheel && FWheel == TFrameWheel::StillWhileSelecting
                && (static_cast<QWheelEvent *>(Event)->buttons() & Qt::LeftButton))
                return true;
            return false;
        }
        if (Watched != FView)
            return false;
        if (Event->type() == QEvent::ShortcutOverride) {
            // Accepted here, the key reaches the view instead of a window shortcut.
            if (IsViewKey(static_cast<QKeyEvent *>(Event)))
                Event->accept();
            return false;
        }
        if (Event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        // Select all and copy are carried out here and consumed; the other kept keys, such as the
        // arrows, go on to the view's own handler.
        if (IsSelectAll(key)) {
            SelectAll();
            return true;
        }
        if (IsCopy(key)) {
            Copy();
            return true;
        }
        // A read-only view has no use for Backspace; it must not travel on to the window.
        return key->key() == Qt::Key_Backspace && !(key->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
    }

private:
    void SelectAll()
    {
        // Only a plain text edit, a rich text edit or an item view is handled; on any other scroll
        // area select all does nothing, but the key is still consumed.
        if (auto *plain = qobject_cast<QPlainTextEdit *>(FView))
            plain->selectAll();
        else if (auto *rich = qobject_cast<QTextEdit *>(FView))
            rich->selectAll();
        else if (auto *list = qobject_cast<QAbstractItemView *>(FView))
            list->selectAll();
    }
    void Copy()
    {
        if (auto *plain = qobject_cast<QPlainTextEdit *>(FView))
            plain->copy();
        else if (auto *rich = qobject_cast<QTextEdit *>(FView))
            rich->copy();
    }

    QAbstractScrollArea *FView;
    TFrameWheel FWheel;
};

// The keys a focused preview frame keeps from the window: Backspace, Enter, the A key and
// keypad 1, with Ctrl or Shift or none, never with Alt.
bool IsHostKey(const QKeyEvent *k)
{
    if (k->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (k->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_A:
        return true;
    // Keypad 1 counts only with the keypad modifier, so the 1 of the main row passes on.
    case Qt::Key_1:
        return (k->modifiers() & Qt::KeypadModifier) != 0;
    default:
        return false;
    }
}

class TPanelKeys final : public QObject {
public:
    TPanelKeys(QWidget *Panel, std::function<bool(const QKeyEvent *)> PanelKeys)
        : QObject(Panel), FPanelKeys(std::move(PanelKeys))
    {
        Panel->installEventFilter(this);
    }

protected:
    // When PanelKeys claims a key, its ShortcutOverride is accepted and its KeyPress let through
    // to the panel's handler. A host key the panel does not claim is accepted and then swallowed,
    // so it reaches neither the shortcuts nor the window. Any other key passes untouched.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::ShortcutOverride && Event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        // An empty PanelKeys claims no key.
        const bool own = FPanelKeys && FPanelKeys(key);
        if (Event->type() == QEvent::ShortcutOverride) {
            if (own || IsHostKey(key))
                Event->accept();
            return false;
        }
        return !own && IsHostKey(key);
    }

private:
    std::function<bool(const QKeyEvent *)> FPanelKeys;
};

}  // namespace

// A null widget gets no filter.
void KeepKeysInPanel(QWidget *Panel, std::function<bool(const QKeyEvent *)> PanelKeys)
{
    if (Panel)
        new TPanelKeys(Panel, std::move(PanelKeys));
}

void KeepKeysInView(QAbstractScrollArea *View, TFrameWheel Wheel)
{
    if (View)
        new TViewKeys(View, Wheel);
}
