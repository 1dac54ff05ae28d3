/*
 * Gives file and folder names a valid form before they are written. AskValidFileName accepts a
 * name that is already valid and repairs it silently when the stored setting allows replacement.
 * Otherwise it shows the shared TfRename dialog and returns its result code along with the edited
 * name. The dialog loads and saves the replacement setting through ApplySettings and filters
 * keystrokes in both edit boxes. On Rename it either rejects the name with a message or rewrites
 * its forbidden characters. ForbiddenCharPosition, IsReservedFileName and ReplaceForbiddenChars
 * are the checks both paths share.
 */
#include "_shared_units/units/widgets/uRename.h"

#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uRightToLeft.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfRename *fRename = nullptr;

namespace {


bool IsForbiddenChar(QChar c)
{
    return IsInvalidFileNameChar(c);
}

// The replacement character; "_" when the setting holds none, so a repaired name is
// always valid.
QChar ReplacementOf(const QString &symbols)
{
    const QString t = symbols.trimmed();
    // A setting whose first non-blank character is itself forbidden also falls back to "_"; only
    // that first character counts.
    if (t.isEmpty() || IsForbiddenChar(t.at(0)))
        return u'_';
    return t.at(0);
}

// A usable name from one that is empty or a folder reference: each of its characters
// (or the one missing character) becomes the replacement.
QString RepairName(const QString &name, QChar replacement)
{
    // For "." the replacement changes nothing and the reserved check turns it into "_"; ".."
    // becomes "__", and "" becomes "_".
    QString out = ReplaceForbiddenChars(name, replacement);
    if (out.isEmpty())
        return QString(replacement);
    if (IsReservedFileName(out))
        return QString(out.size(), replacement);
    return out;
}

}  // namespace

int ForbiddenCharPosition(const QString &Name)
{
    // Returns a 1-based position, 0 when there is none. The first pass walks the table in its own
    // order, so the reported character is the first table entry present, not necessarily the
    // leftmost. The second pass covers characters IsInvalidFileNameChar rejects that the first
    // pass did not find.
    for (const char16_t *f = InvalidFileNameChars; *f; ++f) {
        const qsizetype at = Name.indexOf(QChar(*f));
        if (at >= 0)
            return int(at) + 1;
    }
    for (qsizetype i = 0; i < Name.size(); ++i)
        if (IsInvalidFileNameChar(Name.at(i)))
            return int(i) + 1;
    return 0;
}

bool IsReservedFileName(const QString &Name)
{
    // An empty name counts as reserved, so callers need no separate empty check.
    return Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String("..");
}

QString ReplaceForbiddenChars(const QString &Name, QChar Replacement)
{
    QString out = Name;
    // The result has the same length as the input: each forbidden character becomes exactly one
    // Replacement.
    for (qsizetype i = out.size() - 1; i >= 0; --i)
        if (IsForbiddenChar(out.at(i)))
            out[i] = Replacement;
    return out;
}

TfRename::TfRename(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Rename File"));

    // The explanation above the old name takes as many lines as its text needs in the
    // dialog's width, so a translation never runs under the fields.
    constexpr int kContentWidth = 329;
    lblOldFileName = new QLabel(QStringLiteral("Old file name:"), this);
    lblOldFileName->setWordWrap(true);
    // The fixed width is what lets heightForWidth in showEvent compute the wrapped height.
    lblOldFileName->setFixedWidth(kContentWidth);
    edOldFileName = new QLineEdit(this);
    // The old name is only shown, never edited; FormShow copies it into the new-name box.
    edOldFileName->setEnabled(false);
    edOldFileName->setReadOnly(true);

    lblNewFileName = new QLabel(QStringLiteral("New file name:"), this);
    edNewFileName = new QLineEdit(this);
    // The event filter on both boxes is what drops forbidden keystrokes; see eventFilter.
    edNewFileName->installEventFilter(this);

    cbReplaceSymbols = new QCheckBox(QStringLiteral("Replace all unknown symbols in filename with"), this);
    connect(cbReplaceSymbols, &QCheckBox::toggled, this, &TfRename::cbReplaceSymbolsClick);
    // Holds the one replacement character and is enabled only while the checkbox is checked
    // (cbReplaceSymbolsClick).
    edUnknownSymbols = new QLineEdit(QStringLiteral("_"), this);
    edUnknownSymbols->setFixedWidth(25);
    edUnknownSymbols->setEnabled(false);
    edUnknownSymbols->installEventFilter(this);

    bvLine = new QFrame(this);
    bvLine->setFrameShape(QFrame::HLine);
    bvLine->setFrameShadow(QFrame::Sunken);

    btnSkip = new QPushButton(QStringLiteral("Skip"), this);
    // The Skip buttons are not auto-default, so Enter in an edit box presses Rename.
    btnSkip->setAutoDefault(false);
    connect(btnSkip, &QPushButton::clicked, this, [this] { done(mrNo); });
    btnSkipAll = new QPushButton(QStringLiteral("Skip All"), this);
    btnSkipAll->setAutoDefault(false);
    connect(btnSkipAll, &QPushButton::clicked, this, [this] { done(mrNoToAll); });
    btnRename = new QPushButton(QStringLiteral("Rename"), this);
    btnRename->setDefault(true);
    connect(btnRename, &QPushButton::clicked, this, &TfRename::btnRenameClick);
    for (QPushButton *b : {btnSkip, btnSkipAll, btnRename})
        b->setMinimumWidth(89);

    auto *layout = new QVBoxLayout(this);
    // SetFixedSize makes the dialog take exactly the layout's size hint and keeps the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(8, 10, 8, 12);
    layout->addWidget(lblOldFileName);
    layout->addWidget(edOldFileName);
    layout->addSpacing(6);
    auto *newName = new QHBoxLayout;
    newName->addWidget(lblNewFileName);
    newName->addWidget(edNewFileName, 1);
    layout->addLayout(newName);
    layout->addSpacing(6);
    auto *replace = new QHBoxLayout;
    replace->setContentsMargins(16, 0, 0, 0);
    replace->addWidget(cbReplaceSymbols, 1);
    replace->addWidget(edUnknownSymbols);
    layout->addLayout(replace);
    layout->addWidget(bvLine);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSkip);
    buttons->addWidget(btnSkipAll);
    buttons->addStretch(1);
    buttons->addWidget(btnRename);
    layout->addLayout(buttons);

    // The hook id is kept so the destructor can unregister it before the dialog goes away.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfRename::~TfRename()
{
    RemoveChangeLanguageHook(FLanguageHook);
}

void TfRename::ChangeLanguage()
{
    setWindowTitle(TextOr(s_Rename[0], "Rename File"));
    btnSkip->setText(TextOr(e_Controls[7], "Skip"));
    btnSkipAll->setText(TextOr(e_Controls[8], "Skip All"));
    btnRename->setText(TextOr(e_Controls[9], "Rename"));
    cbReplaceSymbols->setText(
        TextOr(s_Rename[6], "Replace all unknown symbols in filename with"));
}

void TfRename::ApplySettings(bool Load)
{
    if (Load) {
        cbReplaceSymbols->setChecked(Master_Recovery_CanReplaceSymbols);
        // setChecked emits toggled only when the state changes, so the handler is called directly
        // to bring the symbol box's enabled state in line.
        cbReplaceSymbolsClick();
        edUnknownSymbols->setText(Master_Recovery_UnknownSymbols);
    } else {
        // Called with false from btnRenameClick once a name is accepted, so Skip or closing leaves
        // the stored setting unchanged.
        Master_Recovery_CanReplaceSymbols = cbReplaceSymbols->isChecked();
        Master_Recovery_UnknownSymbols = edUnknownSymbols->text();
    }
}

void TfRename::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs on every show, so settings, captions and the new name are refreshed for each
    // name asked about.
    FormShow();
    // The texts set the height; the dialog is then centred on the main window, every time.
    lblOldFileName->setMinimumHeight(lblOldFileName->heightForWidth(lblOldFileName->width()));
    layout()->activate();
    adjustSize();
    if (QWidget *owner = parentWidget())
        move(owner->window()->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TfRename::FormShow()
{
    ApplySettings(true);
    if (IsFolder) {
        setWindowTitle(TextOr(s_Rename[1], "Rename Folder"));
        lblOldFileName->setText(TextOr(s_Rename[4], "Old folder name:"));
        lblNewFileName->setText(TextOr(s_Rename[5], "New folder name:"));
    } else {
        setWindowTitle(TextOr(s_Rename[0], "Rename File"));
        lblOldFileName->setText(TextOr(s_Rename[2], "Old file name:"));
        lblNewFileName->setText(TextOr(s_Rename[3], "New file name:"));
    }
    // A long name does not fit the box: the whole of it shows as the box's hint.
    SetEditHintIfCut(edOldFileName);
    // The new name starts as the trimmed old one, with its first forbidden character selected so
    // that typing replaces it.
    edNewFileName->setText(edOldFileName->text().trimmed());
    edNewFileName->setFocus();
    // Rename may have been left disabled by the symbol box's key handling while an earlier name
    // was asked about.
    btnRename->setEnabled(true);
    SelectForbiddenChar();
}

void TfRename::SelectForbiddenChar()
{
    const int p = ForbiddenCharPosition(edNewFileName->text());
    if (!edNewFileName->text().isEmpty() && p > 0)
        edNewFileName->setSelection(p - 1, 1);
}

void TfRename::cbReplaceSymbolsClick()
{
    edUnknownSymbols->setEnabled(cbReplaceSymbols->isChecked());
    // Focus moves only while the dialog shows; ApplySettings calls this before the show, when it
    // only sets the enabled state.
    if (isVisible() && edUnknownSymbols->isEnabled())
        edUnknownSymbols->setFocus();
}

bool TfRename::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();

    if (watched == edNewFileName) {
        // A typed character that file names may not hold is dropped; everything else passes.
        if (text.size() == 1 && text.at(0).isPrint() && IsForbiddenChar(text.at(0)))
            return true;
        return false;
    }

    if (watched == edUnknownSymbols) {
        // Every key in the symbol box enables or disables Rename according to whether a new name
        // is present.
        btnRename->setEnabled(!edNewFileName->text().trimmed().isEmpty());
        const int k = key->key();
        if (k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter)
            return false;  // their usual effect; Enter presses Rename
        // The box holds at most one character: an allowed one replaces its content.
        if (text.size() == 1 && text.at(0).isPrint() && !IsForbiddenChar(text.at(0)))
            edUnknownSymbols->setText(text);
        // Every other key press, allowed or not, is consumed here, which keeps the box at one
        // character.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfRename::btnRenameClick()
{
    try {
        // The trimmed name is written back first, so the checks and the caller see the name as
        // shown.
        edNewFileName->setText(edNewFileName->text().trimmed());
        QString name = edNewFileName->text();
        if (ForbiddenCharPosition(name) != 0) {
            if (!cbReplaceSymbols->isChecked()) {
                edNewFileName->setFocus();
                ShowInvalidFileNameMessage();
                SelectForbiddenChar();
                return;
            }
            const QString symbols = edUnknownSymbols->text();
            // An empty or forbidden replacement leaves the dialog open without a message.
            if (symbols.isEmpty() || IsForbiddenChar(symbols.at(0)))
                return;
            name = ReplaceForbiddenChars(name, symbols.at(0));
            edNewFileName->setText(name);
        }
        // Neither an empty name nor a folder reference can name the file to be written.
        if (IsReservedFileName(name)) {
            edNewFileName->setFocus();
            ShowInvalidFileNameMessage();
            edNewFileName->selectAll();
            return;
        }
        // Settings are stored only after the name has passed both checks.
        ApplySettings(false);
        done(mrOk);
    } catch (...) {
    }
}

void TfRename::reject()
{
    // Escape answers Skip.
    done(mrNo);
}

void TfRename::closeEvent(QCloseEvent *event)
{
    // The title bar's close button.
    event->accept();
    // done is called only while visible, so a close after the dialog has ended does not set its
    // result again.
    if (isVisible())
        done(mrCancel);
}

int AskValidFileName(QString &Name, bool IsFolder)
{
    try {
        if (ForbiddenCharPosition(Name) == 0 && !IsReservedFileName(Name))
            return mrOk;
        if (Master_Recovery_CanReplaceSymbols) {
            // Automatic repair never asks, and it also mends an empty or dot-only name, which the
            // dialog would only reject.
            Name = RepairName(Name, ReplacementOf(Master_Recovery_UnknownSymbols));
            return mrOk;
        }
        if (!fRename)
            return mrNo;  // no dialog to ask with: skip rather than write a bad name
        // FormShow reads IsFolder during exec to choose the folder or file captions.
        fRename->IsFolder = IsFolder;
        fRename->edOldFileName->setText(Name);
        int result = fRename->exec();
        // Name takes the box's text for every result, Skip and Cancel included; callers must check
        // the result before using it.
        Name = fRename->edNewFileName->text();
        // A result of 0 is reported as Skip.
        if (result == 0)
            result = mrNo;
        return result;
    } catch (...) {
        // Any exception while asking also answers Skip, so the name is not written unchecked.
        return mrNo;
    }
}
