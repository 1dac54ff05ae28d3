#pragma once
// TfrmMasterFileTypes: the page on which the user says which found files matter: all files,
// files whose names match a mask, or files of chosen types from the signature module's
// catalogues, shown as a tree of type groups with check boxes. The recovery wizard docks it
// as one of its pages, the deep-scan confirmation docks its own copy; both use PrepareInfo,
// IsFilesChosen and GetFiles.
//
// Check rules of the tree: checking a node checks every ancestor (whatever row is shown at
// the top of the view), and a group passes its state on to all its types. Marks live in the
// model under Qt::CheckStateRole, so the common check-tree helpers read and set them.
#include "engine/e_uSignatures.h"
#include "recovery/uMasterFilter.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QLineEdit;
class QMenu;
class QRadioButton;
class QStandardItemModel;
class QToolButton;
class QTreeView;

class TfrmMasterFileTypes : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMasterFileTypes(QWidget *parent = nullptr);
    ~TfrmMasterFileTypes() override;

    // Rebuilds and resets the page for a normal analysis (the full catalogue and the mask
    // option) or for a deep scan (the types a deep scan finds, no mask): all files chosen,
    // the tree collapsed, every node checked, sorted by caption.
    void PrepareInfo(bool DeepAnalyse);
    // False only when the chosen-types option is selected and no type is checked.
    bool IsFilesChosen() const;
    // False only when the mask option is selected with a mask that cannot be read (a set
    // opened with '[' and never closed): such a mask would match nothing as the user meant.
    bool IsMaskReadable() const;
    void GetFiles(TMasterFile &MasterFile) const;
    void ChangeLanguage();

    // Roles of the tree's items: the group index of a group node, the catalogue row of a type.
    static constexpr int NodeDataRole = Qt::UserRole + 1;
    // Type nodes of the tree in tree order, and the group nodes.
    QList<QModelIndex> TypeNodes() const;
    QList<QModelIndex> GroupNodes() const;

    bool IsDeepAnalyse = false;

    QRadioButton *rbAllFiles = nullptr, *rbMask = nullptr, *rbFileTypes = nullptr;
    QLineEdit *edMask = nullptr;
    QTreeView *tvFileTypes = nullptr;
    QStandardItemModel *FileTypesModel = nullptr;
    QWidget *pnButtons = nullptr;
    QToolButton *sbtnSelectAll = nullptr, *sbtnClearSelection = nullptr, *sbtnInvertSelection = nullptr;
    QAction *actSelectAll = nullptr, *actClearSelection = nullptr, *actInvertSelection = nullptr;
    QMenu *pmMain = nullptr;
    QAction *miSelect = nullptr, *miSelectAll = nullptr, *miClearSelection = nullptr, *InvertSelection1 = nullptr,
            *miExpandAll = nullptr, *miCollapseAll = nullptr;

private:
    const TMasterFileTypes &Catalogue() const;
    const std::vector<int> &CatalogueGroups() const;
    void RebuildTree();
    void SetGroupCaptions();
    void SortTree();
    void RadioButtonClick();
    void UpdateActions();
    void CheckStateChanged(const QModelIndex &Node);
    void SetAllChecked(bool Checked);
    void actSelectAllExecute();
    void actClearSelectionExecute();
    void actInvertSelectionExecute();
    void miSelectClick();
    void tvFileTypesContextPopup(const QPoint &Pos);

    bool FChanging = false;  // the page itself is setting marks or texts
    int FLanguageHook = -1;
};
