#include "recovery/uLogList.h"

#include "_shared_units/units/uPlainText.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <QTimer>

#include <algorithm>

// The rows the view has been handed; the list's own rows may run ahead of them until the
// next pass.
class TLogList::TModel : public QAbstractTableModel {
public:
    explicit TModel(TLogList &List) : QAbstractTableModel(&List), FList(List)
    {
        QStyle *style = List.style();
        FIcons[0] = style->standardIcon(QStyle::SP_MessageBoxInformation);
        FIcons[1] = style->standardIcon(QStyle::SP_MessageBoxCritical);
        FIcons[2] = style->standardIcon(QStyle::SP_MessageBoxWarning);
    }

    int rowCount(const QModelIndex &Parent = {}) const override { return Parent.isValid() ? 0 : FShown; }
    int columnCount(const QModelIndex &Parent = {}) const override { return Parent.isValid() ? 0 : 2; }
    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsEnabled | Qt::ItemIsSelectable; }

    QVariant data(const QModelIndex &Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= FShown)
            return {};
        const TRow &row = FList.FRows[size_t(Index.row())];
        if (Index.column() == 1)
            return Role == Qt::DisplayRole ? QVariant(row.Time.toString(QStringLiteral("HH:mm:ss"))) : QVariant();
        switch (Role) {
        case Qt::DisplayRole: return row.Text;
        case Qt::DecorationRole: return FIcons[int(row.Image)];
        // Asked only for the row under the mouse, never for all of them.
        case Qt::ToolTipRole: return PlainToolTip(row.Text);
        default: return {};
        }
    }

    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < 2)
            return FTitles[Section];
        return {};
    }

    void SetTitles(const QString &Text, const QString &Time)
    {
        FTitles[0] = Text;
        FTitles[1] = Time;
        emit headerDataChanged(Qt::Horizontal, 0, 1);
    }

    int Shown() const { return FShown; }

    void ShowUpTo(int Rows)
    {
        if (Rows <= FShown)
            return;
        beginInsertRows({}, FShown, Rows - 1);
        FShown = Rows;
        endInsertRows();
    }

    void Clear()
    {
        beginResetModel();
        FList.FRows.clear();
        FShown = 0;
        endResetModel();
    }

private:
    TLogList &FList;
    int FShown = 0;
    QString FTitles[2];
    QIcon FIcons[3];
};

TLogList::TLogList(QWidget *parent) : QTableView(parent)
{
    FModel = new TModel(*this);
    setModel(FModel);
    setShowGrid(false);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // A list among the page's controls: Tab leaves it.
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(PlainRowHeight());
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int Section, int, int) {
        if (Section != 0)
            return;
        FMeasureAll = true;
        SchedulePass();
    });
}

TLogList::~TLogList() = default;

void TLogList::changeEvent(QEvent *Event)
{
    QTableView::changeEvent(Event);
    if (Event->type() != QEvent::FontChange && Event->type() != QEvent::StyleChange)
        return;
    verticalHeader()->setDefaultSectionSize(PlainRowHeight());
    for (TRow &r : FRows)
        r.Width = -1;
    FMeasureAll = true;
    SchedulePass();
}

void TLogList::SetTitles(const QString &Text, const QString &Time)
{
    FModel->SetTitles(Text, Time);
}

void TLogList::Add(const QString &Text, TLogImage Image)
{
    FRows.push_back({VisibleMarks(Text), QTime::currentTime(), Image});
    SchedulePass();
}

void TLogList::Clear()
{
    FModel->Clear();
}

QString TLogList::Text(int Row) const
{
    return Row >= 0 && Row < Count() ? FRows[size_t(Row)].Text : QString();
}

TLogImage TLogList::Image(int Row) const
{
    return Row >= 0 && Row < Count() ? FRows[size_t(Row)].Image : TLogImage::Information;
}

QStringList TLogList::Lines() const
{
    QStringList out;
    out.reserve(Count());
    for (const TRow &r : FRows)
        out << r.Text;
    return out;
}

void TLogList::SchedulePass()
{
    if (FPassPending)
        return;
    FPassPending = true;
    QTimer::singleShot(0, this, [this] { Show(); });
}

void TLogList::Show()
{
    FPassPending = false;
    const int before = FModel->Shown();
    // All new rows in one insertion: the view then works out the rows' places once per pass,
    // not once per row.
    FModel->ShowUpTo(Count());
    Measure(FMeasureAll ? 0 : before);
    FMeasureAll = false;
    if (FModel->Shown() > before)
        scrollToBottom();
}

int TLogList::PlainRowHeight() const
{
    QStyleOptionViewItem o;
    initViewItemOption(&o);
    o.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    o.text = QStringLiteral("Ag");
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), this).height();
}

void TLogList::Measure(int First)
{
    const int rowCount = FModel->Shown();
    if (First >= rowCount)
        return;
    const int plain = verticalHeader()->defaultSectionSize();
    QStyleOptionViewItem o;
    initViewItemOption(&o);
    o.rect = QRect(0, 0, columnWidth(0), plain);
    // Text narrower than this never wraps (the style keeps a margin each side of the image and
    // of the text); wider text is measured as the view will draw it.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int roomy = columnWidth(0) - o.decorationSize.width() - 4 * margin - 4;
    const QFontMetrics metrics = fontMetrics();
    QHeaderView *rows = verticalHeader();
    // With its updates off the header does not look for the row's place on each resize, which
    // would add up the heights of every row above it.
    rows->setUpdatesEnabled(false);
    for (int r = First; r < rowCount; ++r) {
        TRow &row = FRows[size_t(r)];
        // Kept: a change of the column's width measures again only the rows that wrap.
        if (row.Width < 0)
            row.Width = metrics.horizontalAdvance(row.Text);
        int height = plain;
        if (row.Width > roomy)
            height = std::max(plain, itemDelegate()->sizeHint(o, FModel->index(r, 0)).height());
        if (rows->sectionSize(r) != height)
            rows->resizeSection(r, height);
    }
    rows->setUpdatesEnabled(true);
    viewport()->update();
}
