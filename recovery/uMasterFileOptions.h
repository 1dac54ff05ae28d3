#pragma once
// The full wizard's file-options page: deleted files only, hidden and system files, a size
// class or limit, and a date range on one of the three time stamps. A deep scan knows no
// attributes or dates of what it carves: those groups are hidden and count as "everything".
#include "recovery/uMasterFilter.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TfrmMasterFileOptions : public QWidget {
public:
    explicit TfrmMasterFileOptions(QWidget *parent = nullptr);
    void PrepareInfo(bool DeepAnalyse);
    void GetOptions(TMasterFileOptions &MasterFileOptions) const;

    QGroupBox *gbDeleted = nullptr, *gbProperties = nullptr, *gbSize = nullptr, *gbDate = nullptr;
    QCheckBox *cbDeletedOnly = nullptr, *cbHidden = nullptr, *cbSystem = nullptr, *cbSize = nullptr, *cbDate = nullptr;
    QRadioButton *rbtnSmall = nullptr, *rbtnNotBig = nullptr, *rbtnBig = nullptr, *rbtnSpecifySize = nullptr;
    QComboBox *cmbAtLeast = nullptr, *cmbCreated = nullptr;
    QLineEdit *edSize = nullptr;
    QRadioButton *rbtnLastWeek = nullptr, *rbtnLastMonth = nullptr, *rbtnLastYear = nullptr, *rbtnSpecifyDate = nullptr;
    QLabel *lblFrom = nullptr, *lblTo = nullptr;
    QDateEdit *dtpFrom = nullptr, *dtpTo = nullptr;
    bool IsDeepAnalyse = false;

private:
    void UpdateEnabled();
};
