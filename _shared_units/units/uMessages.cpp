/*
 * Keeps one process-wide handler in a function-local static, built on first use; AskUser supplies
 * the product caption when the request has none and answers with the request's default while no
 * handler is installed.
 */
#include "_shared_units/units/uMessages.h"

namespace {
TMsgHandler &handlerSlot()
{
    static TMsgHandler handler;
    return handler;
}
}  // namespace

QString ProductCaption()
{
    return QStringLiteral("Plendor 4.1");
}

TMsgHandler SetMessageHandler(TMsgHandler handler)
{
    TMsgHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

TMsgButton AskUser(const TMsgRequest &request)
{
    // A copy, so the caller's request keeps its empty caption.
    TMsgRequest r = request;
    if (r.Caption.isEmpty())
        r.Caption = ProductCaption();
    const TMsgHandler &h = handlerSlot();
    if (!h)
        return r.Default;
    return h(r);
}

void ShowInfo(const QString &text, const QString &caption)
{
    AskUser({text, caption, TMsgIcon::Information, mbOK, mbOK});
}

void ShowError(const QString &text, const QString &caption)
{
    AskUser({text, caption, TMsgIcon::Error, mbOK, mbOK});
}

bool AskOkCancel(const QString &text, const QString &caption, bool defaultAnswer)
{
    return AskUser({text, caption, TMsgIcon::Question, mbOK | mbCancel, defaultAnswer ? mbOK : mbCancel}) == mbOK;
}
