#pragma once
// The mail frame's list of mails: one row per mail, the file's last mail on top. Columns: the
// attachment names (with the attachment mark), From, To, Subject.
#include "preview/decode/protocol/MailModel.h"

#include <QAbstractTableModel>
#include <QIcon>

class TMailListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetMails(const plendor::mail::TMails *Mails);
    // The mail a row shows, and back; -1 when out of range.
    int MailOfRow(int Row) const;
    int RowOfMail(int Mail) const;
    // The list's texts: joins the To entries and the attachment names with the language's
    // list format; Mirrored puts each further item first (attachment names in a right-to-left
    // interface).
    static QString JoinList(const QStringList &Items, bool Mirrored = false);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const plendor::mail::TMails *FMails = nullptr;
    QIcon FAttachMark;
};
