#include "preview/frames/uPreviewSpreadsheet.h"

#include "core/uLanguage.h"
#include "preview/decode/protocol/OfficeKeys.h"
#include "preview/details/uDetailsBuilder.h"
#include "preview/frames/uSheetModel.h"
#include "preview/source/ByteArraySource.h"
#include "preview/uDecodeWait.h"
#include "preview/uDecoders.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace plendor::decode;

namespace {

enum class TBookOutcome { Sheets, Password, Failed };

struct TBookRead {
    TBookOutcome Outcome = TBookOutcome::Failed;
    std::shared_ptr<TSheetSession> Session;
    int ActiveSheet = 1;
    std::vector<TSheetInfo> Sheets;
};

// Opens the workbook in a session of the helper and reads its sheet list; the session stays
// open for the requests that follow.
TBookRead OpenBook(TDecodeHelper &Helper, const TPreviewInput &Input, const plendor::CancelToken &Token, double Budget)
{
    TBookRead out;
    const quint32 key = KeyNumber(WorkbookKeys, Input.Key);
    if (key == 0 || Input.Data.isEmpty())
        return out;
    const quint64 session =
        Helper.Open(quint32(DecodeKind::Spreadsheet), std::make_shared<plendor::ByteArraySource>(Input.Data), 0);
    out.Session = std::make_shared<TSheetSession>(&Helper, session);
    TDecodeRequest request;
    request.Op = DecodeOp::Sheets;
    request.Arg = key;
    request.BudgetSeconds = Budget;
    const TDecodeResult r = WaitForDecode(Helper, session, request, Token);
    if (!r.ok()) {
        if (r.Status == TDecodeStatus::Failed && r.Code == PasswordProtectedCode)
            out.Outcome = TBookOutcome::Password;
        return out;
    }
    if (r.Rows.empty() || r.Rows.front().Caption != "active")
        return out;
    out.ActiveSheet = QString::fromStdString(r.Rows.front().Value).toInt();
    for (std::size_t i = 1; i < r.Rows.size(); ++i) {
        TSheetInfo s;
        s.Name = QString::fromStdString(r.Rows[i].Caption);
        const QStringList size = QString::fromStdString(r.Rows[i].Value).split(QLatin1Char('\t'));
        if (size.size() != 2)
            return out;
        s.RowCount = std::clamp(size[0].toInt(), 0, 1048576);
        s.ColCount = std::clamp(size[1].toInt(), 0, 16384);
        out.Sheets.push_back(s);
    }
    out.Outcome = TBookOutcome::Sheets;
    return out;
}

QString SpreadsheetAppName(const QString &Key)
{
    static const QStringList current = {QStringLiteral("xla"),  QStringLiteral("xlam"), QStringLiteral("xlsm"),
                                        QStringLiteral("xlsx"), QStringLiteral("xltm"), QStringLiteral("xltx")};
    if (current.contains(Key))
        return QStringLiteral("Microsoft Excel");
    if (Key == QLatin1String("xls") || Key == QLatin1String("xlt"))
        return QStringLiteral("Microsoft Excel 97-2003");
    return {};
}

}  // namespace

struct TfrPreviewSpreadsheet::TState {
    std::shared_ptr<TSheetSession> Session;
    std::vector<TSheetInfo> Sheets;
    TSheetModel *Model = nullptr;
};

struct TSpreadsheetPrepared {
    TBookRead Book;
};

TfrPreviewSpreadsheet::TfrPreviewSpreadsheet(QWidget *parent) : QWidget(parent), d(std::make_unique<TState>())
{
    setObjectName(QStringLiteral("frPreviewSpreadsheet"));
    pnDocument = new QWidget(this);
    pnDocument->setObjectName(QStringLiteral("pnDocument"));
    auto *column = new QVBoxLayout(pnDocument);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    hvMain = new QTableView(pnDocument);
    hvMain->setObjectName(QStringLiteral("hvMain"));
    hvMain->setFrameShape(QFrame::NoFrame);
    hvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hvMain->setWordWrap(false);
    hvMain->verticalHeader()->setDefaultSectionSize(hvMain->fontMetrics().height() + 4);
    hvMain->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    hvMain->horizontalHeader()->setDefaultSectionSize(90);
    hvMain->hide();
    tsMain = new QTabBar(pnDocument);
    tsMain->setObjectName(QStringLiteral("tsMain"));
    tsMain->setShape(QTabBar::RoundedSouth);
    tsMain->setExpanding(false);
    tsMain->setDrawBase(false);
    tsMain->hide();
    column->addWidget(hvMain, 1);
    column->addWidget(tsMain);
    QObject::connect(tsMain, &QTabBar::currentChanged, this, [this](int i) { tsMainClick(i); });

    pnPassword = new QWidget(this);
    pnPassword->setObjectName(QStringLiteral("pnPassword"));
    pnPassword->setFixedSize(244, 77);
    auto *row = new QHBoxLayout(pnPassword);
    imgPassword = new QLabel(pnPassword);
    imgPassword->setObjectName(QStringLiteral("imgPassword"));
    imgPassword->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    imgPassword->setFixedSize(48, 48);
    lblPassword = new QLabel(QStringLiteral("The document is password protected"), pnPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setWordWrap(true);
    row->addWidget(imgPassword);
    row->addWidget(lblPassword, 1);
    pnPassword->hide();
}

TfrPreviewSpreadsheet::~TfrPreviewSpreadsheet() = default;

int TfrPreviewSpreadsheet::FirstTab(int ActiveSheet, int TabCount)
{
    return ActiveSheet >= 1 && ActiveSheet <= TabCount ? ActiveSheet - 1 : 0;
}

void TfrPreviewSpreadsheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    pnDocument->setGeometry(rect());
    pnPassword->move((width() - pnPassword->width()) / 2, (height() - pnPassword->height()) / 3);
}

TPreviewRecipe TfrPreviewSpreadsheet::PreviewRecipe(TPreviewTable, const QString &)
{
    TPreviewRecipe r;
    r.Preload = 0;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Pane);
    r.Prepare = [helper](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TPrepared {
        TBookRead book = OpenBook(*helper, Input, Token, PreviewBudgetSeconds);
        if (book.Outcome == TBookOutcome::Failed || (book.Outcome == TBookOutcome::Sheets && book.Sheets.empty()))
            return nullptr;
        auto p = std::make_shared<TSpreadsheetPrepared>();
        p->Book = std::move(book);
        return p;
    };
    return r;
}

TThumbnailRecipe TfrPreviewSpreadsheet::ThumbnailRecipe(TPreviewTable, const QString &)
{
    TThumbnailRecipe r;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    const bool rightToLeft = blnRightToLeft;
    r.Make = [helper, rightToLeft](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        TThumbnailContent c;
        const TBookRead book = OpenBook(*helper, Input, Token, ThumbnailBudgetSeconds);
        if (book.Outcome == TBookOutcome::Password) {
            c.Ok = true;
            c.IsPasswordProtected = true;
            return c;
        }
        if (book.Outcome != TBookOutcome::Sheets || book.Sheets.empty())
            return c;
        TDecodeRequest request;
        request.Op = DecodeOp::Thumbnail;
        request.Width = 128;
        request.Height = 128;
        request.Arg = rightToLeft ? 1 : 0;
        request.BudgetSeconds = ThumbnailBudgetSeconds;
        const TDecodeResult picture = WaitForDecode(*helper, book.Session->Session(), request, Token);
        if (picture.ok() && !picture.Image.isNull()) {
            c.Image = picture.Image;
            c.Ok = true;
        }
        return c;
    };
    return r;
}

TDetailsRecipe TfrPreviewSpreadsheet::DetailsRecipe(TPreviewTable, const QString &)
{
    TDetailsRecipe r;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    r.Make = [helper](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        const TBookRead book = OpenBook(*helper, Input, Token, ThumbnailBudgetSeconds);
        if (book.Outcome != TBookOutcome::Sheets || book.Sheets.empty())
            return TDetails{};
        const TSheetInfo &active =
            book.Sheets[std::size_t(FirstTab(book.ActiveSheet, int(book.Sheets.size())))];
        return PreviewDetails.GetSpreadsheetDetails(SpreadsheetAppName(Input.Key), int(book.Sheets.size()),
                                                    active.Name, active.RowCount, active.ColCount);
    };
    return r;
}

void TfrPreviewSpreadsheet::ShowPassword(bool Value)
{
    pnPassword->setVisible(Value);
    pnDocument->setVisible(!Value);
}

bool TfrPreviewSpreadsheet::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    auto p = std::static_pointer_cast<TSpreadsheetPrepared>(Prepared);
    if (!p)
        return false;
    ClearPreview();
    if (p->Book.Outcome == TBookOutcome::Password) {
        lblPassword->setText(s_PreviewMain[34]);
        ShowPassword(true);
        return true;
    }
    ShowPassword(false);
    d->Session = p->Book.Session;
    d->Sheets = p->Book.Sheets;
    const QSignalBlocker quiet(tsMain);
    while (tsMain->count())
        tsMain->removeTab(0);
    for (const TSheetInfo &s : d->Sheets)
        tsMain->addTab(blnRightToLeft ? QStringLiteral("      ") : s.Name);
    hvMain->setHorizontalScrollBarPolicy(blnRightToLeft ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const int tab = FirstTab(p->Book.ActiveSheet, tsMain->count());
    tsMain->setCurrentIndex(tab);
    tsMainClick(tab);
    tsMain->show();
    return true;
}

void TfrPreviewSpreadsheet::tsMainClick(int Index)
{
    if (Index < 0 || std::size_t(Index) >= d->Sheets.size())
        return;
    auto *model = new TSheetModel(d->Session, Index, d->Sheets[std::size_t(Index)], hvMain);
    QAbstractItemModel *old = hvMain->model();
    hvMain->setModel(model);
    if (old && old->parent() == hvMain)
        old->deleteLater();
    d->Model = model;
    hvMain->scrollToTop();
    hvMain->show();
}

void TfrPreviewSpreadsheet::ClearPreview()
{
    QAbstractItemModel *old = hvMain->model();
    hvMain->setModel(nullptr);
    if (old && old->parent() == hvMain)
        old->deleteLater();
    d->Model = nullptr;
    d->Session.reset();
    d->Sheets.clear();
    {
        const QSignalBlocker quiet(tsMain);
        while (tsMain->count())
            tsMain->removeTab(0);
    }
    tsMain->hide();
    hvMain->hide();
}

QWidget *TfrPreviewSpreadsheet::FocusTarget()
{
    return hvMain;
}
