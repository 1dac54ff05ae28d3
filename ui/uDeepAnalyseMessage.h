#pragma once
// TfDeepAnalyseMessage: the question the main window asks before a deep scan. It says what a
// deep scan does and holds the recovery wizard's file-type page, prepared for a deep scan,
// on which the user picks the kinds of files to look for. OK is refused while no type is
// chosen. The choice confirmed with OK stays in FileTypes until the next OK; the main window
// takes a copy of it (ChosenTypes) for the scan it starts, so nothing the dialog does later
// changes a scan that runs.
#include "engine/e_uDeepScan.h"
#include "recovery/uMasterFileTypes.h"

#include <QDialog>

class QAction;
class QLabel;
class QPushButton;

class TfDeepAnalyseMessage : public QDialog
{
    Q_OBJECT
public:
    explicit TfDeepAnalyseMessage(QWidget *parent = nullptr);
    ~TfDeepAnalyseMessage() override;

    // The choice taken from the page at the last OK.
    TMasterFile FileTypes;
    // The types a scan started now keeps: only the chosen ones when types were chosen, else
    // every type.
    TDeepScanTypeFilter ChosenTypes() const;

    void ChangeLanguage();

    TfrmMasterFileTypes *frmMasterFileTypes = nullptr;
    QWidget *pnTop = nullptr, *pnMain = nullptr;
    QLabel *lblInfo = nullptr, *imgLogo = nullptr, *imgWizard = nullptr;
    QPushButton *btnHelp = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
    QAction *actHelp = nullptr;

    // Client size of the dialog.
    static constexpr int ClientWidth = 594, ClientHeight = 422;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOkClick();
    int FLanguageHook = -1;
};

// Created with the main window; shown before every deep scan.
extern TfDeepAnalyseMessage *fDeepAnalyseMessage;
