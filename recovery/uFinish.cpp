/*
 * Builds the wizard's finish page from a TSaveSummary: a plain-text summary, a list of grouped
 * problems and an invitation with two share buttons. The invitation shows only after a run that
 * wrote every chosen file. IsSuccess and AllWritten judge the summary, and Comment picks the
 * sentence that fits it. PrepareInfo fills the page anew on each call and relies on the
 * constructor's layout, whose item 3 it restretches. ShareAddress builds each share button's web
 * address from a tag and a text.
 */
#include "recovery/uFinish.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uFileDoubtText.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {
const QString kSite = QStringLiteral("https://plendor.example.org/");
}

// Tag 1 puts Text and the site into one query item. Tag 2 sends the site, a title, Text and a
// picture as separate items. Every other tag sends only the site, so the page's first button (tag
// 0) takes the last branch.
QUrl ShareAddress(int Tag, const QString &Text)
{
    QUrl url;
    QUrlQuery q;
    switch (Tag) {
    case 1:
        url = QUrl(QStringLiteral("https://twitter.com/intent/tweet"));
        q.addQueryItem(QStringLiteral("text"), Text + QLatin1Char(' ') + kSite);
        break;
    case 2:
        url = QUrl(QStringLiteral("https://vk.com/share.php"));
        q.addQueryItem(QStringLiteral("url"), kSite);
        q.addQueryItem(QStringLiteral("title"), QStringLiteral("Korvath"));
        q.addQueryItem(QStringLiteral("description"), Text);
        q.addQueryItem(QStringLiteral("image"), kSite + QStringLiteral("images/plendor.png"));
        break;
    default:
        url = QUrl(QStringLiteral("https://www.facebook.com/sharer/sharer.php"));
        q.addQueryItem(QStringLiteral("u"), kSite);
        break;
    }
    url.setQuery(q);
    return url;
}

namespace {
// A count's text in the singular form for one, else in the plural one.
QString CountText(Int64 Count, const QString &Singular, const QString &Plural, const QStringList &More = {})
{
    // Count fills the first %s and More fills the rest: CountText(3, one, many, {x}) formats many
    // with "3" and then x.
    return FormatText(Count == 1 ? Singular : Plural, QStringList{FormatNumber(Count)} + More);
}
}  // namespace

bool TfrmFinish::IsSuccess(const TSaveSummary &s)
{
    // Every list of problems must be empty and no flag set; skipped files do not count against
    // success.
    return s.Refused.isEmpty() && s.Failures.empty() && s.NotWhole.empty() && s.NotFit.isEmpty() && !s.NoSpace
           && !s.Cancelled && s.Cleared == 0 && s.PartFolders.isEmpty() && s.UnreadVolumes.isEmpty();
}

bool TfrmFinish::AllWritten(const TSaveSummary &s)
{
    // Also needs no skipped file and at least one written one, so an empty run is a success but
    // not all written.
    return IsSuccess(s) && s.Skipped == 0 && s.Written > 0;
}

QString TfrmFinish::Comment(const TSaveSummary &s)
{
    // Tested first, so a successful run with nothing written still reads as complete.
    if (IsSuccess(s))
        return TextOr(MasterFinish[1], "The recovery is complete.");
    if (s.Written == 0)
        return TextOr(MasterFinish[20], "No file could be recovered.");
    return TextOr(MasterFinish[3], "Some files could not be recovered.");
}

TfrmFinish::TfrmFinish(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFinish"));
    auto *l = new QVBoxLayout(this);
    lblSummary = new QLabel(this);
    // The summary may quote a name or a reason from outside.
    lblSummary->setTextFormat(Qt::PlainText);
    lblSummary->setWordWrap(true);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lvFailures = new QListWidget(this);
    // A line with its reason is long: it wraps at the list's width rather than running past it.
    lvFailures->setWordWrap(true);
    // Adjust lays the items out again when the list's width changes, so wrapped lines follow it.
    lvFailures->setResizeMode(QListView::Adjust);
    lvFailures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnShare = new QWidget(this);
    auto *invitation = new QVBoxLayout(pnShare);
    invitation->setContentsMargins(0, 0, 0, 0);
    lblMain = new QLabel(pnShare);
    lblMain->setTextFormat(Qt::PlainText);
    lblMain->setWordWrap(true);
    auto *share = new QHBoxLayout;
    const char *names[] = {"Facebook", "Twitter"};
    for (int tag = 0; tag < 2; ++tag) {
        // The labels follow ShareAddress's branches for tags 0 and 1.
        auto *b = new QPushButton(QString::fromLatin1(names[tag]), pnShare);
        // Pictures to click: Enter and the keyboard focus stay with the wizard's buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [tag] {
            // Picks one of s_Community 5, 6 or 7 at random and fills the name into its %s.
            const int pick = 5 + int(QRandomGenerator::global()->bounded(3));
            QDesktopServices::openUrl(ShareAddress(tag, FormatText(s_Community[pick], {QStringLiteral("Plendor")})));
        });
        share->addWidget(b);
    }
    share->addStretch(1);
    cbAutoClose = new QCheckBox(this);
    // clicked fires only on the user's click, so setChecked in PrepareInfo does not write the
    // setting back.
    connect(cbAutoClose, &QCheckBox::clicked, this, [this](bool on) { Master_AutoClose = on; });
    invitation->addWidget(lblMain);
    invitation->addLayout(share);
    // The order of these additions fixes the indices PrepareInfo relies on: the stretch added
    // after pnShare is item 3.
    l->addWidget(lblSummary);
    l->addWidget(lvFailures, 1);
    l->addWidget(pnShare);
    l->addStretch(0);  // takes the list's room while no list shows
    l->addWidget(cbAutoClose);
}

void TfrmFinish::PrepareInfo(const TSaveSummary &s)
{
    lblMain->setText(s_Community[4]);
    cbAutoClose->setText(MasterFinish[2]);
    cbAutoClose->setChecked(Master_AutoClose);
    QStringList lines;
    // The list is emptied and rebuilt on each call.
    lvFailures->clear();
    // Each group of the list under a heading of its own, so that no line reads as one of the
    // group above it. The lines name found files and folders: shown with their marks.
    const auto heading = [this](const QString &Text) {
        auto *item = new QListWidgetItem(Text, lvFailures);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        // Headings are enabled but cannot be selected.
        item->setFlags(Qt::ItemIsEnabled);
    };
    const auto add = [this](const QString &Line) {
        // Each entry is indented by four spaces under its heading.
        new QListWidgetItem(QStringLiteral("    ") + VisibleMarks(Line), lvFailures);
    };
    // A refusal of the whole run shows only its own line, with no counts and no list.
    if (!s.Refused.isEmpty()) {
        lines << FormatText(MasterFinish[4], {s.Refused});
    } else {
        const QString bytes = StoredBytesText(s.BytesWritten, s.HoleBytes, false);
        // The first line holds the written count with the byte text, then the skipped count and
        // the failure count.
        lines << CountText(s.Written, MasterFinish[16], MasterFinish[5],
                           {bytes, FormatNumber(s.Skipped),
                            FormatNumber(qint64(s.Failures.size()))});
        if (s.Cancelled)
            lines << MasterFinish[7];
        if (s.Cleared > 0)
            lines << CountText(s.Cleared, MasterFinish[17], MasterFinish[8]);
        // Each names its volume and why it could not be read.
        for (const QString &v : s.UnreadVolumes)
            lines << v;
        // Files not written, each with its reason (a failure of the run itself has no name).
        std::vector<const TSaveFailure *> named;
        for (const TSaveFailure &f : s.Failures) {
            // A failure with no name goes into the summary lines, not into the list.
            if (f.Name.isEmpty())
                lines << f.Reason;
            else
                named.push_back(&f);
        }
        if (!named.empty()) {
            heading(CountText(Int64(named.size()), TextOr(MasterFinish[29], "%s file could not be recovered:"),
                              TextOr(MasterFinish[30], "%s files could not be recovered:")));
            for (const TSaveFailure *f : named)
                add(FormatText(MasterFinish[15], {f->Name, f->Reason}));
        }
        if (!s.NotWhole.empty()) {
            heading(CountText(Int64(s.NotWhole.size()),
                              TextOr(MasterFinish[38], "%s file was written, but not whole: part of its data could not be read as its own:"),
                              TextOr(MasterFinish[39], "%s files were written, but not whole: part of their data could not be read as their own:")));
            for (const TSaveFailure &f : s.NotWhole)
                add(FormatText(MasterFinish[15], {f.Name, f.Reason}));
        }
        if (!s.NotFit.isEmpty()) {
            heading(CountText(s.NotFit.size(), MasterFinish[19], MasterFinish[6]));
            for (const QString &f : s.NotFit)
                add(FormatText(MasterFinish[15], {f, MasterFinish[11]}));
        }
        if (!s.PartFolders.isEmpty()) {
            heading(CountText(s.PartFolders.size(),
                              TextOr(MasterFinish[21], "%s folder could be read only in part, so files in it may be missing:"),
                              TextOr(MasterFinish[22], "%s folders could be read only in part, so files in them may be missing:")));
            for (const QString &f : s.PartFolders)
                add(FormatText(TextOr(MasterFinish[23], "%s: read only in part"), {f}));
        }
        if (!s.Copies.empty()) {
            heading(CountText(Int64(s.Copies.size()),
                              TextOr(MasterFinish[31], "%s copy was written from a first cluster the file may have begun at:"),
                              TextOr(MasterFinish[32], "%s copies were written, one from each first cluster a file may have begun at:")));
            for (const TSaveCopy &c : s.Copies)
                add(FormatText(TextOr(MasterFinish[33], "%s: from first cluster %s, written as %s"),
                               {c.Found, QStringLiteral("0x%1").arg(c.FirstCluster, 0, 16), c.Written}));
        }
        // Files written that may not hold their own bytes, each kind under its own heading, in
        // the order every output names them (SaveDoubtKinds). A folder whose listing ends at
        // its broken chain with nothing read on (FolderInPart) stands among the folders read in
        // part above, and only there.
        struct TDoubtGroup {
            TFileDoubtKind Kind;
            int One, Many;
            const char *EnglishOne, *EnglishMany;
        };
        // Each entry holds a kind, the indices of its singular and plural texts in MasterFinish,
        // and the English texts passed to TextOr with them.
        const TDoubtGroup groups[] = {
            {TFileDoubtKind::Record, 27, 28,
             "%s file was written from a damaged record, so what it holds may be wrong:",
             "%s files were written from damaged records, so what they hold may be wrong:"},
            {TFileDoubtKind::NotItsType, 34, 35,
             "%s file was written, but its start does not begin as its type does, so it may hold another file's bytes:",
             "%s files were written, but their starts do not begin as their types do, so they may hold other files' bytes:"},
            {TFileDoubtKind::MarkedOnly, 36, 37,
             "%s file was written from a first cluster that only the volume's table marks as used, so it may hold another file's bytes:",
             "%s files were written from first clusters that only the volume's table marks as used, so they may hold other files' bytes:"},
            {TFileDoubtKind::Claimed, 40, 41,
             "%s file was written, but some of its clusters are held or claimed by other files, so parts of it may hold their bytes:",
             "%s files were written, but some of their clusters are held or claimed by other files, so parts of them may hold their bytes:"},
            {TFileDoubtKind::CopiesDiffer, 42, 43,
             "%s file was written from a chain on which the two copies of the FAT differ, so it may hold other bytes than its own:",
             "%s files were written from chains on which the two copies of the FAT differ, so they may hold other bytes than their own:"},
            {TFileDoubtKind::BrokenChain, 46, 47,
             "%s file was written from a chain that breaks in the FAT or runs into another file's, so part of it may hold other bytes than its own:",
             "%s files were written from chains that break in the FAT or run into other files', so parts of them may hold other bytes than their own:"},
            {TFileDoubtKind::FolderListing, 50, 51,
             "%s folder's listing was read on as contiguous past a chain that breaks in the FAT, so files of it may be missing or listed from other data:",
             "%s folders' listings were read on as contiguous past chains that break in the FAT, so files of them may be missing or listed from other data:"},
            {TFileDoubtKind::LongName, 52, 53,
             "%s file or folder was written under its short name: its long name could not be read whole, or may not have been:",
             "%s files or folders were written under their short names: their long names could not be read whole, or may not "
             "have been:"},
            {TFileDoubtKind::SharedListing, 55, 56,
             "%s folder's listing is named by another folder's entry too, so the files in it were written under each name:",
             "%s folders' listings are named by other folders' entries too, so the files in them were written under each name:"},
        };
        // Headings follow the table's order, not the order of s.Uncertain; a kind missing from the
        // table is not shown.
        for (const TDoubtGroup &g : groups) {
            std::vector<const TSaveDoubt *> of;
            for (const TSaveDoubt &d : s.Uncertain)
                if (d.Kind == g.Kind)
                    of.push_back(&d);
            // A kind with no doubts gets no heading.
            if (of.empty())
                continue;
            heading(CountText(Int64(of.size()), TextOr(MasterFinish[g.One], g.EnglishOne),
                              TextOr(MasterFinish[g.Many], g.EnglishMany)));
            // Each reason as the status bar names it.
            for (const TSaveDoubt *d : of)
                add(FormatText(MasterFinish[15], {d->Name, FileDoubtText({d->Kind, d->Reason})}));
        }
        if (!s.Renamed.empty()) {
            heading(CountText(Int64(s.Renamed.size()),
                              TextOr(MasterFinish[24], "%s file or folder was written under another name than its own:"),
                              TextOr(MasterFinish[25], "%s files or folders were written under other names than their own:")));
            // Each with why, in the words of the image's log and plendor-bench (RenameReason).
            for (const TSaveRenamed &r : s.Renamed)
                add(r.Reason.isEmpty()
                        ? FormatText(TextOr(MasterFinish[26], "%s: written as %s"), {r.Found, r.Written})
                        : FormatText(TextOr(MasterFinish[54], "%s: written as %s: %s"), {r.Found, r.Written, r.Reason}));
        }
    }
    // Summary lines are joined with line breaks, and the plain-text format shows any markup in
    // names as text.
    lblSummary->setText(lines.join(QLatin1Char('\n')));
    // The list shows only when it has at least one item, headings included.
    lvFailures->setVisible(lvFailures->count() > 0);
    if (auto *l = qobject_cast<QVBoxLayout *>(layout()))
        l->setStretch(3, lvFailures->isVisibleTo(this) ? 0 : 1);
    // The invitation only follows a recovery that brought every chosen file back.
    pnShare->setVisible(AllWritten(s));
}
