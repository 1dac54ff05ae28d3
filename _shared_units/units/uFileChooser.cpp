/*
 * Sends every open, save and folder request through one process-wide handler kept in a
 * function-local static, so the widgets layer or a test decides what was picked. ChooseFolder
 * narrows a request and reuses ChooseFilesToOpen, while ChooseFileToSave calls the handler itself.
 * Both fill an empty caption with ProductCaption before the handler sees the request, and with no
 * handler installed every chooser returns empty, as for a cancel. ParseFileFilters and
 * FileFilterText convert between the "Name|patterns" language text and Qt's filter line.
 */
#include "_shared_units/units/uFileChooser.h"

#include "_shared_units/units/uMessages.h"

#include <QFileInfo>

namespace {
TFileChooserHandler &handlerSlot()
{
    static TFileChooserHandler handler;
    return handler;
}
}  // namespace

TFileChooserHandler SetFileChooserHandler(TFileChooserHandler handler)
{
    // Moving the old handler out before assigning lets a caller, such as a test, put it back when
    // done.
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
    // A handler that returns several files for a single-choice request is cut to its first file.
    if (!r.Multiple && files.size() > 1)
        files = files.mid(0, 1);
    return files;
}

QString ChooseFolder(const TFileChooseRequest &request)
{
    TFileChooseRequest r = request;
    // ChooseFilesToOpen then adds the caption and keeps at most one entry.
    r.FolderOnly = true;
    r.Save = false;
    r.Multiple = false;
    const QStringList folders = ChooseFilesToOpen(r);
    return folders.isEmpty() ? QString() : folders.front();
}

QString ChooseFileToSave(const TFileChooseRequest &request)
{
    const TFileChooserHandler &h = handlerSlot();
    if (!h)
        return {};
    TFileChooseRequest r = request;
    r.Save = true;
    r.Multiple = false;
    if (r.Caption.isEmpty())
        r.Caption = ProductCaption();
    const QStringList files = h(r);
    // An empty first path counts as a cancel too.
    if (files.isEmpty() || files.front().isEmpty())
        return {};
    QString name = files.front();
    // Example: "report" with DefaultSuffix "dai" becomes "report.dai", while "report.txt" stays as
    // it is because its suffix is "txt".
    if (!r.DefaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += u'.' + r.DefaultSuffix;
    return name;
}

std::vector<TFileFilter> ParseFileFilters(const QString &text)
{
    std::vector<TFileFilter> filters;
    const QStringList parts = text.split(u'|');
    // Steps over caption and pattern pairs; "Images|*.img|All" splits into 3 parts and yields one
    // filter, because the unpaired "All" fails i + 1 < size.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        TFileFilter f;
        for (const QString &pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (!p.isEmpty())
                f.Patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        // A pair whose patterns are all blank is skipped.
        if (f.Patterns.isEmpty())
            continue;
        f.Name = parts[i].trimmed();
        // Example: "Images (*.img;*.dsk)|*.img;*.dsk" builds shown "(*.img;*.dsk)" from the raw
        // pattern text, so the name is chopped to "Images".
        const QString shown = QStringLiteral("(") + parts[i + 1].trimmed() + u')';
        if (f.Name.endsWith(shown))
            f.Name = f.Name.chopped(shown.size()).trimmed();
        filters.push_back(f);
    }
    return filters;
}

QString FileFilterText(const TFileFilter &filter)
{
    // Example: {"Disk images", {"*.dsk", "*.vmdk"}} gives "Disk images (*.dsk *.vmdk)".
    return filter.Name + QStringLiteral(" (") + filter.Patterns.join(u' ') + u')';
}
