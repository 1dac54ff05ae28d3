// The hex viewer window's side of finding: showing and closing the find panel, Find and Find
// next, and the search itself with its busy box and the messages of how it ended.
#include "disktools/uHexViewer.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "core/uLanguage.h"
#include "disktools/uHexViewerFind.h"
#include "disktools/uHexViewerSearch.h"
#include "disktools/uHexViewerText.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

using namespace hex_viewer;

void TfHexViewer::PlaceFindPanel()
{
    if (!frmFind)
        return;
    // Its size follows the font and the texts, which may have changed since it last showed.
    frmFind->adjustSize();
    // At the view's top right corner, in the window's coordinates (the view lies in the
    // splitter beside the structure panel).
    const QRect v(HexViewer->mapTo(this, QPoint(0, 0)), HexViewer->size());
    frmFind->move(std::max(0, v.right() - frmFind->width() - 16), v.top());
}

void TfHexViewer::actFindExecute()
{
    if (!frmFind->isHidden()) {
        frmFind->hide();
        actFind->setChecked(false);
        HexViewer->setFocus();
        return;
    }
    PlaceFindPanel();
    // The panel drops over the window: its look is made of the window's pixels under it.
    if (QWidget *under = frmFind->parentWidget())
        frmFind->PrepareInfo(under->grab(frmFind->geometry()).toImage());
    frmFind->show();
    frmFind->raise();
    actFind->setChecked(true);
    frmFind->cmbText->setFocus();
    frmFind->cmbText->lineEdit()->selectAll();
}

void TfHexViewer::CloseFindPanel()
{
    if (frmFind && !frmFind->isHidden())
        actFindExecute();
}

void TfHexViewer::FindFromPanel()
{
    CloseFindPanel();
    FFindOptions = frmFind->FindOptions();
    actFindNext->setEnabled(true);
    FindNext();
}

void TfHexViewer::FindNext()
{
    if (FFindOptions.Text.isEmpty())
        return;
    CloseFindPanel();
    FFound = false;
    Search();
    if (FFound)
        HexViewer->setFocus();
}

void TfHexViewer::Search()
{
    LastSearch = THexSearchResult();
    THexPattern pattern;
    TATEncoding encoding = HexViewer->TextEncoding();
    // A UTF-16 view reads in the byte order it settled on.
    if (IsUnicodeEncoding(encoding))
        encoding = HexViewer->FileUnicodeFormat() == vbUnicodeFmtBE ? vEncUnicodeBE : vEncUnicodeLE;
    switch (pattern.Build(FFindOptions, encoding)) {
    case THexPattern::TBuild::Ok: break;
    case THexPattern::TBuild::InvalidHex:
        ShowError(Text(::HexViewer, 80,
                       "This is not a byte pattern: write each byte as two hex digits (0-9, A-F), "
                       "with blanks between bytes if you like, such as 4D 5A."));
        return;
    case THexPattern::TBuild::NotEncodable:
        ShowError(FormatText(Text(::HexViewer, 82, "The text cannot be written in the code page %s."),
                          {EncodingDisplayName(encoding)}));
        return;
    case THexPattern::TBuild::Empty: return;
    }
    if (!FRead || HexViewer->FileSize() <= 0 || FSectorsCount <= 0) {
        ShowInfo(Text(::HexViewer, 76, "The data was not found."));
        return;
    }
    THexSearchSource source;
    source.Read = FRead;
    source.SecondRead = FSecondRead;
    source.Size = HexViewer->FileSize();
    source.BytesPerSector = HexViewer->BytesPerSector() > 0 ? HexViewer->BytesPerSector() : 512;
    source.SectorsCount = FSectorsCount;
    const std::int64_t top = HexViewer->PosOffset() / source.BytesPerSector * source.BytesPerSector;
    const std::int64_t start =
        HexSearchStart(HexViewer->SelStart(), HexViewer->SelLength(), top, FFindOptions.Backward);
    fHexViewerSearch->SearchImage = FSearchImage;
    LastSearch = fHexViewerSearch->Run(source, pattern, start, FFindOptions.Backward);
    if (LastSearch.Status == THexSearchResult::TStatus::Cancelled)
        return;
    QString failures;
    if (LastSearch.FailedSectors > 0) {
        failures = FormatText(Text(::HexViewer, 81, "%s sectors could not be read and were not searched."),
                           {FormatNumber(LastSearch.FailedSectors)});
        if (!LastSearch.FirstError.isEmpty())
            failures += u'\n' + LastSearch.FirstError;
    }
    if (LastSearch.Status == THexSearchResult::TStatus::Found) {
        FFound = true;
        HexViewer->SetSelection(LastSearch.Position, LastSearch.Length, true, true, true);
        if (!failures.isEmpty())
            ShowInfo(failures);
        return;
    }
    QString text = Text(::HexViewer, 76, "The data was not found.");
    if (!failures.isEmpty())
        text += QStringLiteral("\n\n") + failures;
    ShowInfo(text);
}
