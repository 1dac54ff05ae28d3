#pragma once
// TfrPreviewExe: Windows programs and libraries. The decoding helper reads the program's
// headers and resource tree on demand and answers its icon (the one nearest 48 pixels) and
// the twelve texts of its version block; the frame shows the icon, the file's name and type
// and the texts in a list. A file that is not a program, or has no resources, shows the
// file-type icon and twelve empty rows.
//
// The file list's thumbnail of a program is a card drawn from the same answers: the icon,
// name and type in a band at the top and the texts below.
#include "preview/decode/protocol/DecodeMessages.h"
#include "preview/frames/uPreviewFrame.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <vector>

class QLabel;
class QTreeWidget;

// What the helper told of a program.
struct TProgramFacts {
    QImage Icon;                      // null when the program holds none
    std::array<QString, 12> Values;  // the version texts in key order, empty where absent
};

// The twelve version texts of a helper's details answer (rows captioned by their key).
std::array<QString, 12> ProgramValuesOfRows(const std::vector<plendor::decode::Row> &Rows);

// The file list's card of a program, Width x Height.
QImage DrawProgramCard(const QString &FileName, const QString &TypeText, const TProgramFacts &Facts,
                       const QImage &TypeIcon, int Width, int Height, const QColor &Background);

class TfrPreviewExe : public QWidget, public TPreviewFrame {
public:
    explicit TfrPreviewExe(QWidget *parent);
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;
    void ChangeLanguage();

    QLabel *imgIcon = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblType = nullptr;
    QTreeWidget *lvMain = nullptr;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    void FitColumns();
};
