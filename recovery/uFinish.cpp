#include "recovery/uFinish.h"

#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"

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

bool TfrmFinish::IsSuccess(const TSaveSummary &s)
{
    return s.Refused.isEmpty() && s.Failures.empty() && s.TooLarge.isEmpty() && !s.NoSpace && !s.Cancelled
           && s.Cleared == 0;
}

TfrmFinish::TfrmFinish(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFinish"));
    auto *l = new QVBoxLayout(this);
    lblSummary = new QLabel(this);
    lblSummary->setWordWrap(true);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lvFailures = new QListWidget(this);
    lblMain = new QLabel(this);
    lblMain->setWordWrap(true);
    auto *share = new QHBoxLayout;
    const char *names[] = {"Facebook", "Twitter"};
    for (int tag = 0; tag < 2; ++tag) {
        auto *b = new QPushButton(QString::fromLatin1(names[tag]), this);
        connect(b, &QPushButton::clicked, this, [tag] {
            const int pick = 5 + int(QRandomGenerator::global()->bounded(3));
            QDesktopServices::openUrl(ShareAddress(tag, FormatText(s_Community[pick], {QStringLiteral("Plendor")})));
        });
        share->addWidget(b);
    }
    share->addStretch(1);
    cbAutoClose = new QCheckBox(this);
    connect(cbAutoClose, &QCheckBox::clicked, this, [this](bool on) { Master_AutoClose = on; });
    l->addWidget(lblSummary);
    l->addWidget(lvFailures, 1);
    l->addWidget(lblMain);
    l->addLayout(share);
    l->addWidget(cbAutoClose);
}

void TfrmFinish::PrepareInfo(const TSaveSummary &s)
{
    lblMain->setText(s_Community[4]);
    cbAutoClose->setText(MasterFinish[2]);
    cbAutoClose->setChecked(Master_AutoClose);
    QStringList lines;
    if (!s.Refused.isEmpty()) {
        lines << FormatText(MasterFinish[4], {s.Refused});
    } else {
        lines << FormatText(MasterFinish[5], {FormatNumber(s.Written), FormatSize(false, s.BytesWritten),
                                              FormatNumber(s.Skipped), FormatNumber(qint64(s.Failures.size()))});
        if (s.NoSpace)
            lines << MasterFinish[6];
        if (s.Cancelled)
            lines << MasterFinish[7];
        if (s.Cleared > 0)
            lines << FormatText(MasterFinish[8], {FormatNumber(s.Cleared)});
        if (!s.TooLarge.isEmpty())
            lines << FormatText(MasterFinish[9], {FormatNumber(qint64(s.TooLarge.size()))});
    }
    lblSummary->setText(lines.join(QLatin1Char('\n')));
    lvFailures->clear();
    for (const TSaveFailure &f : s.Failures)
        lvFailures->addItem(FormatText(MasterFinish[15], {f.Name, f.Reason}));
    for (const QString &f : s.TooLarge)
        lvFailures->addItem(FormatText(MasterFinish[10], {f}));
    lvFailures->setVisible(lvFailures->count() > 0);
}
