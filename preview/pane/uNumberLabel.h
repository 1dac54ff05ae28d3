#pragma once
// A number shown as a label (a page "3 / 12", a zoom "150%") that a click turns into an
// edit holding the bare number, selected. Enter applies an integer and closes the edit;
// Escape and leaving the edit close it without applying. While the edit is open the
// window's shortcuts that would take its keys (Backspace, Ctrl+A) are suspended.
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

class TNumberLabel : public QWidget {
    Q_OBJECT
public:
    explicit TNumberLabel(const QString &Name, QWidget *parent = nullptr);

    void SetText(const QString &Text, int Number);
    void SetHint(const QString &Hint);
    bool IsEditing() const;
    void CloseEdit();

    std::function<void(int Number)> OnApply;
    std::function<void(bool Suspended)> OnSuspendShortcuts;

    QLabel *Label = nullptr;
    QLineEdit *Edit = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void OpenEdit();
    int FNumber = 0;
};
