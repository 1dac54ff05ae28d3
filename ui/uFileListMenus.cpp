// The file list's pop-up menus. Every item is one of the main window's actions, so a menu
// never keeps a caption, a check mark or an enabled state of its own.
#include "ui/uFileList.h"

#include <QAction>
#include <QMenu>

namespace {

// A layout line: an action's name, "-" for a separator, ">Title" opens a sub-menu and "<"
// closes it.
using TMenuLayout = std::initializer_list<const char *>;

const TMenuLayout kSortBy = {">Sort by",          "actSortByName",      "actSortByType",
                             "actSortBySize",     "actSortByFreeSize",  "actSortByFileSystem",
                             "actSortByPrognosis", "actSortByModified", "actSortByCreated",
                             "-",                 "actSortAscending",   "actSortDescending",
                             "<"};

void Fill(QMenu *menu, const std::function<QAction *(const QString &)> &action,
          std::initializer_list<TMenuLayout> parts)
{
    menu->clear();
    QMenu *at = menu;
    for (const TMenuLayout &part : parts)
        for (const char *line : part) {
            const QString name = QString::fromLatin1(line);
            if (name == QLatin1String("-")) {
                at->addSeparator();
            } else if (name.startsWith(QLatin1Char('>'))) {
                at = at->addMenu(name.mid(1));
            } else if (name == QLatin1String("<")) {
                at = menu;
            } else if (QAction *a = action ? action(name) : nullptr) {
                at->addAction(a);
            }
        }
    if (QAction *open = action ? action(QStringLiteral("actOpen")) : nullptr)
        menu->setDefaultAction(open);
}

}  // namespace

void TfrFileList::BuildPopupMenus()
{
    if (!pmFiles) {
        pmFiles = new QMenu(this);
        pmFiles->setObjectName(QStringLiteral("pmFiles"));
        pmDiscs = new QMenu(this);
        pmDiscs->setObjectName(QStringLiteral("pmDiscs"));
    }
    Fill(pmFiles, Host.GetAction,
         {{"actOpen", "actReopen", "actStopAnalyse", "-", "actRecovery", "actAddToRecoveryList", "-", ">View",
           "actViewThumbnails", "actViewLargeIcons", "actViewIcons", "actViewList", "actViewDetails", "actViewTile",
           "<"},
          kSortBy,
          {"actRefresh", "-", ">Filter", "actShowExisting", "actShowDeleted", "<", "actFindFile", "-", "actHexViewer",
           "-", "actPreviewFullScreen", "actFoundFileLocation", "actProperties"}});
    Fill(pmDiscs, Host.GetAction,
         {{"actOpen", "actReopen", "actStopAnalyse", "-", "actFindPartitions", "actCreateVirtualPartition",
           "actCloseVirtualPartition", "-", "actCreateImage", "actMountImage", "actUnmountImage", "-", ">View",
           "actViewLargeIcons", "actViewIcons", "actViewList", "actViewDetails", "actViewTile", "<"},
          kSortBy,
          {"actRefresh", "-", "actHexViewer", "-", "actProperties"}});
}

QMenu *TfrFileList::PopupMenu() const
{
    return CurrentViewCategory == vcDrives ? pmDiscs : pmFiles;
}
