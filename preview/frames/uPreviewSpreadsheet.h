#pragma once
// TfrPreviewSpreadsheet: workbooks (xls, xla, xlt through freexl; xlsx, xlsm, xltx, xltm, xlam
// through our own reader) one sheet at a time, with a tab per sheet. The decoding helper keeps
// the workbook in a session; the sheet's table asks it for rows as it scrolls. A protected
// workbook shows a lock; an Office Open XML one offers its password button, and the last
// password entered is tried first on every later one.
#include "preview/frames/uPreviewFrame.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTabBar;
class QTableView;
class TSheetModel;
class TSheetSession;
struct TSheetInfo;

class TfrPreviewSpreadsheet : public QWidget, public TPreviewFrame {
public:
    explicit TfrPreviewSpreadsheet(QWidget *parent);
    ~TfrPreviewSpreadsheet() override;
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    TDetailsRecipe DetailsRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    QWidget *pnDocument = nullptr;
    QTableView *hvMain = nullptr;
    QTabBar *tsMain = nullptr;
    QWidget *pnPassword = nullptr;
    QLabel *imgPassword = nullptr;
    QLabel *lblPassword = nullptr;
    QPushButton *btnPassword = nullptr;

    // The tab a workbook opens on: its active sheet when that is one of the tabs, else 0.
    static int FirstTab(int ActiveSheet, int TabCount);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void tsMainClick(int Index);
    void btnPasswordClick();
    void ShowPassword(bool Value);

    struct TState;
    std::unique_ptr<TState> d;
};
