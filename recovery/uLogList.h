#pragma once
// The log of the wizard's last pages (image, disc and upload runs): one row per line, with the
// image of its kind, the text and the time it was logged, the newest row kept in sight. A
// line wider than its column wraps within a row of its own height; its hint holds it whole.
//
// An upload logs two rows per file, so the list grows to tens of thousands of rows while it
// runs: a row costs the same at the end as at the start. Rows are kept here and handed to the
// view together once per pass of the event loop, which measures the long ones among them and
// scrolls once; nothing is laid out again over the rows before them.
#include <QTableView>
#include <QTime>

#include <cstdint>
#include <vector>

// The image a row shows for its kind of line, numbered as the lists' image lists are.
enum class TLogImage : std::uint8_t { Information = 0, Error = 1, Warning = 2 };

class TLogList : public QTableView {
public:
    explicit TLogList(QWidget *parent = nullptr);
    ~TLogList() override;

    void SetTitles(const QString &Text, const QString &Time);
    // Text comes from outside as often as not (names, a server's replies, a library's
    // errors): it is shown with its hidden and control characters as marks.
    void Add(const QString &Text, TLogImage Image);
    void Clear();

    // Every row logged, also those the view is still to show.
    int Count() const { return int(FRows.size()); }
    QString Text(int Row) const;  // as shown
    TLogImage Image(int Row) const;
    QStringList Lines() const;

protected:
    void changeEvent(QEvent *Event) override;

private:
    struct TRow {
        QString Text;
        QTime Time;
        TLogImage Image = TLogImage::Information;
        int Width = -1;  // the text's width on one line in the list's font; -1 until measured
    };
    class TModel;
    friend class TModel;

    // The pass: the rows logged since the last one go to the view, then the view ends at the
    // newest.
    void Show();
    void SchedulePass();
    // Gives each row from First on the height its text needs in the text column's width.
    void Measure(int First);
    int PlainRowHeight() const;

    std::vector<TRow> FRows;
    TModel *FModel = nullptr;
    bool FPassPending = false;
    bool FMeasureAll = false;  // the text column or the font changed: every row is measured again
};
