#include "preview/frames/uPreviewImage.h"

#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "preview/decode/protocol/PictureKeys.h"
#include "preview/details/uDetailsBuilder.h"
#include "preview/source/ByteArraySource.h"
#include "preview/uDecoders.h"
#include "preview/uHelperSession.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>

using namespace plendor::decode;

namespace {

// How long a RAW photo's half-size decode may take before the embedded preview is shown in
// its place (the controller hides the pane at 400 ms).
constexpr int kRawWaitMs = 300;

struct TImagePrepared {
    QImage Picture;
    QSize FullSize;  // invalid when the helper did not tell
    // A RAW photo's half-size decode still running while its embedded preview is shown.
    std::shared_ptr<TPendingDecode> Later;
    std::function<void()> CancelLater;
};

// The size of a helper's "Width" and "Height" answer; invalid when it holds none.
QSize SizeOfRows(const TDecodeResult &Result)
{
    if (!Result.ok())
        return {};
    int w = 0, h = 0;
    for (const Row &r : Result.Rows) {
        if (r.Caption == "Width")
            w = std::atoi(r.Value.c_str());
        else if (r.Caption == "Height")
            h = std::atoi(r.Value.c_str());
    }
    return w > 0 && h > 0 ? QSize(w, h) : QSize();
}

TDetails SizeDetails(const TDecodeResult &Result)
{
    const QSize s = SizeOfRows(Result);
    return s.isValid() ? PreviewDetails.GetImageDetails(s.width(), s.height()) : TDetails{};
}

TDecodeRequest SizeRequest()
{
    TDecodeRequest q;
    q.Op = DecodeOp::Details;
    q.BudgetSeconds = PreviewBudgetSeconds;
    return q;
}

TDecodeRequest PictureRequest(QSize Box, quint32 Arg)
{
    TDecodeRequest q;
    q.Op = DecodeOp::Thumbnail;
    q.Width = Box.width();
    q.Height = Box.height();
    q.Arg = Arg;
    q.BudgetSeconds = PreviewBudgetSeconds;
    return q;
}

// A palette in a RIFF container ("pal") is no picture, whatever a decoder would make of it.
bool IsRiffPalette(const TPreviewInput &Input)
{
    return Input.Key == QLatin1String("pal") && Input.Data.startsWith("RIFF");
}

TPrepared PreparePicture(TDecodeHelper &Helper, QSize Box, const TPreviewInput &Input,
                         const plendor::CancelToken &Token)
{
    if (Input.Data.isEmpty() || IsRiffPalette(Input))
        return nullptr;
    auto source = std::make_shared<plendor::ByteArraySource>(Input.Data);
    THelperSession session(Helper, quint32(DecodeKind::Picture), source, source->Size());
    const TDecodeResult r =
        session.Run(PictureRequest(Box, quint32(PictureKeyOf(Input.Key.toStdString()))), Token);
    if (!r.ok() || r.Image.isNull())
        return nullptr;
    auto p = std::make_shared<TImagePrepared>();
    p->Picture = r.Image;
    p->FullSize = SizeOfRows(session.Run(SizeRequest(), Token));
    return p;
}

TPrepared PrepareRaw(TDecodeHelper &Helper, QSize Box, const TPreviewInput &Input, const plendor::CancelToken &Token)
{
    if (!Input.Source)
        return nullptr;
    THelperSession session(Helper, quint32(DecodeKind::Raw), Input.Source, -1);
    // The photo's size and its embedded preview first: both are at hand in a fraction of the
    // decode's time.
    const QSize fullSize = SizeOfRows(session.Run(SizeRequest(), Token));
    const TDecodeResult embedded = session.Run(PictureRequest(Box, 1), Token);
    if (Token.Cancelled())
        return nullptr;
    const std::shared_ptr<TPendingDecode> half = session.Start(PictureRequest(Box, 0));
    const bool haveEmbedded = embedded.ok() && !embedded.Image.isNull();
    auto p = std::make_shared<TImagePrepared>();
    p->FullSize = fullSize;
    if (half->WaitFor(haveEmbedded ? kRawWaitMs : -1, Token)) {
        const TDecodeResult r = half->Result();
        if (r.ok() && !r.Image.isNull())
            p->Picture = r.Image;
        else if (haveEmbedded)
            p->Picture = embedded.Image;
        return p->Picture.isNull() ? nullptr : p;
    }
    if (Token.Cancelled()) {
        session.Cancel();
        return nullptr;
    }
    p->Picture = embedded.Image;
    p->Later = half;
    TDecodeHelper *helper = &Helper;
    const quint64 id = session.Id();
    p->CancelLater = [helper, id] { helper->Cancel(id); };
    return p;
}

}  // namespace

struct TfrPreviewImage::TState {
    quint64 Generation = 0;  // raised by every picture shown or cleared
    std::function<void()> CancelLater;
};

TfrPreviewImage::TfrPreviewImage(QWidget *parent) : QWidget(parent), FState(std::make_shared<TState>())
{
    setObjectName(QStringLiteral("frPreviewImage"));
    setFocusPolicy(Qt::StrongFocus);
    imgBack = new QLabel(this);
    imgBack->setObjectName(QStringLiteral("imgBack"));
    imgBack->setAlignment(Qt::AlignCenter);
    imgMain = new QLabel(this);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setAlignment(Qt::AlignCenter);
    imgMain->setAttribute(Qt::WA_TranslucentBackground);
}

TfrPreviewImage::~TfrPreviewImage()
{
    if (FState->CancelLater)
        FState->CancelLater();
}

QSize TfrPreviewImage::DecodeBox() const
{
    // The picture's own margins of 12 on every side; never a box too small to be useful.
    // A frame that is not the host's current one has not been laid out yet: it will fill
    // the host when it shows.
    const QSize frame = parentWidget() ? parentWidget()->size() : size();
    const qreal ratio = devicePixelRatioF();
    const int w = std::clamp(int((frame.width() - 24) * ratio), 64, int(MaxPixelSide));
    const int h = std::clamp(int((frame.height() - 24) * ratio), 64, int(MaxPixelSide));
    // Within what the helper may send in one answer.
    const qint64 cap = MaxPixelBytes / 4;
    if (qint64(w) * h <= cap)
        return {w, h};
    const double f = std::sqrt(double(cap) / (double(w) * h));
    return {int(w * f), int(h * f)};
}

TPreviewRecipe TfrPreviewImage::PreviewRecipe(TPreviewTable Table, const QString &)
{
    TPreviewRecipe r;
    TDecodeHelper &helper = Decoder(TDecoderUse::Pane);
    const QSize box = DecodeBox();
    if (Table == TPreviewTable::RAW) {
        r.Preload = kReadThroughSource;
        r.Prepare = [&helper, box](const TPreviewInput &Input, const plendor::CancelToken &Token) {
            return PrepareRaw(helper, box, Input, Token);
        };
    } else {
        r.Preload = 0;
        r.Prepare = [&helper, box](const TPreviewInput &Input, const plendor::CancelToken &Token) {
            return PreparePicture(helper, box, Input, Token);
        };
    }
    return r;
}

TDetailsRecipe TfrPreviewImage::DetailsRecipe(TPreviewTable Table, const QString &)
{
    TDetailsRecipe r;
    TDecodeHelper &helper = Decoder(TDecoderUse::Thumbnails);
    TDecodeRequest q;
    q.Op = DecodeOp::Details;
    q.BudgetSeconds = ThumbnailBudgetSeconds;
    if (Table == TPreviewTable::RAW) {
        r.Preload = kReadThroughSource;
        r.Make = [&helper, q](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TDetails {
            if (!Input.Source)
                return {};
            THelperSession session(helper, quint32(DecodeKind::Raw), Input.Source, -1);
            return SizeDetails(session.Run(q, Token));
        };
    } else {
        r.Make = [&helper, q](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TDetails {
            if (Input.Data.isEmpty() || IsRiffPalette(Input))
                return {};
            auto source = std::make_shared<plendor::ByteArraySource>(Input.Data);
            THelperSession session(helper, quint32(DecodeKind::Picture), source, source->Size());
            TDecodeRequest ask = q;
            ask.Arg = quint32(PictureKeyOf(Input.Key.toStdString()));
            return SizeDetails(session.Run(ask, Token));
        };
    }
    return r;
}

bool TfrPreviewImage::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    auto p = std::static_pointer_cast<TImagePrepared>(Prepared);
    if (!p || p->Picture.isNull() || p->Picture.width() <= 0 || p->Picture.height() <= 0)
        return false;
    ++FState->Generation;
    if (FState->CancelLater)
        FState->CancelLater();
    FState->CancelLater = nullptr;
    SetPicture(p->Picture, p->FullSize);
    if (p->Later) {
        // The decoded photo replaces the embedded preview when it comes, unless another
        // picture was shown meanwhile.
        FState->CancelLater = p->CancelLater;
        const quint64 generation = FState->Generation;
        QPointer<TfrPreviewImage> self(this);
        const QSize full = p->FullSize;
        p->Later->HandOn([self, generation, full](TDecodeResult r) {
            if (!r.ok() || r.Image.isNull())
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, image = std::move(r.Image), full] {
                    if (self && self->FState->Generation == generation) {
                        self->FState->CancelLater = nullptr;
                        self->SetPicture(image, full);
                    }
                },
                Qt::QueuedConnection);
        });
    }
    return true;
}

void TfrPreviewImage::SetPicture(QImage Picture, QSize FullSize)
{
    FPicture = std::move(Picture);
    FFullSize = FullSize.isValid() ? FullSize : FPicture.size();
    // Qt never mirrors painted pictures in a right-to-left window, so a picture is shown as it is.
    Relayout();
    if (OnImageReceived)
        OnImageReceived(FPicture, FFullSize);
}

void TfrPreviewImage::ClearPreview()
{
    ++FState->Generation;
    if (FState->CancelLater)
        FState->CancelLater();
    FState->CancelLater = nullptr;
    FPicture = QImage();
    FFullSize = QSize();
    imgMain->clear();
    imgBack->clear();
}

void TfrPreviewImage::RotateLeft()
{
    RotateBitmapLeft(FPicture);
    FFullSize.transpose();
    Relayout();
}

void TfrPreviewImage::RotateRight()
{
    RotateBitmapRight(FPicture);
    FFullSize.transpose();
    Relayout();
}

void TfrPreviewImage::Rotate180()
{
    RotateBitmapLeft(FPicture);
    RotateBitmapLeft(FPicture);
    Relayout();
}

void TfrPreviewImage::contextMenuEvent(QContextMenuEvent *Event)
{
    // A right-to-left interface opens the menu mirrored by itself (the menu takes the layout
    // direction of the application).
    if (!FPopupMenu || FPicture.isNull()) {
        QWidget::contextMenuEvent(Event);
        return;
    }
    FPopupMenu->popup(Event->globalPos());
    Event->accept();
}

void TfrPreviewImage::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    Relayout();
}

void TfrPreviewImage::Relayout()
{
    const QRect main = rect().adjusted(12, 12, -12, -12);
    const QRect back = rect().adjusted(6, 6, -2, -2);
    imgMain->setGeometry(main);
    imgBack->setGeometry(back);
    if (FPicture.isNull() || main.width() <= 0 || main.height() <= 0) {
        imgMain->clear();
        imgBack->clear();
        return;
    }
    // Shrink only: a picture that fits keeps its own size.
    const qreal ratio = devicePixelRatioF();
    const QSize own = FPicture.size();
    const QSize room = main.size() * ratio;
    QImage shown = own.width() > room.width() || own.height() > room.height()
                       ? FPicture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : FPicture;
    shown.setDevicePixelRatio(ratio);
    imgMain->setPixmap(QPixmap::fromImage(shown));
    QImage shadow;
    if (MakeShadowedPicture(shown.size(), room, FromQColor(palette().color(QPalette::Window)), true, shadow)
        && !shadow.isNull()) {
        shadow.setDevicePixelRatio(ratio);
        imgBack->setPixmap(QPixmap::fromImage(shadow));
    } else {
        imgBack->clear();
    }
}
