#pragma once
// TfWhere, "Where are my files?": four steps that tell where recovered data is found in the
// folder tree, three of them with a link that makes the main window act (go to the
// lost-and-found folder, go to the deep-analysis results, open the file search). The
// dialog only records the choice; the window acts on it once the dialog has closed.
// Every close, however it happens, stores whether the main window's where bar shows.
#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class TLinkLabel;

enum TWhereAction { waNone, waSelectLostAndFound, waSelectDeepAnalyse, waShowFindFile };

class TfWhere : public QDialog
{
    Q_OBJECT
public:
    explicit TfWhere(QWidget *Parent = nullptr);
    ~TfWhere() override;

    // One step: outer panel, its picture and content panel; the content holds the header,
    // the text and the link panel, whose link may be hidden while the panel keeps its room.
    struct TInfoBlock {
        QWidget *Outer = nullptr, *Content = nullptr, *LinkPanel = nullptr;
        QLabel *Picture = nullptr, *Header = nullptr, *Text = nullptr;
        TLinkLabel *Link = nullptr;
    };
    static constexpr int BlockCount = 4;
    const TInfoBlock &InfoBlock(int i) const { return FInfoBlocks[size_t(i)]; }

    // What the user chose by a link; waNone when the dialog closed otherwise.
    TWhereAction WhereAction() const { return FWhereAction; }

    // Asked at every show whether the drive shown has a lost-and-found folder, and whether
    // there are deep-analysis results, to go to; unset counts as no.
    std::function<bool()> OnGetLostAndFound;
    std::function<bool()> OnGetDeepAnalyse;

    void ChangeLanguage();
    // Shows each step's link by the state of the moment.
    void LayoutBlocks();

    QLabel *imgMain = nullptr, *lblHeader = nullptr;
    QScrollArea *sbMain = nullptr;
    QCheckBox *cbDontShow = nullptr;
    QPushButton *btnOk = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    void LinkClick(int Tag);
    std::array<TInfoBlock, BlockCount> FInfoBlocks;
    TWhereAction FWhereAction = waNone;
    int FLanguageHook = -1;
};

// Created with the main window.
extern TfWhere *fWhere;
