#pragma once
// TfAbout: the about box. The product and its version under a picture, the maker's web
// site and support mailbox for the interface language; a click on either opens the site or
// the support page in the desktop's browser.
#include <QDialog>

class QLabel;
class QPushButton;
class TLinkLabel;

class TfAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfAbout(QWidget *Parent = nullptr);
    ~TfAbout() override;

    // Run at every show: the texts and addresses follow the language of the moment.
    void ChangeLanguage();

    QLabel *imgMain = nullptr;
    QWidget *pnInformation = nullptr;
    QLabel *lblProduct = nullptr;
    TLinkLabel *lblWeb = nullptr, *lblSupport = nullptr;
    QPushButton *btnOk = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
};

// Created with the main window.
extern TfAbout *fAbout;
