#pragma once
// A read-only rich-text view for content that came off a disk: it follows no link (a click
// neither navigates nor opens a program) and loads no resource, so a document cannot make the
// program read a local file or reach the network. A frame that does hold the resources of its
// document (the pictures of a mail message) answers them through a resolver.
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

#include <functional>

using TResourceResolver = std::function<QVariant(int type, const QUrl &)>;

class TNoLinkBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TNoLinkBrowser(QWidget *parent = nullptr);

    // Answers loadResource; without one every resource is empty.
    void SetResourceResolver(TResourceResolver resolver);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    TResourceResolver FResolver;
};
