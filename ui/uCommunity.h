#pragma once
// TfCommunity: links to the maker's pages on social networks, one picture button per
// network. Names, pictures and addresses come from one table; a network without a web
// address gets no button. A click opens the page in the desktop's browser.
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <vector>

class QPushButton;

struct TCommunityNetwork {
    QString Name;     // the button's hint
    QString Picture;  // its pictures "community-<Picture>-normal" and "community-<Picture>-hover"
    QString Address;  // the maker's page there; empty: the network has none and no button shows
};

// The maker's pages, in the order of their buttons.
const std::vector<TCommunityNetwork> &CommunityNetworks();

// True for an address the buttons may open: an absolute http or https address with a host.
bool IsCommunityAddress(const QString &Address);

// A picture button of one network: its normal picture, the hover picture while the mouse is
// over it, a hand cursor and the network's name as hint.
class TCommunityButton : public QLabel
{
    Q_OBJECT
public:
    TCommunityButton(const TCommunityNetwork &Network, QWidget *Parent);
    const TCommunityNetwork &Network() const { return FNetwork; }
    bool IsHot() const { return FHot; }

signals:
    void Clicked();

protected:
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    void ShowPicture(bool Hot);
    TCommunityNetwork FNetwork;
    QPixmap FNormal, FHover;
    bool FHot = false;
    bool FPressed = false;
};

class TfCommunity : public QDialog
{
    Q_OBJECT
public:
    explicit TfCommunity(QWidget *Parent = nullptr,
                         const std::vector<TCommunityNetwork> &Networks = CommunityNetworks());
    ~TfCommunity() override;

    void ChangeLanguage();

    QLabel *imgMain = nullptr;
    QWidget *pnInformation = nullptr;
    std::vector<TCommunityButton *> Buttons;  // one per row of the table, in its order
    QLabel *lblInfo = nullptr;
    QPushButton *btnOk = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    int FLanguageHook = -1;
};

// Created with the main window.
extern TfCommunity *fCommunity;
