// Painting the file list's thumbnails style: a full viewport of 120-pixel thumbnails, each
// file holding a stored JPEG as the preview or an analysis file leaves it. "First" paints
// pictures never decoded before (every stored picture is new at each iteration); "cached"
// paints the same viewport again, as scrolling back, hovering and redraws after each
// arriving thumbnail do. One display frame is 16.7 ms.
#include "bench/BenchSupport.h"
#include "engine/e_uFiles.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QPainter>

namespace {

constexpr int kFiles = 400;

QApplication &app()
{
    return bench::OffscreenApplication("bm_thumbnails");
}

// A photo-like picture of the stored size (114 x 85, a 4:3 photo fitted into 114 x 114):
// smooth gradients with some grain, so that the JPEG is of a photo's size (a few KiB).
QByteArray photoJpeg(int Seed)
{
    QImage image(114, 85, QImage::Format_RGB32);
    quint32 noise = quint32(Seed) * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            image.setPixel(x, y, qRgb(std::clamp(x * 2 + Seed % 60 + grain, 0, 255), std::clamp(y * 3 + grain, 0, 255),
                                      std::clamp(200 - x - y + (Seed * 7) % 50 + grain, 0, 255)));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 70);
    return bytes;
}

struct TFixture {
    TfrFileList *List = nullptr;
    std::vector<int> Numbers;
    std::vector<QByteArray> Jpegs;
    QImage Canvas;

    TFixture()
    {
        app();
        const int rootNumber = bench::OneAnalysedDrive();
        for (int i = 0; i < kFiles; ++i) {
            TFileInfo f;
            TFiles::ClearInfo(f, 0);
            f.blnFolder = false;
            f.FirstCluster = 100 + i;
            f.strName = QStringLiteral("IMG_%1.jpg").arg(1000 + i);
            f.aSize = 2000000 + i;
            Jpegs.push_back(photoJpeg(i));
            f.EditThumbnail().Image = Jpegs.back();
            f.EditThumbnail().Received = true;
            Numbers.push_back(Files.Add(f, pcDriveRoot, false));
        }
        CurrentViewCategory = vcFiles;
        List = new TfrFileList;
        // The centre of a 1440 x 900 window with the tree and the preview beside it.
        List->resize(1000, 760);
        List->ChangeViewCategory(vcFiles);
        List->ChangeViewStyle(lvsThumbnails);
        List->show();
        List->AddFilesToList(rootNumber, -1, false, true, true);
        List->CurrentView()->doItemsLayout();
        QApplication::processEvents();
        Canvas = QImage(List->CurrentView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }

    // Every stored picture becomes new bytes (as a new analysis file would bring), so none is
    // in the list's picture cache.
    void RenewPictures()
    {
        for (size_t i = 0; i < Numbers.size(); ++i)
            Files.List[size_t(Numbers[i])].FileInfo.EditThumbnail().Image =
                QByteArray(Jpegs[i].constData(), Jpegs[i].size());
    }

    int VisibleItems() const
    {
        const QAbstractItemView *view = List->CurrentView();
        int n = 0;
        for (int r = 0; r < List->Model()->rowCount(); ++r)
            n += view->viewport()->rect().intersects(view->visualRect(List->Model()->index(r, 0))) ? 1 : 0;
        return n;
    }

    void Paint()
    {
        Canvas.fill(Qt::white);
        QPainter p(&Canvas);
        List->CurrentView()->viewport()->render(&p);
    }
};

TFixture &fixture()
{
    static TFixture *f = new TFixture;
    return *f;
}

void BM_ThumbnailsViewportFirstPaint(benchmark::State &state)
{
    TFixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.RenewPictures();
        state.ResumeTiming();
        f.Paint();
    }
    state.counters["items"] = f.VisibleItems();
}
BENCHMARK(BM_ThumbnailsViewportFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailsViewportCachedPaint(benchmark::State &state)
{
    TFixture &f = fixture();
    f.RenewPictures();
    f.Paint();
    for (auto _ : state)
        f.Paint();
    state.counters["items"] = f.VisibleItems();
}
BENCHMARK(BM_ThumbnailsViewportCachedPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
