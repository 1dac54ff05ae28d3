/*
 * Shows a Windows program's icon, name, type and twelve version texts, and draws the file list's
 * card from the same facts. The preview's preparer runs on the worker: it asks one helper session
 * first for the details rows, then for a 48-pixel thumbnail, and packs both into a TProgramFacts.
 * Show fills the header and rebuilds the list, using the file-type icon when the helper gave none.
 * Row i is always captioned s_PreviewMain[kFirstCaption + i], in Show, ChangeLanguage and the card
 * alike.
 */
#include "preview/frames/uPreviewExe.h"

#include "_shared_units/units/gui/uOutsideText.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/decode/pe/VersionInfo.h"
#include "preview/uDecoders.h"
#include "preview/uHelperSession.h"
#include "preview/uPreviewLink.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace plendor::decode;

namespace {

constexpr int kIconSide = 48;
constexpr int kFirstCaption = 20;  // s_PreviewMain 20..31: the captions of the twelve rows

}  // namespace

// Every row is checked against every version key. A row whose caption is no key is dropped, and a
// key given twice keeps the later row's value. Keys the rows lack stay empty.
std::array<QString, 12> ProgramValuesOfRows(const std::vector<Row> &Rows)
{
    std::array<QString, 12> values;
    for (const Row &r : Rows)
        for (std::size_t i = 0; i < plendor::pe::VersionKeys.size(); ++i)
            if (r.Caption == plendor::pe::VersionKeys[i])
                values[i] = QString::fromStdString(r.Value);
    return values;
}

// Returns a null image for a zero or negative size. The top 34 pixels are a band in the shaded
// window colour holding the icon, the name and the type, and the version lines follow below it.
QImage DrawProgramCard(const QString &FileName, const QString &TypeText, const TProgramFacts &Facts,
                       const QImage &TypeIcon, int Width, int Height, const QColor &Background)
{
    if (Width <= 0 || Height <= 0)
        return {};
    QImage card(Width, Height, QImage::Format_RGB32);
    card.fill(Background);
    QPainter p(&card);
    const QColor band = ToQColor(ShadeWindowColor());
    p.fillRect(0, 0, Width, 34, band);
    // The program's own icon wins. The type icon stands in only when the helper sent none, and
    // with neither the band has no picture.
    const QImage &icon = Facts.Icon.isNull() ? TypeIcon : Facts.Icon;
    if (!icon.isNull()) {
        QImage small = icon.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The icon gets a 24-pixel square 6 pixels from the leading edge. A scaled icon smaller
        // than that square is centred in it.
        const int x = blnRightToLeft ? Width - 6 - 24 : 6;
        p.drawImage(x + (24 - small.width()) / 2, 6 + (24 - small.height()) / 2, small);
    }
    p.setPen(ToQColor(LightenWindowTextColor()));
    const int align = (blnRightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine;
    // Names and version texts come from the file; the row captions are the program's own.
    auto text = [&](const QRect &r, const QString &s) { DrawOutsideText(p, r, align, s, TOutsideTextForm::Name, Qt::ElideRight); };
    auto caption = [&](const QRect &r, const QString &s) {
        if (r.width() > 0 && r.height() > 0)
            p.drawText(r, align, p.fontMetrics().elidedText(s, Qt::ElideRight, r.width()));
    };
    // Mirrors a left-to-right rectangle about the card's vertical centre. Example: with Width 200,
    // the caption box 6..49 becomes 150..193.
    auto mirrored = [&](QRect r) {
        return blnRightToLeft ? QRect(Width - r.right() - 1, r.top(), r.width(), r.height()) : r;
    };
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    text(mirrored(QRect(QPoint(36, 6), QPoint(Width - 7, Height - 7))), FileName);
    text(mirrored(QRect(QPoint(36, 20), QPoint(Width - 7, Height - 7))), TypeText);
    font.setPixelSize(8);
    p.setFont(font);
    // Lines are 12 pixels apart from y 36 and stop once one would start within 6 pixels of the
    // bottom. Example: Height 100 draws lines at 36, 48, 60, 72 and 84. The sixth, at 96, is past
    // 94 and ends the loop.
    for (int i = 0; i < 12; ++i) {
        const int y = 36 + 12 * i;
        if (y > Height - 6)
            break;
        caption(mirrored(QRect(QPoint(6, y), QPoint(49, Height - 7))), s_PreviewMain[kFirstCaption + i]);
        text(mirrored(QRect(QPoint(58, y), QPoint(Width - 7, Height - 7))), Facts.Values[size_t(i)]);
    }
    p.end();
    return card;
}

// Builds a 57-pixel header, with the 48-pixel icon beside the bold name over the type, above a
// two-column list that takes the rest of the height. The list starts empty.
TfrPreviewExe::TfrPreviewExe(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewExe"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto *pnHeader = new QWidget(this);
    pnHeader->setObjectName(QStringLiteral("pnHeader"));
    pnHeader->setFixedHeight(57);
    auto *header = new QHBoxLayout(pnHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(24);
    imgIcon = new QLabel(pnHeader);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setFixedSize(kIconSide, kIconSide);
    imgIcon->setAlignment(Qt::AlignCenter);
    header->addWidget(imgIcon);
    auto *names = new QVBoxLayout;
    names->setContentsMargins(0, 6, 0, 0);
    lblName = new QLabel(pnHeader);
    lblName->setObjectName(QStringLiteral("lblName"));
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    lblType = new QLabel(pnHeader);
    lblType->setObjectName(QStringLiteral("lblType"));
    // Names come off the disk: as text, never as markup that could name a picture to load.
    lblName->setTextFormat(Qt::PlainText);
    lblType->setTextFormat(Qt::PlainText);
    names->addWidget(lblName);
    names->addWidget(lblType);
    names->addStretch(1);
    header->addLayout(names, 1);
    layout->addWidget(pnHeader);

    lvMain = new QTreeWidget(this);
    lvMain->setObjectName(QStringLiteral("lvMain"));
    lvMain->setColumnCount(2);
    lvMain->setRootIsDecorated(false);
    lvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMain->header()->setSectionsClickable(false);
    lvMain->header()->setStretchLastSection(true);
    lvMain->setColumnWidth(0, 160);
    layout->addWidget(lvMain, 1);
    ChangeLanguage();
}

// Relabels the header and, by index, the captions of any rows already shown, so a language change
// needs no new Show.
void TfrPreviewExe::ChangeLanguage()
{
    lvMain->setHeaderLabels({s_PreviewMain[41], s_PreviewMain[42]});
    for (int i = 0; i < lvMain->topLevelItemCount(); ++i)
        lvMain->topLevelItem(i)->setText(0, s_PreviewMain[kFirstCaption + i]);
}

TPreviewRecipe TfrPreviewExe::PreviewRecipe(TPreviewTable, const QString &)
{
    TPreviewRecipe r;
    r.Preload = kReadThroughSource;
    TDecodeHelper &helper = Decoder(TDecoderUse::Pane);
    // With no source, the empty facts come back, so Show draws the type icon and twelve empty
    // rows.
    r.Prepare = [&helper](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TPrepared {
        auto facts = std::make_shared<TProgramFacts>();
        if (!Input.Source)
            return facts;
        THelperSession session(helper, quint32(DecodeKind::Executable), Input.Source, -1);
        TDecodeRequest details;
        details.Op = DecodeOp::Details;
        details.BudgetSeconds = PreviewBudgetSeconds;
        const TDecodeResult rows = session.Run(details, Token);
        // A cancel returns null, which makes Show answer false rather than show half-made facts.
        if (Token.Cancelled())
            return nullptr;
        // A failed details answer leaves all twelve values empty, but the icon is still asked for.
        if (rows.ok())
            facts->Values = ProgramValuesOfRows(rows.Rows);
        TDecodeRequest icon;
        icon.Op = DecodeOp::Thumbnail;
        icon.Width = icon.Height = kIconSide;
        icon.BudgetSeconds = PreviewBudgetSeconds;
        const TDecodeResult picture = session.Run(icon, Token);
        if (Token.Cancelled())
            return nullptr;
        if (picture.ok())
            facts->Icon = picture.Image;
        // Whatever was found is shown, also after a failure.
        return facts;
    };
    return r;
}

bool TfrPreviewExe::Show(const TPreviewInput &Input, const TPrepared &Prepared)
{
    auto facts = std::static_pointer_cast<TProgramFacts>(Prepared);
    if (!facts)
        return false;
    QImage icon = facts->Icon;
    // With no helper icon, the type icon for the name is used, taking the deleted flag from the
    // preview link and rendered at 48 pixels.
    if (icon.isNull()) {
        const int index = FileIcons().GetFileIconIndex(Input.FileName, PreviewLink.GetFileDeleted(Input.FileIndex),
                                                       false, false, false);
        icon = FileIcons().Icon(index).pixmap(kIconSide, kIconSide).toImage();
    }
    imgIcon->setPixmap(QPixmap::fromImage(icon));
    lblName->setText(VisibleMarks(Input.FileName));
    lblType->setText(VisibleMarks(Files.GetType(Input.FileName)));
    // The rows are rebuilt on every Show, so their order always matches the caption indices
    // ChangeLanguage relies on.
    lvMain->clear();
    lvMain->setHeaderLabels({s_PreviewMain[41], s_PreviewMain[42]});
    for (int i = 0; i < 12; ++i)
        lvMain->addTopLevelItem(
            new QTreeWidgetItem(QStringList{s_PreviewMain[kFirstCaption + i], VisibleMarks(facts->Values[size_t(i)])}));
    FitColumns();
    return true;
}

void TfrPreviewExe::ClearPreview()
{
    imgIcon->clear();
    lblName->clear();
    lblType->clear();
    lvMain->clear();
}

void TfrPreviewExe::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    FitColumns();
}

// Example: a 300-pixel viewport leaves 120 beside 160 plus 20, so the column stays at 160. At 200
// only 20 would remain, so it takes the widest caption plus 16, capped at three fifths (120) and
// never below 40.
void TfrPreviewExe::FitColumns()
{
    // The captions' column is 160 pixels wide when that leaves the values 50 or more;
    // a narrow pane shares its width.
    const int width = lvMain->viewport()->width();
    int widest = 0;
    for (int i = 0; i < 12; ++i)
        widest = std::max(widest, lvMain->fontMetrics().horizontalAdvance(s_PreviewMain[kFirstCaption + i]));
    const int captions = std::min(widest + 16, width * 3 / 5);
    lvMain->setColumnWidth(0, width - 160 - 20 >= 50 ? 160 : std::max(40, captions));
}

QWidget *TfrPreviewExe::FocusTarget()
{
    return lvMain;
}
