#pragma once
// The wizard's finish page: what the save did (written, skipped, failed with reasons), the
// option to close the wizard by itself after later recoveries, and, when every chosen file
// was written, the invitation to share the program.
#include "recovery/uSaveWalk.h"

#include <QStringList>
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
    // True when nothing went wrong: no refusal, failure, cancel, file left out for the
    // target's sake, entry cleared meanwhile, folder read in part or volume that could not be
    // read (the user's own skips aside).
    static bool IsSuccess(const TSaveSummary &Summary);
    // True when every chosen file was written.
    static bool AllWritten(const TSaveSummary &Summary);
    // The wizard's comment line for the page (its placeholders name the buttons).
    static QString Comment(const TSaveSummary &Summary);


    QLabel *lblMain = nullptr, *lblSummary = nullptr;
    QWidget *pnShare = nullptr;  // the invitation and the share buttons
    QListWidget *lvFailures = nullptr;
    QCheckBox *cbAutoClose = nullptr;
};
