#pragma once
// Page 18 of the recovery wizard: whether the upload keeps the folder structure and whether
// characters names refuse are replaced without asking.
#include <QWidget>

class QCheckBox;
class QLineEdit;

class TfrmFTPRecoveryOptions : public QWidget {
public:
    explicit TfrmFTPRecoveryOptions(QWidget *parent = nullptr);
    void PrepareInfo(bool UseRestoreFolders);
    void ApplySettings(bool ToForm);

    QCheckBox *cbRestoreFolders = nullptr, *cbReplaceSymbols = nullptr;
    QLineEdit *edUnknownSymbols = nullptr;
};
