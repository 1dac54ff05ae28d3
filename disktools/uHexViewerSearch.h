#pragma once
// TfHexViewerSearch: the busy box of the hex viewer's search. It runs the search on a worker
// thread through the window's own reader, shows the moving search picture and the sector the
// search is in, and offers Cancel. Cancel closes the box at once: a read that hangs on a
// failing disk keeps only the worker waiting, which drops its result when it returns.
#include "_shared_units/units/uColors.h"
#include "disktools/uHexSearch.h"

#include <QDialog>
#include <QIcon>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class TfrmSearchImage;

class TfHexViewerSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfHexViewerSearch(QWidget *Parent = nullptr);
    ~TfHexViewerSearch() override;

    // Shows the box modally while the search runs; Cancelled when the user cancelled.
    THexSearchResult Run(const THexSearchSource &Source, const THexPattern &Pattern, std::int64_t Start,
                         bool Backward, std::int64_t BlockSize = 1 << 20);
    // The progress line: sector of sectors, in the source's sectors.
    void SetProgress(std::int64_t SectorNumber, std::int64_t SectorsCount);
    void ChangeColors(bool VistaStyle);
    void ChangeLanguage();

    QIcon SearchImage;  // the icon of the drive or file searched
    QLabel *lblInfo = nullptr, *lblSector = nullptr;
    QPushButton *btnCancel = nullptr;
    TfrmSearchImage *frmSearchImage = nullptr;
    QTimer *tmrProgress = nullptr;

protected:
    void showEvent(QShowEvent *) override;
    void reject() override;

private:
    struct TRun;
    std::shared_ptr<TRun> FRun;
    std::int64_t FSectorsCount = 0;
};
