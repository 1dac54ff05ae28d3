#pragma once
// The cells of one sheet of a workbook held by the decoding helper, as a table model: rows are
// asked of the helper's session in blocks as the view reaches them, and the view is told when
// a block arrives. Nothing but the blocks seen is held here.
#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>

class TDecodeHelper;

// An open workbook session in a helper; closed when the last holder lets it go.
class TSheetSession {
public:
    TSheetSession(TDecodeHelper *Helper, quint64 Session) : FHelper(Helper), FSession(Session) {}
    ~TSheetSession();
    TSheetSession(const TSheetSession &) = delete;
    TSheetSession &operator=(const TSheetSession &) = delete;
    TDecodeHelper *Helper() const { return FHelper; }
    quint64 Session() const { return FSession; }

private:
    TDecodeHelper *FHelper;
    quint64 FSession;
};

struct TSheetInfo {
    QString Name;
    int RowCount = 0;
    int ColCount = 0;
};


class TSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows per request; the helper answers at most this many.
    static constexpr int BlockRows = 200;

    TSheetModel(std::shared_ptr<TSheetSession> Session, int Sheet, const TSheetInfo &Info, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "A", "Z", "AA", ... for a 0-based column.
    static QString ColumnName(int Column);

    // Blocks asked and not answered yet (tests).
    int Pending() const { return int(FAsked.size()); }

private:
    void Ask(int Block) const;
    void Arrived(int Block, const std::vector<QStringList> &Rows, bool Ok);

    std::shared_ptr<TSheetSession> FSession;
    int FSheet;
    TSheetInfo FInfo;
    mutable std::map<int, std::vector<QStringList>> FBlocks;  // block -> its rows' cells
    mutable std::set<int> FAsked;
};
