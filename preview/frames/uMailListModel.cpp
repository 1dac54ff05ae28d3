/*
 * A table model over a mail list it does not own; SetMails points it at the list and resets the
 * view. Rows map to mails in reverse, so row 0 is the last mail. Texts are built on every request:
 * attachment names and recipients are joined with the language's list format, long lines are cut,
 * and the text goes through VisibleMarks, with tooltips in plain form.
 */
#include "preview/frames/uMailListModel.h"

#include "_shared_units/units/uPlainText.h"
#include "preview/decode/html/HtmlLimits.h"

#include "core/uLanguage.h"

#include <QApplication>
#include <QStyle>

using namespace plendor::mail;

QString TMailListModel::JoinList(const QStringList &Items, bool Mirrored)
{
    QString text;
    for (int i = 0; i < Items.size(); ++i) {
        // A line of a list or an edit shows no more than a long line's worth; joining
        // hundreds of thousands of names would take minutes and lay out for as long.
        if (text.size() > kMaxLineChars)
            return CutLongLine(text);
        if (i == 0) {
            text = Items[0];
            continue;
        }
        // The format takes the text so far and the next item. Mirrored, the new item goes first,
        // so A, B, C become "C, B, A" in list form. An empty format falls back to a comma and a
        // space.
        const QString format = s_PreviewMain[50];
        if (format.isEmpty())
            text = text + QStringLiteral(", ") + Items[i];
        else
            text = Mirrored ? FormatText(format, {Items[i], text}) : FormatText(format, {text, Items[i]});
    }
    return CutLongLine(text);
}

void TMailListModel::SetMails(const TMails *Mails)
{
    beginResetModel();
    FMails = Mails;
    // The attachment icon is taken once, on the first call made while the application exists.
    if (FAttachMark.isNull() && qApp)
        FAttachMark = qApp->style()->standardIcon(QStyle::SP_FileLinkIcon);
    endResetModel();
}

int TMailListModel::MailOfRow(int Row) const
{
    const int n = FMails ? int(FMails->size()) : 0;
    // With 5 mails, row 0 is mail 4 and row 4 is mail 0. Since n - 1 - x is its own inverse,
    // RowOfMail can call MailOfRow.
    return Row >= 0 && Row < n ? n - 1 - Row : -1;
}

int TMailListModel::RowOfMail(int Mail) const
{
    return MailOfRow(Mail);
}

int TMailListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !FMails ? 0 : int(FMails->size());
}

int TMailListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TMailListModel::data(const QModelIndex &index, int role) const
{
    const int mail = index.isValid() ? MailOfRow(index.row()) : -1;
    if (mail < 0 || index.column() < 0 || index.column() > 3)
        return {};
    const TMail &m = (*FMails)[mail];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        QString text;
        switch (index.column()) {
        case 0: {
            QStringList names;
            for (const TMailAttachName &n : m.Attach.Names)
                names << n.Text;
            text = JoinList(names, blnRightToLeft);
            break;
        }
        case 1: text = CutLongLine(m.Header.sFrom); break;
        // A header without a parsed To list shows its raw To text as a one-item list.
        case 2: text = JoinList(m.Header.ToList.isEmpty() ? QStringList{m.Header.sTo} : m.Header.ToList); break;
        case 3: text = CutLongLine(m.Header.sTheme); break;
        }
        // Every field is the mail's own text.
        return role == Qt::ToolTipRole ? PlainToolTip(VisibleMarks(text)) : VisibleMarks(text);
    }
    if (role == Qt::DecorationRole && index.column() == 0 && !m.Attach.Names.isEmpty())
        return FAttachMark;
    return {};
}

QVariant TMailListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
        return {};
    // Section 0, the attachment column, has no title; sections 1 to 3 take language entries 43 to
    // 45.
    return section == 0 ? QString() : s_PreviewMain[42 + section];
}
