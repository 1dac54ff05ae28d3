#pragma once
// The full wizard's first page: what the wizard does, and whether it opens when the program
// starts (written to the settings at once).
#include <QWidget>

class QCheckBox;
class QLabel;

class TfrmMasterWelcome : public QWidget {
public:
    explicit TfrmMasterWelcome(QWidget *parent = nullptr);
    void PrepareInfo();

    QLabel *lblInfo = nullptr;
    QCheckBox *cbShowOnStartup = nullptr;
};
