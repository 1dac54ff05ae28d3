/*
 * Runs a hex search on a detached worker thread behind a frameless modal box that shows a picture,
 * the sector reached and a Cancel button. Run hands the worker a shared TRun, starts a 300 ms
 * timer that copies the worker's sector into the box, and enters exec only if the worker is not
 * already done. When the worker finishes, it stores its result under the lock and queues a call
 * that accepts the box. Cancel or destroying the box sets the cancel flag, and Run then reports
 * Cancelled whatever the worker stored.
 */
#include "disktools/uHexViewerSearch.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "disktools/uHexViewerText.h"
#include "disktools/uSearchImage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>
#include <thread>

// What the worker and the box share: the worker writes the result and tells the box, unless
// the box has given up on it.
struct TfHexViewerSearch::TRun {
    // The worker writes Progress while the timer reads it, without the lock, through its Sector
    // and Cancelled members. Result and Done are only touched under Lock.
    THexSearchProgress Progress;
    std::mutex Lock;
    THexSearchResult Result;
    bool Done = false;
};

TfHexViewerSearch::TfHexViewerSearch(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fHexViewerSearch"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setAutoFillBackground(true);
    auto *h = new QHBoxLayout(this);
    frmSearchImage = new TfrmSearchImage(this);
    h->addWidget(frmSearchImage);
    auto *v = new QVBoxLayout;
    lblInfo = new QLabel(this);
    lblSector = new QLabel(this);
    lblSector->setObjectName(QStringLiteral("lblSector"));
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    v->addWidget(lblInfo);
    v->addWidget(lblSector);
    v->addWidget(btnCancel, 0, Qt::AlignRight);
    h->addLayout(v, 1);
    setMinimumWidth(360);
    tmrProgress = new QTimer(this);
    tmrProgress->setInterval(300);
    connect(tmrProgress, &QTimer::timeout, this, [this] {
        // FRun is null outside Run, so a stray tick shows nothing.
        if (FRun)
            SetProgress(FRun->Progress.Sector.load(), FSectorsCount);
    });
    // Routed through the overridden reject, so the worker is told to stop as well as the box
    // closing.
    connect(btnCancel, &QPushButton::clicked, this, &TfHexViewerSearch::reject);
    ChangeLanguage();
}

TfHexViewerSearch::~TfHexViewerSearch()
{
    // The worker holds its own reference to the run, so the flag is still there for it to read
    // after the box is gone.
    if (FRun)
        FRun->Progress.Cancelled = true;
}

void TfHexViewerSearch::ChangeLanguage()
{
    lblInfo->setText(LanguageText(HexViewer, 75, "Searching, please wait..."));
    btnCancel->setText(LanguageText(e_Controls, 1, "Cancel"));
}

void TfHexViewerSearch::ChangeColors(bool VistaStyle)
{
    const TColor btnFace = SystemColor(TSystemColor::BtnFace);
    const TColor text = SystemColor(TSystemColor::WindowText);
    const TColor tint = SystemColor(TSystemColor::GradientInactiveCaption);
    QPalette p = palette();
    TColor info, sector;
    if (VistaStyle) {
        p.setColor(QPalette::Window, ToQColor(DarkenColor(BlendColors(btnFace, tint, 70), -3)));
        info = 0x5B391E;
        sector = DarkenColor(BlendColors(text, tint, 10), 45);
    } else {
        p.setColor(QPalette::Window, ToQColor(btnFace));
        info = DarkenColor(text, -15);
        sector = DarkenColor(text, -30);
    }
    setPalette(p);
    QPalette li = lblInfo->palette();
    li.setColor(QPalette::WindowText, ToQColor(info));
    lblInfo->setPalette(li);
    QPalette ls = lblSector->palette();
    ls.setColor(QPalette::WindowText, ToQColor(sector));
    lblSector->setPalette(ls);
}

void TfHexViewerSearch::SetProgress(std::int64_t SectorNumber, std::int64_t SectorsCount)
{
    FSectorsCount = SectorsCount;
    lblSector->setText(
        FormatText(LanguageText(HexViewer, 74, "Searching sector %s of %s"), {FormatNumber(SectorNumber), FormatNumber(SectorsCount)}));
    lblSector->show();
}

void TfHexViewerSearch::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Hidden until the first tick so the count from a previous search is not shown.
    lblSector->hide();
    frmSearchImage->StartSearch(SearchImage, FromQColor(palette().color(QPalette::Window)));
    if (parentWidget()) {
        const QRect pr = parentWidget()->window()->geometry();
        // Centred on the parent's top-level window, not on the parent widget itself.
        move(pr.center() - rect().center());
    }
}

void TfHexViewerSearch::reject()
{
    // Cancel: the worker stops after its current read; nothing it finds is shown.
    if (FRun)
        FRun->Progress.Cancelled = true;
    QDialog::reject();
}

THexSearchResult TfHexViewerSearch::Run(const THexSearchSource &Source, const THexPattern &Pattern,
                                        std::int64_t Start, bool Backward, std::int64_t BlockSize)
{
    // Shared between the box and the detached worker. Source and Pattern are captured by value, so
    // the worker never reads the caller's objects after Run returns.
    auto run = std::make_shared<TRun>();
    FRun = run;
    FSectorsCount = Source.SectorsCount;
    // If the box is deleted before the queued call runs, this pointer reads null and the call does
    // nothing.
    QPointer<TfHexViewerSearch> self(this);
    std::thread([run, Source, Pattern, Start, Backward, BlockSize, self] {
        THexSearchResult r = HexSearch(Source, Pattern, Start, Backward, run->Progress, BlockSize);
        {
            std::lock_guard<std::mutex> g(run->Lock);
            run->Result = r;
            run->Done = true;
        }
        // The box is told on the user-interface thread; at program end there is no one to tell.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [run, self] {
                // The call only closes the box while this same run is the current one and exec is
                // showing it. A run that Run has already finished with, such as a cancelled one,
                // is ignored.
                if (self && self->FRun == run && self->isVisible())
                    self->accept();
            },
            Qt::QueuedConnection);
    }).detach();

    tmrProgress->start();
    // A worker done before the box shows needs no box; one that ends later closes it
    // through the queued call above, which runs inside exec.
    bool done = false;
    {
        std::lock_guard<std::mutex> g(run->Lock);
        done = run->Done;
    }
    // A worker that ends between this check and exec still closes the box, because its queued call
    // waits for exec's event loop.
    if (!done)
        exec();
    tmrProgress->stop();
    frmSearchImage->StopSearch();
    // From here on, the timer and any late queued call ignore this run.
    FRun.reset();
    THexSearchResult result;
    {
        std::lock_guard<std::mutex> g(run->Lock);
        // A cancelled or unfinished run reports Cancelled even if the worker later finds the
        // pattern. Setting the flag here makes a worker that is still running stop.
        if (run->Progress.Cancelled.load() || !run->Done) {
            result.Status = THexSearchResult::TStatus::Cancelled;
            run->Progress.Cancelled = true;
        } else {
            result = run->Result;
        }
    }
    return result;
}
