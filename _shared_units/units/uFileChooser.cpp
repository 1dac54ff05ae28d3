#include "_shared_units/units/uFileChooser.h"

#include "_shared_units/units/uMessages.h"

namespace {
TFileChooserHandler &handlerSlot()
{
    static TFileChooserHandler handler;
    return handler;
}
}  // namespace

TFileChooserHandler SetFileChooserHandler(TFileChooserHandler handler)
{
    TFileChooserHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

QStringList ChooseFilesToOpen(const TFileChooseRequest &request)
{
    const TFileChooserHandler &h = handlerSlot();
    if (!h)
        return {};
    TFileChooseRequest r = request;
    if (r.Caption.isEmpty())
        r.Caption = ProductCaption();
    QStringList files = h(r);
    if (!r.Multiple && files.size() > 1)
        files = files.mid(0, 1);
    return files;
}

QString FileFilterText(const TFileFilter &filter)
{
    return filter.Name + QStringLiteral(" (") + filter.Patterns.join(u' ') + u')';
}
