#pragma once
// The wizard's finish page: what the save did (written, skipped, failed with reasons), the
// option to close the wizard by itself after later recoveries, and the share buttons.
#include "recovery/uSaveWalk.h"

#include <QUrl>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;

// The share page of a service (0 Facebook, 1 Twitter, 2 VK) for the given text.
QUrl ShareAddress(int Tag, const QString &Text);

class TfrmFinish : public QWidget {
public:
    explicit TfrmFinish(QWidget *parent = nullptr);
    void PrepareInfo(const TSaveSummary &Summary);
    // True when the save wrote everything it was asked to.
    static bool IsSuccess(const TSaveSummary &Summary);

    QLabel *lblMain = nullptr, *lblSummary = nullptr;
    QListWidget *lvFailures = nullptr;
    QCheckBox *cbAutoClose = nullptr;
};
