// The file list's pop-up menus. Every item is one of the main window's actions, so a menu
// never keeps a caption, a check mark or an enabled state of its own.
#include "ui/uFileList.h"

#include "core/uLanguage.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

// A layout line: an action's name, "-" for a separator, ">Name" opens a sub-menu and "<"
// closes it. The sub-menus' captions come from the language (RenameMenus).
using TMenuLayout = std::initializer_list<const char *>;

const TMenuLayout kSortBy = {">miSort",           "actSortByName",      "actSortByType",
                             "actSortBySize",     "actSortByFreeSize",  "actSortByFileSystem",
                             "actSortByPrognosis", "actSortByModified", "actSortByCreated",
                             "-",                 "actSortAscending",   "actSortDescending",
                             "<"};

void Fill(QMenu *menu, const std::function<QAction *(const QString &)> &action,
          std::initializer_list<TMenuLayout> parts)
{
    // Sub-menus of an earlier build go with their items.
    qDeleteAll(menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
    menu->clear();
    QMenu *at = menu;
    for (const TMenuLayout &part : parts)
        for (const char *line : part) {
            const QString name = QString::fromLatin1(line);
            if (name == QLatin1String("-")) {
                at->addSeparator();
            } else if (name.startsWith(QLatin1Char('>'))) {
                at = at->addMenu(QString());
                at->setObjectName(name.mid(1));
            } else if (name == QLatin1String("<")) {
                at = menu;
            } else if (QAction *a = action ? action(name) : nullptr) {
                at->addAction(a);
            }
        }
    if (QAction *open = action ? action(QStringLiteral("actOpen")) : nullptr)
        menu->setDefaultAction(open);
}

// Alt+Enter runs Properties in the list (the window binds it to the full-screen preview
// elsewhere): while a pop-up menu of the list shows, the key stands beside Properties and
// not beside the full-screen preview.
void ShowListKeys(const std::function<QAction *(const QString &)> &action, bool Show)
{
    QAction *preview = action ? action(QStringLiteral("actPreviewFullScreen")) : nullptr;
    QAction *properties = action ? action(QStringLiteral("actProperties")) : nullptr;
    if (preview)
        preview->setShortcutVisibleInContextMenu(!Show);
    if (!properties)
        return;
    // A tab in a menu item's text puts what follows it in the shortcut column.
    const QString caption = properties->text().section(QLatin1Char('\t'), 0, 0);
    properties->setText(Show ? caption + QLatin1Char('\t')
                                   + QKeySequence(Qt::ALT | Qt::Key_Return).toString(QKeySequence::NativeText)
                             : caption);
}

}  // namespace

void TfrFileList::BuildPopupMenus()
{
    if (!pmFiles) {
        pmFiles = new QMenu(this);
        pmFiles->setObjectName(QStringLiteral("pmFiles"));
        pmDiscs = new QMenu(this);
        pmDiscs->setObjectName(QStringLiteral("pmDiscs"));
        for (QMenu *m : {pmFiles, pmDiscs}) {
            connect(m, &QMenu::aboutToShow, this, [this] { ShowListKeys(Host.GetAction, true); });
            connect(m, &QMenu::aboutToHide, this, [this] { ShowListKeys(Host.GetAction, false); });
        }
    }
    Fill(pmFiles, Host.GetAction,
         {{"actOpen", "actReopen", "actStopAnalyse", "-", "actRecovery", "actAddToRecoveryList", "-", ">miView",
           "actViewThumbnails", "actViewLargeIcons", "actViewIcons", "actViewList", "actViewDetails", "actViewTile",
           "<"},
          kSortBy,
          {"actRefresh", "-", ">miFilter", "actShowExisting", "actShowDeleted", "<", "actFindFile", "-", "actHexViewer",
           "-", "actPreviewFullScreen", "actFoundFileLocation", "actProperties"}});
    Fill(pmDiscs, Host.GetAction,
         {{"actOpen", "actReopen", "actStopAnalyse", "-", "actFindPartitions", "actCreateVirtualPartition",
           "actCloseVirtualPartition", "-", "actCreateImage", "actMountImage", "actUnmountImage", "-", ">miView",
           "actViewLargeIcons", "actViewIcons", "actViewList", "actViewDetails", "actViewTile", "<"},
          kSortBy,
          {"actRefresh", "-", "actHexViewer", "-", "actProperties"}});
    RenameMenus();
}

void TfrFileList::RenameMenus()
{
    // The view and sort sub-menus of both pop-up menus and the filter sub-menu: Main[2],
    // Menu[37] and Menu[48], or their English design captions before a language is loaded.
    const struct {
        const char *Name;
        QString Caption;
    } menus[] = {
        {"miView", Main[2].isEmpty() ? QStringLiteral("View") : Main[2]},
        {"miSort", Menu[37].isEmpty() ? QStringLiteral("Sort by") : Menu[37]},
        {"miFilter", Menu[48].isEmpty() ? QStringLiteral("Filter") : Menu[48]},
    };
    for (QMenu *popup : {pmFiles, pmDiscs})
        for (const auto &m : menus)
            if (QMenu *sub = popup->findChild<QMenu *>(QString::fromLatin1(m.Name), Qt::FindDirectChildrenOnly))
                sub->setTitle(m.Caption);
}

QMenu *TfrFileList::PopupMenu() const
{
    return CurrentViewCategory == vcDrives ? pmDiscs : pmFiles;
}
