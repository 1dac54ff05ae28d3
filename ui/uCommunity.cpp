/*
 * Shows a modal banner dialog with one picture button per social network from a static table; a
 * click opens that network's page through OpenURL. TCommunityButton is a QLabel that switches
 * between its normal and hover pictures, shows the network's name as text when a picture is
 * missing, and emits Clicked only for a left press and release inside it. The dialog checks the
 * address with IsCommunityAddress both before opening it and at each showing, hiding the buttons
 * whose address fails. The dialog's texts come from the language tables through ChangeLanguage,
 * which a hook runs again on each language change.
 */
#include "ui/uCommunity.h"

#include "_shared_units/units/widgets/uDesktop.h"
#include "core/uLanguage.h"
#include "ui/uDialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// Cleared by the destructor when it still points at that dialog.
TfCommunity *fCommunity = nullptr;

namespace {

constexpr int DesignWidth = 420;
constexpr int DesignPictureHeight = 120;
constexpr int ButtonWidth = 63;
constexpr int ButtonHeight = 69;

}  // namespace

// Built once, on the first call, and returned by reference, so every caller shares the same rows.
const std::vector<TCommunityNetwork> &CommunityNetworks()
{
    // Google+ closed in 2019: its row stays for its picture, without a page.
    static const std::vector<TCommunityNetwork> networks = {
        {QStringLiteral("Facebook"), QStringLiteral("facebook"), QStringLiteral("https://www.facebook.com/korvath")},
        {QStringLiteral("Twitter"), QStringLiteral("twitter"), QStringLiteral("https://twitter.com/korvath")},
        {QStringLiteral("Google+"), QStringLiteral("googleplus"), QString()},
        {QStringLiteral("Linkedin"), QStringLiteral("linkedin"),
         QStringLiteral("https://www.linkedin.com/company/korvath")},
        {QStringLiteral("VK"), QStringLiteral("vk"), QStringLiteral("https://vk.com/korvath")},
    };
    return networks;
}

bool IsCommunityAddress(const QString &Address)
{
    const QUrl url(Address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
           && !url.host().isEmpty();
}

// ---- buttons -------------------------------------------------------------------------------

TCommunityButton::TCommunityButton(const TCommunityNetwork &Network, QWidget *Parent)
    : QLabel(Parent), FNetwork(Network)
{
    setObjectName(QStringLiteral("img") + Network.Picture);
    setFixedSize(ButtonWidth, ButtonHeight);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setToolTip(Network.Name);
    // The pictures carry no writing direction: a right-to-left interface shows them as
    // they are.
    const QString base = QStringLiteral("community-") + Network.Picture;
    FNormal = QPixmap::fromImage(DialogPicture(base + QStringLiteral("-normal"), false));
    FHover = QPixmap::fromImage(DialogPicture(base + QStringLiteral("-hover"), false));
    // A missing hover picture falls back to the normal one, so hovering does not switch to the
    // text.
    if (FHover.isNull())
        FHover = FNormal;
    ShowPicture(false);
}

void TCommunityButton::ShowPicture(bool Hot)
{
    FHot = Hot;
    const QPixmap &picture = Hot ? FHover : FNormal;
    // With no picture, the label shows the network's name instead.
    if (picture.isNull())
        setText(FNetwork.Name);
    else
        setPixmap(picture);
}

void TCommunityButton::enterEvent(QEnterEvent *Event)
{
    ShowPicture(true);
    QLabel::enterEvent(Event);
}

void TCommunityButton::leaveEvent(QEvent *Event)
{
    ShowPicture(false);
    // Leaving clears the press, so pressing, dragging out and coming back before the release makes
    // no click.
    FPressed = false;
    QLabel::leaveEvent(Event);
}

void TCommunityButton::mousePressEvent(QMouseEvent *Event)
{
    FPressed = Event->button() == Qt::LeftButton;
    // The press is accepted, so it does not reach the parent widgets.
    Event->accept();
}

void TCommunityButton::mouseReleaseEvent(QMouseEvent *Event)
{
    // A click needs a left-button press on this label followed by a left-button release inside its
    // rectangle; releasing outside it does nothing.
    const bool click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    Event->accept();
    if (click)
        emit Clicked();
}

// ---- dialog --------------------------------------------------------------------------------

TfCommunity::TfCommunity(QWidget *Parent, const std::vector<TCommunityNetwork> &Networks) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fCommunity"));
    SetDialogFrame(this);
    setModal(true);
    SetWhiteBackground(this);

    imgMain = new QLabel(this);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    const int width = ShowDialogPicture(imgMain, QStringLiteral("community"), QSize(DesignWidth, DesignPictureHeight));

    pnInformation = new QWidget(this);
    pnInformation->setObjectName(QStringLiteral("pnInformation"));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (const TCommunityNetwork &n : Networks) {
        auto *button = new TCommunityButton(n, pnInformation);
        // The address is copied into the handler and checked again on each click, so an address
        // that fails the check never reaches OpenURL.
        const QString address = n.Address;
        connect(button, &TCommunityButton::Clicked, this, [address] {
            if (IsCommunityAddress(address))
                OpenURL(address);
        });
        Buttons.push_back(button);
        row->addWidget(button);
    }
    row->addStretch(1);
    lblInfo = new QLabel(
        QStringLiteral("Thousands of satisfied people are using our software. Join our community!"), pnInformation);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setWordWrap(true);
    auto *info = new QVBoxLayout(pnInformation);
    info->setContentsMargins(16, 14, 16, 4);
    info->setSpacing(10);
    info->addLayout(row);
    info->addWidget(lblInfo);

    btnOk = LayOutBannerDialog(this, imgMain, pnInformation, width);
    // Called once here so the texts are in place before the first showing; the hook covers later
    // changes.
    ChangeLanguage();
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfCommunity::~TfCommunity()
{
    RemoveChangeLanguageHook(FLanguageHook);
    if (fCommunity == this)
        fCommunity = nullptr;
}

void TfCommunity::showEvent(QShowEvent *Event)
{
    // Visibility is worked out again at each showing, and the height is then refitted, because the
    // hidden buttons and the wrapped text change how much space is needed.
    for (TCommunityButton *b : Buttons)
        b->setVisible(IsCommunityAddress(b->Network().Address));
    FitHeightToWidth(this);
    QDialog::showEvent(Event);
}

void TfCommunity::ChangeLanguage()
{
    // Empty translations keep the defaults: the title falls back to the built-in caption with its
    // "%s" filled in by FormatText, and OK and the information text keep their current wording.
    const QString caption = s_Community[2].isEmpty() ? QStringLiteral("Join the %s community") : s_Community[2];
    setWindowTitle(FormatText(caption, {QStringLiteral("Korvath")}));
    if (!e_Controls[0].isEmpty())
        btnOk->setText(e_Controls[0]);
    if (!s_Community[3].isEmpty())
        lblInfo->setText(s_Community[3]);
    FitHeightToWidth(this);
}
