/*
 * Builds and runs the about dialog. The dialog shows a picture on top and, below it, a panel with
 * the product caption in a larger bold font and two link labels. A shared banner-dialog helper
 * lays these out and supplies the OK button. All texts come from ChangeLanguage, which runs once
 * at construction and again at every show, so a change of language is seen the next time the
 * dialog opens. Clicking a link label opens the site link or the support page URL.
 */
#include "ui/uAbout.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uWebAddresses.h"
#include "_shared_units/units/widgets/uDesktop.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "ui/uDialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The destructor clears this global only while it still points at the instance being destroyed.
TfAbout *fAbout = nullptr;

namespace {

// The picture's place when the program holds no picture.
constexpr int DesignWidth = 420;
// These two sizes are passed to ShowDialogPicture as the design size, and the width it returns
// sets the dialog's width.
constexpr int DesignPictureHeight = 140;

// Creates a named link label coloured with the system HotLight colour through the WindowText
// palette role, which is the role a label draws its text in.
TLinkLabel *Link(const char *Name, QWidget *Parent)
{
    auto *label = new TLinkLabel(Parent);
    label->setObjectName(QString::fromLatin1(Name));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ToQColor(SystemColor(TSystemColor::HotLight)));
    label->setPalette(p);
    return label;
}

}  // namespace

TfAbout::TfAbout(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fAbout"));
    SetDialogFrame(this);
    setModal(true);
    SetWhiteBackground(this);

    imgMain = new QLabel(this);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    // The width returned here is kept for LayOutBannerDialog, so the layout follows the picture
    // actually shown.
    const int width = ShowDialogPicture(imgMain, QStringLiteral("about"), QSize(DesignWidth, DesignPictureHeight));

    pnInformation = new QWidget(this);
    pnInformation->setObjectName(QStringLiteral("pnInformation"));
    lblProduct = new QLabel(ProductCaption(), pnInformation);
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    // Plain text, so the caption is never parsed as rich text.
    lblProduct->setTextFormat(Qt::PlainText);
    QFont bold = lblProduct->font();
    bold.setBold(true);
    // The caption is 1.3 times the label's default point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    lblProduct->setFont(bold);
    lblWeb = Link("lblWeb", pnInformation);
    lblSupport = Link("lblSupport", pnInformation);
    connect(lblWeb, &TLinkLabel::Clicked, this, [] { OpenURL(GetSiteLink()); });
    connect(lblSupport, &TLinkLabel::Clicked, this, [] { OpenURL(GetSupportPageURL()); });
    auto *info = new QVBoxLayout(pnInformation);
    info->setContentsMargins(20, 14, 20, 4);
    info->setSpacing(6);
    info->addWidget(lblProduct);
    info->addSpacing(4);
    info->addWidget(lblWeb, 0, Qt::AlignLeading);
    info->addWidget(lblSupport, 0, Qt::AlignLeading);

    // btnOk is only assigned here, and ChangeLanguage dereferences it, so ChangeLanguage must not
    // run before this line.
    btnOk = LayOutBannerDialog(this, imgMain, pnInformation, width);
    ChangeLanguage();
}

TfAbout::~TfAbout()
{
    if (fAbout == this)
        fAbout = nullptr;
}

void TfAbout::showEvent(QShowEvent *Event)
{
    ChangeLanguage();
    QDialog::showEvent(Event);
}

void TfAbout::ChangeLanguage()
{
    // An empty translation falls back to the built-in format, and FormatText puts the name into
    // its %s.
    setWindowTitle(FormatText(s_About[0].isEmpty() ? QStringLiteral("About %s") : s_About[0],
                                      {QStringLiteral("Plendor")}));
    // An empty translation keeps the button's current text rather than blanking it.
    if (!e_Controls[0].isEmpty())
        btnOk->setText(e_Controls[0]);
    lblWeb->setText(GetSiteDomain());
    lblSupport->setText(GetSupportMail());
    // The height follows the texts; the width stays the picture's.
    FitHeightToWidth(this);
}
