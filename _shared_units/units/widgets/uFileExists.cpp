#include "_shared_units/units/widgets/uFileExists.h"

#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uRename.h"
#include "core/uLanguage.h"

#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <limits>

TfFileExists *fFileExists = nullptr;

namespace {


// Blanks and control characters off both ends.
QString TrimControls(const QString &s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && s.at(to - 1).unicode() <= 0x20)
        --to;
    return s.mid(from, to - from);
}

// The folder as shown: without trailing "/", except the root's own.
QString LocationText(const QString &path)
{
    QString s = path;
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

// The caption, with a hint only when the label cuts it.
void SetLabelCaption(QLabel *label, const QString &name)
{
    const QString caption = VisibleMarks(name);  // a name as found, a folder of the target
    label->setText(caption);
    const bool cut = label->fontMetrics().horizontalAdvance(caption) > label->width();
    label->setToolTip(cut ? PlainToolTip(caption) : QString());
}

}  // namespace

QString FileExistsExtension(const QString &Text)
{
    const qsizetype dot = Text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < Text.lastIndexOf(QLatin1Char('/')))
        return {};
    return Text.mid(dot);
}

namespace {

qsizetype Utf8Bytes(QStringView Text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            n += 4;
            ++i;
        } else {
            n += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    return n;
}

// The longest start of Text that holds at most Bytes bytes of UTF-8, never half a pair.
QString CutToBytes(const QString &Text, qsizetype Bytes)
{
    qsizetype n = 0, i = 0;
    while (i < Text.size()) {
        const bool pair = Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate();
        const char16_t u = Text[i].unicode();
        const qsizetype size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (n + size > Bytes)
            break;
        n += size;
        i += pair ? 2 : 1;
    }
    return Text.left(i);
}

}  // namespace

QString FileExistsProposal(const QString &FileName, const std::function<bool(const QString &Name)> &IsTaken,
                           TProposalNumbers *Numbers, int ByteLimit)
{
    QString ext = FileExistsExtension(FileName);
    QString stem = FileName.left(FileName.size() - ext.size());
    const qsizetype widest = Utf8Bytes(u" (2147483647)");
    if (Utf8Bytes(ext) + widest + 1 > ByteLimit) {
        stem = FileName;
        ext.clear();
    }
    const qsizetype extBytes = Utf8Bytes(ext), stemBytes = Utf8Bytes(stem);
    const QString extKey = ext.toCaseFolded();
    // Each number either ends the search or moves it on, from where the form stood.
    for (qint64 n = 2; n <= std::numeric_limits<int>::max();) {
        const QString mark = QStringLiteral(" (%1)").arg(n);
        const qsizetype room = ByteLimit - Utf8Bytes(mark) - extBytes;
        if (room < 0)
            return {};
        // The form: the stem as far as it fits beside a number of this many digits.
        const QString form = room >= stemBytes ? stem : CutToBytes(stem, room);
        qint64 *next = nullptr;
        if (Numbers) {
            next = &Numbers->Next[form.toCaseFolded() + QLatin1Char('/') + extKey];
            if (*next > n) {
                n = *next;
                continue;  // a number of more digits may cut the stem further
            }
        }
        // One pass over the format: a "%1" in the name stays as it is.
        const QString name = form + mark + ext;
        if (!IsTaken || !IsTaken(name)) {
            if (next)
                *next = n;  // free now; the caller may still not take it
            return name;
        }
        ++n;
        if (next)
            *next = n;
    }
    return {};
}

TfFileExists::TfFileExists(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setFixedSize(494, 184);
    setModal(true);
    setWindowTitle(QStringLiteral("This file already exists"));

    pnTop = new QFrame(this);
    pnTop->setGeometry(0, 0, 494, 61);
    pnTop->setAutoFillBackground(true);
    QPalette white = pnTop->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    pnTop->setPalette(white);
    auto *bottomEdge = new QFrame(pnTop);
    bottomEdge->setGeometry(0, 59, 494, 2);
    bottomEdge->setFrameShape(QFrame::HLine);
    bottomEdge->setFrameShadow(QFrame::Sunken);

    lblName = new QLabel(QStringLiteral("File name"), pnTop);
    // The name and the folder stand as they are.
    lblName->setTextFormat(Qt::PlainText);
    lblName->setGeometry(12, 12, 402, 16);
    QFont bold = lblName->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    lblName->setFont(bold);
    lblPath = new QLabel(QStringLiteral("File path"), pnTop);
    lblPath->setTextFormat(Qt::PlainText);
    lblPath->setGeometry(24, 34, 390, 13);
    imgLogo = new QLabel(pnTop);
    imgLogo->setGeometry(494 - 12 - 48, 6, 48, 48);
    imgLogo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));

    // The name that stands in the folder, where the question is headed with another (the name
    // as found, which the folder cannot hold): what Replace writes over.
    lblStanding = new QLabel(this);
    lblStanding->setTextFormat(Qt::PlainText);
    lblStanding->setGeometry(12, 70, 262, 16);
    lblStanding->setVisible(false);

    edNewFileName = new QLineEdit(this);
    edNewFileName->setGeometry(282, 89, 200, 21);
    edNewFileName->installEventFilter(this);

    const auto button = [this](const char *caption, int x, int y, int w, TRenameResult result) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setGeometry(x, y, w, 25);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, result] { Answer(result); });
        return b;
    };
    btnReplace = button("Replace", 12, 116, 110, rrReplace);
    btnReplaceAll = button("Replace All", 12, 147, 110, rrReplaceAll);
    btnSkip = button("Skip", 134, 116, 110, rrSkip);
    btnSkipAll = button("Skip All", 134, 147, 110, rrSkipAll);
    btnRename = new QPushButton(QStringLiteral("Rename"), this);
    btnRename->setGeometry(282, 116, 200, 25);
    btnRename->setDefault(true);
    connect(btnRename, &QPushButton::clicked, this, &TfFileExists::btnRenameClick);
    btnRenameAll = button("Rename All", 282, 147, 200, rrRenameAll);

    setTabOrder(btnReplace, btnReplaceAll);
    setTabOrder(btnReplaceAll, btnSkip);
    setTabOrder(btnSkip, btnSkipAll);
    setTabOrder(btnSkipAll, edNewFileName);
    setTabOrder(edNewFileName, btnRename);
    setTabOrder(btnRename, btnRenameAll);

    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfFileExists::~TfFileExists()
{
    RemoveChangeLanguageHook(FLanguageHook);
    if (fFileExists == this)
        fFileExists = nullptr;
}

void TfFileExists::ChangeLanguage()
{
    setWindowTitle(TextOr(s_FileExists[0], "This file already exists"));
    btnReplace->setText(TextOr(e_Controls[5], "Replace"));
    btnReplaceAll->setText(TextOr(e_Controls[6], "Replace All"));
    btnSkip->setText(TextOr(e_Controls[7], "Skip"));
    btnSkipAll->setText(TextOr(e_Controls[8], "Skip All"));
    btnRename->setText(TextOr(e_Controls[9], "Rename"));
    btnRenameAll->setText(TextOr(e_Controls[10], "Rename All"));
}

void TfFileExists::FillData(const QString &aFileName, const QString &aPath, const QString &ReplaceFileName,
                            bool CanReplace, const QString &Standing)
{
    try {
        SetLabelCaption(lblName, aFileName);
        SetLabelCaption(lblPath, LocationText(aPath));
        const bool other = !Standing.isEmpty() && Standing != aFileName;
        lblStanding->setVisible(other);
        if (other) {
            // The text is the language's, the name a file's: only the name gets its marks.
            const QString text = FormatText(TextOr(s_FileExists[2], "Already there: %s"), {VisibleMarks(Standing)});
            lblStanding->setText(text);
            const bool cut = lblStanding->fontMetrics().horizontalAdvance(text) > lblStanding->width();
            lblStanding->setToolTip(cut ? PlainToolTip(text) : QString());
        }
        edNewFileName->setText(ReplaceFileName);
        btnReplace->setVisible(CanReplace);
        btnReplaceAll->setVisible(CanReplace);
    } catch (...) {
    }
}

QString TfFileExists::NewFileName() const
{
    return edNewFileName->text();
}

void TfFileExists::showEvent(QShowEvent *event)
{
    // Centred on the main window at every question: placed from where it was last, the
    // window would move down by its title bar each time.
    if (QWidget *owner = parentWidget())
        move(owner->window()->geometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
    FormShow();
}

void TfFileExists::FormShow()
{
    RenameResult = rrSkip;
    edNewFileName->setFocus();
    const QString text = edNewFileName->text();
    const qsizetype ext = FileExistsExtension(text).size();
    edNewFileName->setSelection(0, int(ext > 0 ? text.size() - ext : text.size()));
}

void TfFileExists::Answer(TRenameResult Result)
{
    RenameResult = Result;
    accept();
}

bool TfFileExists::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edNewFileName && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnRenameClick();
            return true;
        }
        // The nine characters no name may hold cannot be typed.
        const QString text = key->text();
        if (text.size() == 1 && text.at(0).isPrint() && ForbiddenCharPosition(text) != 0)
            return true;
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void TfFileExists::Refuse(const QString &Text, int From, int Length)
{
    edNewFileName->setFocus();
    AskUser({Text, ProductCaption(), TMsgIcon::Warning, mbOK, mbOK});
    edNewFileName->setFocus();
    if (Length > 0)
        edNewFileName->setSelection(From, Length);
}

void TfFileExists::btnRenameClick()
{
    try {
        const QString name = TrimControls(edNewFileName->text());
        edNewFileName->setText(name);
        if (name.isEmpty()) {
            Refuse(TextOr(s_FileExists[1], "The new name is not valid. Enter another name."), 0, 0);
            return;
        }
        // Whatever way the text got in (typed, pasted, proposed), the name written must be one
        // name inside the target folder: no separator, no control character, no "." or "..".
        if (const int at = ForbiddenCharPosition(name); at > 0) {
            edNewFileName->setFocus();
            ShowInvalidFileNameMessage();
            edNewFileName->setFocus();
            edNewFileName->setSelection(at - 1, 1);
            return;
        }
        if (IsReservedFileName(name) || !IsSafeFileName(name)) {
            Refuse(TextOr(s_FileExists[1], "The new name is not valid. Enter another name."), 0, int(name.size()));
            return;
        }
        Answer(rrRename);
    } catch (...) {
    }
}
