/*
 * Builds the file-type page: three radio choices (all files, a name mask, chosen types) and a
 * two-level tree whose top rows are type groups and whose children are catalogue types.
 * RebuildTree fills the model from the normal or deep-scan catalogue that IsDeepAnalyse selects,
 * and ChangeLanguage then sets group captions and sorts. Each item keeps its check mark under
 * Qt::CheckStateRole and its group index or catalogue row under NodeDataRole. A user's check
 * change arrives through the model's dataChanged signal and is handed to PropagateNodeCheck, while
 * FChanging keeps the page's own bulk changes from re-entering that path. UpdateActions keeps the
 * buttons and menu items in step, and GetFiles reads the answer back from the radio buttons and
 * the checked type nodes.
 */
#include "recovery/uMasterFileTypes.h"

#include "_shared_units/units/widgets/uCheckTree.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "_shared_units/units/widgets/uRightToLeft.h"
#include "core/uLanguage.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace e_uSignatures;

namespace {

// Lower bound for a row's height in pixels; the delegate raises it for larger fonts (a 13-pixel
// font gives max(21, 17) = 21, a 20-pixel font gives 24).
constexpr int kItemHeight = 21;
constexpr int kIndent = 19;

// Groups sort by caption like their types, except the catch-all group of the full catalogue
// (its last group), which stays at the end.
class TFileTypeItem : public QStandardItem
{
public:
    // Data is the group index for a group node and the catalogue row for a type node. Each item
    // starts checked, can be checked by the user and has no edit flag.
    TFileTypeItem(const QIcon &Icon, const QString &Text, int Data) : QStandardItem(Icon, Text)
    {
        setData(Data, TfrmMasterFileTypes::NodeDataRole);
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setCheckState(Qt::Checked);
    }

    bool operator<(const QStandardItem &Other) const override
    {
        // Only top-level rows, the groups, get the catch-all rule; type rows compare by caption
        // alone.
        if (!parent() && !Other.parent()) {
            const int last = int(MasterFileTypeGroups.size()) - 1;
            const bool mineLast = data(TfrmMasterFileTypes::NodeDataRole).toInt() == last;
            const bool otherLast = Other.data(TfrmMasterFileTypes::NodeDataRole).toInt() == last;
            // When exactly one of the two is the catch-all group, this item sorts first only if
            // the other one is that group, so the catch-all always goes after every other group.
            if (mineLast != otherLast)
                return otherLast;
        }
        // Caption order ignores case, so "jpeg" and "JPEG" compare as equal.
        return Collator().compare(text(), Other.text()) < 0;
    }

private:
    static const QCollator &Collator()
    {
        // Built once, on first use, and then shared by every comparison of the sort.
        static const QCollator collator = [] {
            QCollator c;
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        return collator;
    }
};

// Rows of the type tree are of one height whatever the icons of the theme.
class TFileTypeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        // Font height plus 4 pixels of padding, but never less than kItemHeight.
        s.setHeight(std::max(kItemHeight, Option.fontMetrics.height() + 4));
        return s;
    }
};

// The glyph of a selection button: the tree's own check box in the state the button leaves.
QIcon CheckGlyph(const QWidget *Widget, QStyle::StateFlag Mark)
{
    // The glyph is a 16x16 icon drawn at the widget's device pixel ratio, so a ratio of 2 gives a
    // 32x32 pixmap that stays sharp.
    const QSize size(16, 16);
    const qreal ratio = Widget->devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionViewItem option;
    option.initFrom(Widget);
    option.state = QStyle::State_Enabled | Mark;
    const int w = Widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, Widget);
    const int h = Widget->style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, Widget);
    // Centres the style's indicator in the 16x16 square: a 13-pixel indicator starts at (16 - 13)
    // / 2 = 1.
    option.rect = QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
    Widget->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option, &painter, Widget);
    return QIcon(pixmap);
}

// The button takes its text, icon, enabled state and trigger from Action, so enabling or disabling
// the action also updates the button.
QToolButton *SpeedButton(QAction *Action, QWidget *Parent)
{
    auto *b = new QToolButton(Parent);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setDefaultAction(Action);
    return b;
}

}  // namespace

TfrmMasterFileTypes::TfrmMasterFileTypes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMasterFileTypes"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    rbAllFiles = new QRadioButton(this);
    rbAllFiles->setObjectName(QStringLiteral("rbAllFiles"));
    // The all-files choice is the default; the mask edit and the tree only become enabled once
    // their own radio button is chosen.
    rbAllFiles->setChecked(true);
    layout->addWidget(rbAllFiles);

    auto *maskRow = new QHBoxLayout;
    rbMask = new QRadioButton(this);
    rbMask->setObjectName(QStringLiteral("rbMask"));
    edMask = new QLineEdit(QStringLiteral("*.*"), this);
    edMask->setObjectName(QStringLiteral("edMask"));
    edMask->setEnabled(false);
    maskRow->addWidget(rbMask);
    maskRow->addWidget(edMask, 1);
    layout->addLayout(maskRow);

    rbFileTypes = new QRadioButton(this);
    rbFileTypes->setObjectName(QStringLiteral("rbFileTypes"));
    layout->addWidget(rbFileTypes);

    FileTypesModel = new QStandardItemModel(this);
    tvFileTypes = new QTreeView(this);
    tvFileTypes->setObjectName(QStringLiteral("tvFileTypes"));
    tvFileTypes->setModel(FileTypesModel);
    tvFileTypes->setHeaderHidden(true);
    tvFileTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFileTypes->setIndentation(kIndent);
    tvFileTypes->setUniformRowHeights(true);
    tvFileTypes->setMouseTracking(true);  // hot tracking
    tvFileTypes->setItemDelegate(new TFileTypeDelegate(tvFileTypes));
    tvFileTypes->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree starts disabled and only RadioButtonClick enables it, when the chosen-types option
    // is on.
    tvFileTypes->setEnabled(false);
    layout->addWidget(tvFileTypes, 1);

    actSelectAll = new QAction(this);
    // The three glyphs show the check box as checked, unchecked and partly checked, which match
    // select all, clear and invert.
    actSelectAll->setIcon(CheckGlyph(this, QStyle::State_On));
    actClearSelection = new QAction(this);
    actClearSelection->setIcon(CheckGlyph(this, QStyle::State_Off));
    actInvertSelection = new QAction(this);
    actInvertSelection->setIcon(CheckGlyph(this, QStyle::State_NoChange));
    connect(actSelectAll, &QAction::triggered, this, &TfrmMasterFileTypes::actSelectAllExecute);
    connect(actClearSelection, &QAction::triggered, this, &TfrmMasterFileTypes::actClearSelectionExecute);
    connect(actInvertSelection, &QAction::triggered, this, &TfrmMasterFileTypes::actInvertSelectionExecute);

    pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    auto *buttons = new QHBoxLayout(pnButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    sbtnSelectAll = SpeedButton(actSelectAll, pnButtons);
    sbtnClearSelection = SpeedButton(actClearSelection, pnButtons);
    sbtnInvertSelection = SpeedButton(actInvertSelection, pnButtons);
    buttons->addWidget(sbtnSelectAll);
    buttons->addWidget(sbtnClearSelection);
    buttons->addWidget(sbtnInvertSelection);
    buttons->addStretch(1);
    layout->addWidget(pnButtons);

    pmMain = new QMenu(this);
    // The label is filled in by UpdateActions, because it depends on whether the current node is
    // checked.
    miSelect = pmMain->addAction(QString(), this, &TfrmMasterFileTypes::miSelectClick);
    pmMain->addSeparator();
    // The menu items are the same action objects as the buttons, so a menu item and its button are
    // always enabled together.
    miSelectAll = actSelectAll;
    miClearSelection = actClearSelection;
    InvertSelection1 = actInvertSelection;
    pmMain->addAction(miSelectAll);
    pmMain->addAction(miClearSelection);
    pmMain->addAction(InvertSelection1);
    pmMain->addSeparator();
    miExpandAll = pmMain->addAction(QString(), tvFileTypes, &QTreeView::expandAll);
    miCollapseAll = pmMain->addAction(QString(), tvFileTypes, &QTreeView::collapseAll);

    for (QRadioButton *rb : {rbAllFiles, rbMask, rbFileTypes})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioButtonClick();
        });
    connect(FileTypesModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &TopLeft, const QModelIndex &, const QList<int> &Roles) {
                // FChanging filters out the marks the page sets itself. An empty role list means
                // any role may have changed, so that case counts as a check change too. Only the
                // top-left index is passed on.
                if (!FChanging && (Roles.isEmpty() || Roles.contains(Qt::CheckStateRole)))
                    CheckStateChanged(TopLeft);
            });
    connect(tvFileTypes->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(tvFileTypes, &QWidget::customContextMenuRequested, this, &TfrmMasterFileTypes::tvFileTypesContextPopup);

    ChangeLanguage();
    UpdateActions();
    // The hook keeps texts in step with later language changes and is removed again in the
    // destructor.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfrmMasterFileTypes::~TfrmMasterFileTypes()
{
    RemoveChangeLanguageHook(FLanguageHook);
}

const TMasterFileTypes &TfrmMasterFileTypes::Catalogue() const
{
    // A deep scan offers its own smaller catalogue with its own group list. Every lookup goes
    // through these two methods so that rows and group indexes refer to the same list.
    return IsDeepAnalyse ? DeepFileTypes : MasterFileTypes;
}

const std::vector<int> &TfrmMasterFileTypes::CatalogueGroups() const
{
    return IsDeepAnalyse ? DeepFileTypeGroups : MasterFileTypeGroups;
}

void TfrmMasterFileTypes::PrepareInfo(bool DeepAnalyse)
{
    IsDeepAnalyse = DeepAnalyse;
    // The tree is rebuilt before any marks or texts are set, because rebuilding throws every item
    // away.
    RebuildTree();
    rbMask->setVisible(!DeepAnalyse);
    edMask->setVisible(!DeepAnalyse);
    rbAllFiles->setChecked(true);
    // Called directly because setChecked emits no toggled signal when the all-files button is
    // already checked, and the enabled states must still be reset.
    RadioButtonClick();
    tvFileTypes->collapseAll();
    SetAllChecked(true);
    // Texts and group captions, then the order by caption.
    ChangeLanguage();
    // With no current node, the Select menu item stays disabled until the user picks a node.
    tvFileTypes->setCurrentIndex(QModelIndex());
    UpdateActions();
}

void TfrmMasterFileTypes::RebuildTree()
{
    // FChanging stays on while the model is cleared and refilled, so the signals that building
    // sends start no propagation. Repaints stay off until the tree is complete.
    FChanging = true;
    tvFileTypes->setUpdatesEnabled(false);
    FileTypesModel->clear();
    const TMasterFileTypes &types = Catalogue();
    const std::vector<int> &groups = CatalogueGroups();
    TFileIcons &icons = FileIcons();
    const QIcon folder = icons.Icon(icons.StandardIconIndexes().Folder);
    std::vector<QStandardItem *> groupItems;
    groupItems.reserve(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        // groupItems[g] is the group node for group number g, so each type below finds its parent
        // by t.Group.
        groupItems.push_back(new TFileTypeItem(folder, QString(), int(g)));
        FileTypesModel->appendRow(groupItems.back());
    }
    for (size_t r = 0; r < types.size(); ++r) {
        const TMasterFileType &t = types[r];
        // A type whose group is out of range is skipped, so it is never shown and can never be
        // chosen.
        if (t.Group < 0 || size_t(t.Group) >= groupItems.size())
            continue;
        QString ext = t.Ext;
        // Adds a leading dot for the icon lookup, so "jpg" becomes ".jpg"; ".jpg" stays as it is.
        if (!ext.startsWith(u'.'))
            ext.prepend(u'.');
        const QIcon icon = icons.Icon(icons.GetFileIconIndex(ext, false, false, false, false));
        // Storing the catalogue row lets GetFiles find the type's extension again after sorting
        // has moved the rows.
        groupItems[size_t(t.Group)]->appendRow(new TFileTypeItem(icon, t.Caption, int(r)));
    }
    tvFileTypes->setUpdatesEnabled(true);
    FChanging = false;
}

void TfrmMasterFileTypes::SetGroupCaptions()
{
    const std::vector<int> &groups = CatalogueGroups();
    FChanging = true;
    for (int r = 0; r < FileTypesModel->rowCount(); ++r) {
        QStandardItem *item = FileTypesModel->item(r);
        // A group node's data g selects groups[g], and that value indexes MasterFileTypesTexts for
        // the caption.
        const int g = item->data(NodeDataRole).toInt();
        if (g >= 0 && size_t(g) < groups.size())
            item->setText(MasterFileTypesTexts[groups[size_t(g)]]);
    }
    FChanging = false;
}

void TfrmMasterFileTypes::SortTree()
{
    // The order comes from TFileTypeItem::operator<, which keeps the catch-all group at the end.
    FileTypesModel->sort(0);
}

void TfrmMasterFileTypes::ChangeLanguage()
{
    rbAllFiles->setText(MasterFileTypesTexts[2]);
    rbMask->setText(MasterFileTypesTexts[3]);
    rbFileTypes->setText(MasterFileTypesTexts[4]);
    actSelectAll->setText(e_Controls[27]);
    actClearSelection->setText(e_Controls[28]);
    actInvertSelection->setText(e_Controls[26]);
    miExpandAll->setText(e_Controls[29]);
    miCollapseAll->setText(e_Controls[30]);
    // Group captions follow the language; the order follows the captions.
    if (FileTypesModel->rowCount() > 0) {
        SetGroupCaptions();
        SortTree();
    }
    UpdateActions();
}

QList<QModelIndex> TfrmMasterFileTypes::GroupNodes() const
{
    QList<QModelIndex> out;
    for (int r = 0; r < FileTypesModel->rowCount(); ++r)
        out << FileTypesModel->index(r, 0);
    return out;
}

QList<QModelIndex> TfrmMasterFileTypes::TypeNodes() const
{
    QList<QModelIndex> out;
    // Groups are visited in their current model order, so after sorting the list follows the order
    // on screen.
    for (const QModelIndex &g : GroupNodes())
        for (int r = 0; r < FileTypesModel->rowCount(g); ++r)
            out << FileTypesModel->index(r, 0, g);
    return out;
}

bool TfrmMasterFileTypes::IsFilesChosen() const
{
    // The all-files and mask choices always count as chosen. With chosen types, one checked type
    // is needed; a checked group on its own is not enough.
    if (!rbFileTypes->isChecked())
        return true;
    for (const QModelIndex &t : TypeNodes())
        if (IsTreeNodeChecked(t))
            return true;
    return false;
}

bool TfrmMasterFileTypes::IsMaskReadable() const
{
    // A deep scan hides the mask, so the mask never blocks it.
    return IsDeepAnalyse || !rbMask->isChecked() || TFileMask(edMask->text().trimmed()).IsValid();
}

void TfrmMasterFileTypes::GetFiles(TMasterFile &MasterFile) const
{
    const QString mask = edMask->text().trimmed();
    if (rbAllFiles->isChecked())
        MasterFile.FileChoice = fcAll;
    else if (rbMask->isChecked())
        MasterFile.FileChoice = mask.isEmpty() ? fcAll : fcMask;
    else
        MasterFile.FileChoice = fcTypes;
    // The mask text is stored whatever the choice, and the type list is emptied first so an
    // earlier answer cannot carry over.
    MasterFile.FileMask = mask;
    MasterFile.FileTypes.clear();
    if (MasterFile.FileChoice != fcTypes)
        return;
    const TMasterFileTypes &types = Catalogue();
    for (const QModelIndex &t : TypeNodes()) {
        const int row = t.data(NodeDataRole).toInt();
        // Unchecked types and rows that fall outside the current catalogue are left out.
        if (!IsTreeNodeChecked(t) || row < 0 || size_t(row) >= types.size())
            continue;
        // Trims, strips every leading dot and upper-cases the extension, so " .jpg" becomes "JPG",
        // the form that TMasterFilter compares with.
        QString ext = types[size_t(row)].Ext.trimmed();
        while (ext.startsWith(u'.'))
            ext.remove(0, 1);
        MasterFile.FileTypes << ext.toUpper();
    }
}

void TfrmMasterFileTypes::RadioButtonClick()
{
    edMask->setEnabled(rbMask->isChecked());
    tvFileTypes->setEnabled(rbFileTypes->isChecked());
    UpdateActions();
}

void TfrmMasterFileTypes::CheckStateChanged(const QModelIndex &Node)
{
    // The guard stops the marks that PropagateNodeCheck sets from coming back through dataChanged
    // as new user changes.
    FChanging = true;
    PropagateNodeCheck(*FileTypesModel, Node);
    FChanging = false;
    UpdateActions();
}

void TfrmMasterFileTypes::SetAllChecked(bool Checked)
{
    // Saves and restores the caller's FChanging, so a call made during RebuildTree or another
    // guarded step keeps the guard on afterwards. Groups and types are set directly, with no
    // propagation.
    const bool was = FChanging;
    FChanging = true;
    for (const QModelIndex &g : GroupNodes()) {
        SetTreeNodeChecked(*FileTypesModel, g, Checked);
        for (int r = 0; r < FileTypesModel->rowCount(g); ++r)
            SetTreeNodeChecked(*FileTypesModel, FileTypesModel->index(r, 0, g), Checked);
    }
    FChanging = was;
}

void TfrmMasterFileTypes::actSelectAllExecute()
{
    // The wait cursor covers the bulk change; UpdateActions runs after the cursor is restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetAllChecked(true);
    QApplication::restoreOverrideCursor();
    UpdateActions();
}

void TfrmMasterFileTypes::actClearSelectionExecute()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetAllChecked(false);
    QApplication::restoreOverrideCursor();
    UpdateActions();
}

void TfrmMasterFileTypes::actInvertSelectionExecute()
{
    FChanging = true;
    for (const QModelIndex &g : GroupNodes()) {
        const bool groupWasChecked = IsTreeNodeChecked(g);
        bool anyChecked = false;
        for (int r = 0; r < FileTypesModel->rowCount(g); ++r) {
            const QModelIndex t = FileTypesModel->index(r, 0, g);
            // Items that have no check state are skipped, so they neither flip nor count as
            // checked.
            if (!t.data(Qt::CheckStateRole).isValid())
                continue;
            const bool now = !IsTreeNodeChecked(t);
            SetTreeNodeChecked(*FileTypesModel, t, now);
            anyChecked = anyChecked || now;
        }
        // A group that was off comes on with its inverted types; one that was on stays on
        // while any of its types does.
        SetTreeNodeChecked(*FileTypesModel, g, !groupWasChecked || anyChecked);
    }
    FChanging = false;
    UpdateActions();
}

void TfrmMasterFileTypes::miSelectClick()
{
    const QModelIndex node = tvFileTypes->currentIndex();
    // Does nothing when there is no current node or when the tree is disabled.
    if (!node.isValid() || !tvFileTypes->isEnabled())
        return;
    // The change reaches CheckStateChanged as a click on the check box does.
    SetTreeNodeChecked(*FileTypesModel, node, !IsTreeNodeChecked(node));
}

void TfrmMasterFileTypes::tvFileTypesContextPopup(const QPoint &Pos)
{
    if (!tvFileTypes->isEnabled())
        return;
    // Makes the right-clicked item current, so the Select entry's text and action apply to that
    // item.
    SelectItemUnderMouse(tvFileTypes, Pos);
    UpdateActions();
    // Pos arrives in viewport coordinates, so it is mapped from the viewport, not from the tree
    // widget itself.
    pmMain->popup(tvFileTypes->viewport()->mapToGlobal(Pos));
}

void TfrmMasterFileTypes::UpdateActions()
{
    // Reads the tree's own enabled state up to this page, so the result does not depend on whether
    // the page's parent is disabled.
    const bool enabled = tvFileTypes->isEnabledTo(this);
    bool anyChecked = false, anyUnchecked = false;
    for (const QModelIndex &g : GroupNodes()) {
        (IsTreeNodeChecked(g) ? anyChecked : anyUnchecked) = true;
        for (int r = 0; r < FileTypesModel->rowCount(g); ++r)
            (IsTreeNodeChecked(FileTypesModel->index(r, 0, g)) ? anyChecked : anyUnchecked) = true;
        // Stops scanning once both kinds of mark have been seen, because no further node can
        // change the result.
        if (anyChecked && anyUnchecked)
            break;
    }
    actSelectAll->setEnabled(enabled && anyUnchecked);
    actClearSelection->setEnabled(enabled && anyChecked);
    actInvertSelection->setEnabled(enabled && FileTypesModel->rowCount() > 0);
    const QModelIndex current = tvFileTypes->currentIndex();
    // The label depends on the current node's mark: e_Controls[25] when the node is checked,
    // e_Controls[24] otherwise.
    miSelect->setText(IsTreeNodeChecked(current) ? e_Controls[25] : e_Controls[24]);
    miSelect->setEnabled(enabled && current.isValid());
    // Expand and collapse only need groups to exist; they stay enabled even while the tree itself
    // is disabled.
    miExpandAll->setEnabled(FileTypesModel->rowCount() > 0);
    miCollapseAll->setEnabled(FileTypesModel->rowCount() > 0);
}
