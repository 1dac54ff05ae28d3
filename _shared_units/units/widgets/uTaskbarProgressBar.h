#pragma once
// Progress bar that may mirror its position on the program's taskbar button. The desktop
// offers no such button here, so ShowInTaskbar is kept and otherwise has no effect.
#include <QProgressBar>

class TdwProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit TdwProgressBar(QWidget *parent = nullptr) : QProgressBar(parent)
    {
        setRange(0, 100);
        setTextVisible(false);
    }

    bool ShowInTaskbar() const { return FShowInTaskbar; }
    void SetShowInTaskbar(bool value) { FShowInTaskbar = value; }

private:
    bool FShowInTaskbar = false;
};
