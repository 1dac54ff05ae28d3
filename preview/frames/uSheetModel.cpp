/*
 * Serves one sheet's cells to a Qt view a block at a time. data() finds the 200-row block that
 * holds a row, and when that block is missing, Ask() sends one Cells request to the helper
 * session. The answer is split into cells in the helper's callback and posted to the application
 * object's thread. Arrived() then stores the block and signals dataChanged, so the view reads the
 * cells again. The session is shared, so it stays open as long as any holder keeps it.
 */
#include "preview/frames/uSheetModel.h"

#include "preview/decode/protocol/OfficeKeys.h"
#include "preview/decode/uDecodeHelper.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

using namespace plendor::decode;

// Runs when the last shared_ptr holder lets go, closing the session in the helper exactly once.
TSheetSession::~TSheetSession()
{
    if (FHelper)
        FHelper->Close(FSession);
}

TSheetModel::TSheetModel(std::shared_ptr<TSheetSession> Session, int Sheet, const TSheetInfo &Info, QObject *parent)
    : QAbstractTableModel(parent), FSession(std::move(Session)), FSheet(Sheet), FInfo(Info)
{
}

// Only the root has rows; an index under a cell gets zero rows and columns.
int TSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FInfo.RowCount;
}

int TSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FInfo.ColCount;
}

QVariant TSheetModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // A missing block gives an empty cell now and one request. For example, row 450 is row 50 of
    // block 2.
    const int block = index.row() / BlockRows;
    const auto it = FBlocks.find(block);
    if (it == FBlocks.end()) {
        Ask(block);
        return {};
    }
    const std::size_t row = std::size_t(index.row() % BlockRows);
    // A short or failed block leaves its later rows blank, and a row with fewer cells than
    // ColCount gives empty strings for the rest.
    if (row >= it->second.size())
        return {};
    const QStringList &cells = it->second[row];
    return index.column() < cells.size() ? cells[index.column()] : QString();
}

QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QVariant(ColumnName(section)) : QVariant(section + 1);
}

// Works in base 26 with no zero digit. Column 0 gives c = 1 and "A". Column 26 gives c = 27, then
// 'A' with c = 1, so "AA". Column 701 gives "ZZ".
QString TSheetModel::ColumnName(int Column)
{
    QString name;
    for (int c = Column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

void TSheetModel::Ask(int Block) const
{
    // A block that was asked for is not asked again until its answer comes, and nothing is asked
    // without a session and helper.
    if (FAsked.count(Block) || !FSession || !FSession->Helper())
        return;
    FAsked.insert(Block);
    TDecodeRequest request;
    request.Op = DecodeOp::Cells;
    request.Arg = quint32(FSheet);
    // The block's first row travels in Width and its row count in Height, so block 2 asks for rows
    // 400 to 599.
    request.Width = Block * BlockRows;
    request.Height = BlockRows;
    request.BudgetSeconds = PreviewBudgetSeconds;
    // The QPointer tells the posted answer whether the model has since been destroyed. The
    // const_cast is needed because data(), which calls Ask, is const.
    QPointer<TSheetModel> self(const_cast<TSheetModel *>(this));
    FSession->Helper()->Request(FSession->Session(), request, [self, Block](TDecodeResult result) {
        std::vector<QStringList> rows;
        if (result.ok()) {
            rows.reserve(result.Rows.size());
            for (const Row &r : result.Rows)
                rows.push_back(QString::fromStdString(r.Value).split(QChar(CellSeparator)));
        }
        const bool ok = result.ok();
        // Answers come on the helper object's thread; the model lives on the window's.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, Block, rows = std::move(rows), ok] {
                if (self)
                    self->Arrived(Block, rows, ok);
            },
            Qt::QueuedConnection);
    });
}

void TSheetModel::Arrived(int Block, const std::vector<QStringList> &Rows, bool Ok)
{
    FAsked.erase(Block);
    // A failed block stays empty rather than being asked for again and again.
    FBlocks[Block] = Ok ? Rows : std::vector<QStringList>();
    // The last row is clipped to the sheet, so block 2 of a 450-row sheet reports rows 400 to 449.
    // A sheet with no rows in the block or no columns signals nothing.
    const int first = Block * BlockRows;
    const int last = std::min(first + BlockRows, FInfo.RowCount) - 1;
    if (last >= first && FInfo.ColCount > 0)
        emit dataChanged(index(first, 0), index(last, FInfo.ColCount - 1), {Qt::DisplayRole});
}
