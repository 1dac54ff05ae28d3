#pragma once
// Stand-ins for the text decoding, RTF reading and details building of preview/text and
// preview/details until those land; same names and shapes, so only the includes change.
#include "engine/e_uDetails.h"

#include <QByteArrayView>
#include <QString>
#include <QTextBrowser>
#include <QTextDocument>
#include <functional>
#include <memory>

QString DecodeTextBytes(QByteArrayView bytes);
QString TextThumbnailText(QByteArrayView first4KiB);
std::unique_ptr<QTextDocument> ReadRtfDocument(QByteArrayView bytes);
TDetails GetTextDetails(const QString &FileName, const QString &Text);

class TNoLinkBrowser : public QTextBrowser {
public:
    using TResourceResolver = std::function<QVariant(int type, const QUrl &)>;
    explicit TNoLinkBrowser(QWidget *parent = nullptr) : QTextBrowser(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }
    void SetResourceResolver(TResourceResolver r) { FResolver = std::move(r); }
    QVariant loadResource(int type, const QUrl &name) override
    {
        return FResolver ? FResolver(type, name) : QVariant();
    }

private:
    TResourceResolver FResolver;
};
