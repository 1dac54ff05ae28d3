// Paths of tree nodes and found files, typed paths back to nodes, and the hint of a list item.
#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/uText.h"
#include "core/uLanguage.h"
#include "engine/e_uFileDoubtText.h"
#include "engine/e_uDriveTexts.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uFoundFileReader.h"
#include "ui/uMain.h"
#include "ui/uStatusBarClock.h"

#include <QPersistentModelIndex>
#include <QTreeView>

namespace {


TSystemFolder *SystemFolderOfNode(const TTreeNode *Node)
{
    for (int i = 0; i < 5; ++i)
        if (TSystemFolder *f = Folders.SystemFolders(i); f && f->TN == Node)
            return f;
    return nullptr;
}

// A typed element names a node whose name holds a no-break space (the special folders'
// "$ Deep analysis", "$ Lost and found" ...) when it holds a plain space there: the two look
// alike, and only the plain one is on the keyboard.
bool SameTypedName(const QString &Name, const QString &Typed)
{
    if (Name.size() != Typed.size() || !Name.contains(QChar(0x00A0)))
        return false;
    for (qsizetype i = 0; i < Name.size(); ++i)
        if (Name.at(i) != Typed.at(i) && !(Name.at(i) == QChar(0x00A0) && Typed.at(i) == u' '))
            return false;
    return true;
}

// The tree is a real tree, but a damaged one must not hang a walk up its parents.
constexpr int MaxTreeDepth = 4096;

}  // namespace

QString GetNodePathPart(const TTreeNode *Node, bool &IsFileNode, bool UseSystemPaths)
{
    if (!Node)
        return QString();
    if (UseSystemPaths)
        if (const TSystemFolder *f = SystemFolderOfNode(Node)) {
            IsFileNode = true;
            return f->Path;
        }
    QString part = Node->Text;
    if (Node->Data < 0) {
        IsFileNode = false;
        return part;
    }
    if (Files.IsWrongNumber(Node->Data))
        return part;
    IsFileNode = true;
    const TFileInfo &e = Files.List[size_t(Node->Data)].FileInfo;
    if (Files.IsRootDir(Node->Data) && Drives.IsVolume(e.aDriveNumber)) {
        const QString letter = Drives.List[size_t(e.aDriveNumber)].DriveLetter;
        if (!letter.isEmpty())
            part = letter + u':';
    }
    return part;
}

QString GetNodePath(const TTreeNode *Node, bool UseSystemPaths)
{
    QString path;
    int steps = 0;
    for (const TTreeNode *n = Node; n && steps < MaxTreeDepth; n = n->Parent(), ++steps) {
        bool fileNode = false;
        const QString part = GetNodePathPart(n, fileNode, UseSystemPaths);
        if (part.isEmpty() || (!fileNode && !path.isEmpty()))
            break;
        path = part + u'\\' + path;
    }
    if (path.size() > 2 && path.at(path.size() - 2) != u':')
        path.chop(1);
    return path;
}

TTreeNode *FindNodeByPath(const QString &Path)
{
    if (!fMain || Path.isEmpty())
        return nullptr;
    // Typed paths may use either separator. A volume named by its device node ("/dev/sdb1:")
    // holds "/" itself, so the first element is the longest node part that the path starts
    // with up to a separator or its end: top-level nodes first, then every folder's node.
    auto isSeparator = [](QChar c) { return c == u'\\' || c == u'/'; };
    TFolderTree *model = fMain->FolderModel;
    bool fileNode = false;
    TTreeNode *node = nullptr;
    qsizetype used = 0;
    // A name is found as it is and as the window shows it (VisibleMarks): the address box
    // holds the shown path, and a user may type either.
    auto consider = [&](TTreeNode *candidate) {
        const QString real = GetNodePathPart(candidate, fileNode, false);
        for (const QString &part : {real, VisibleMarks(real)}) {
            const bool whole =
                Path.size() == part.size() || (Path.size() > part.size() && isSeparator(Path.at(part.size())));
            if (part.size() > used && Path.startsWith(part) && whole) {
                node = candidate;
                used = part.size();
            }
        }
    };
    for (int i = 0; i < model->TopCount(); ++i)
        consider(model->TopItem(i));
    for (size_t i = 0; i < Folders.List.size() && !node; ++i)
        if (Folders.List[i].TN)
            consider(Folders.List[i].TN);
    if (!node)
        return nullptr;
    QStringList parts;
    QString element;
    for (qsizetype i = used + 1; i <= Path.size(); ++i) {
        if (i == Path.size() || isSeparator(Path.at(i))) {
            parts << element;
            element.clear();
        } else {
            element += Path.at(i);
        }
    }
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();  // a final separator
    for (int p = 0; p < parts.size() && node; ++p) {
        // The analysis may rebuild nodes: hold the place by index, not by pointer.
        const QPersistentModelIndex keep(model->IndexOf(node));
        fMain->Analyse(node->Data, false, false, false, node);
        node = model->NodeOf(keep);
        if (!node || !node->HasChildren() || (node->Count() == 1 && node->Item(0)->Data == ncNil))
            return nullptr;
        // The name as the window shows it first, so that the shown path goes where it shows:
        // "d<U+200B>" is the folder "d" U+200B even beside a folder spelled "d<U+200B>" (shown
        // "d<U+003C>U+200B>"); then the name as it is, or typed with a plain space.
        TTreeNode *next = nullptr;
        for (int pass = 0; pass < 2 && !next; ++pass)
            for (int c = 0; c < node->Count() && !next; ++c)
                if (const QString name = GetNodePathPart(node->Item(c), fileNode, false);
                    pass == 0 ? VisibleMarks(name) == parts[p] : name == parts[p] || SameTypedName(name, parts[p]))
                    next = node->Item(c);
        node = next;
    }
    return node;
}

void GoToPath(const QString &Path)
{
    if (!fMain)
        return;
    QTreeView *tree = fMain->tvFolders;
    tree->setUpdatesEnabled(false);
    try {
        TTreeNode *node = FindNodeByPath(Path);
        if (!node) {
            TMsgRequest w;
            w.Text = FormatText(Message[3], {VisibleMarks(Path)});
            w.Icon = TMsgIcon::Warning;
            w.Buttons = mbOK;
            TClockPause pause;
            AskUser(w);
        } else {
            const QPersistentModelIndex keep(fMain->FolderModel->IndexOf(node));
            if (fMain->SelectedNode() == node)
                fMain->OntvFoldersChange(true);
            else
                fMain->SelectNode(node);
            ProcessMessages(true);
            node = fMain->FolderModel->NodeOf(keep);
            if (node && Folders.NodeCanBeAnalysed(node))
                fMain->Analyse(node->Data, false, false, false, node);
        }
    } catch (...) {
    }
    tree->setUpdatesEnabled(true);
}

QString GetFileLocation(const TFile &File)
{
    QString path;
    try {
        if (fMain)
            if (TTreeNode *sel = fMain->SelectedNode(); sel && !Files.IsWrongNumber(sel->Data)
                && Files.List[size_t(sel->Data)].FileInfo.FirstCluster == File.ParentCluster)
                return GetNodePath(sel, true);
        if (Files.List.empty() || Folders.List.empty())
            return QString();
        const int drive = File.FileInfo.aDriveNumber;
        Int64 c = File.ParentCluster;
        QString t;
        // Parent links of damaged or reused entries can form a loop: no chain is longer
        // than the list, so a walk that gets there has gone round and gives no path.
        size_t steps = 0;
        while (c != pcDriveRoot && steps++ <= Files.List.size()) {
            const TFile *parent = nullptr;
            for (size_t i = 0; i < Files.List.size(); ++i) {
                const TFile &f = Files.List[i];
                if (f.FileInfo.aDriveNumber == drive && f.FileInfo.blnFolder && f.FileInfo.FirstCluster == c
                    && f.ParentCluster != c && !Files.IsLibrary(Int64(i))) {
                    parent = &f;
                    break;
                }
            }
            if (!parent)
                break;
            t = parent->FileInfo.strName + u'\\' + t;
            c = parent->ParentCluster;
            ProcessMessages();
        }
        if (c == pcDriveRoot) {
            // The whole path of the drive's root: a partition of a mounted image starts with
            // the image's part.
            QString root = GetNodePath(Folders.GetDriveRootNode(drive), false);
            if (!root.endsWith(u'\\'))
                root += u'\\';
            path = root + t;
        } else if (c == pcNoParent) {
            path = t;
        }
        if (path.size() > 2 && path.at(path.size() - 2) != u':')
            path.chop(1);
    } catch (...) {
        path.clear();
    }
    return path;
}

namespace {

// "Folders: 3 a, b, c" cut after Limit characters with "...".
QString ListLine(const QString &Text, const QStringList &Names, int Limit)
{
    QString line = FormatText(Text, {FormatNumber(Names.size())});
    for (const QString &n : Names) {
        line += u' ' + VisibleMarks(n) + u',';
        if (line.size() > Limit) {
            line.chop(1);
            return line + QStringLiteral("...");
        }
    }
    if (line.endsWith(u','))
        line.chop(1);
    return line;
}

}  // namespace

QString GetFileHint(int FileNumber, bool ShowLocation, bool ShowPrognosis, bool AllFilesDeleted)
{
    if (Files.IsWrongNumber(FileNumber))
        return QString();
    QStringList lines;
    try {
        const TFile &file = Files.List[size_t(FileNumber)];
        const TFileInfo &e = file.FileInfo;
        if (Files.IsRootDir(FileNumber)) {
            const Int64 free = Drives.GetFreeSize(e.aDriveNumber, false);
            if (free > 0)
                lines << FormatText(e_Drives[26], {FormatSize(false, free)});
            const Int64 size = Drives.GetSize(e.aDriveNumber, false);
            if (size > 0)
                lines << FormatText(e_Drives[25], {FormatSize(false, size)});
        } else if (e.blnFolder) {
            const QString created = FormatFileDateTime(QStringLiteral("c"), e.TimeStamp.dtCreated);
            if (!created.isEmpty())
                lines << FormatText(Main[9], {created});
            if (ShowLocation)
                lines << FormatText(Main[10], {VisibleMarks(GetFileLocation(file))});
            QStringList files, folders;
            Folders.GetFilesInside(FileNumber, fMain ? fMain->ShowExisting : true, fMain ? fMain->ShowDeleted : true,
                                   files, folders);
            if (!folders.isEmpty())
                lines << ListLine(Main[11], folders, 80);
            if (!files.isEmpty())
                lines << ListLine(Main[12], files, 60);
            // A folder whose listing was read on past a broken chain, as its save says.
            if (ShowPrognosis)
                if (QString doubt = FileDoubtText(FoundFileDoubt(FileNumber)); !doubt.isEmpty())
                    lines << doubt.replace(QStringLiteral("; "), QStringLiteral(";\r\n"));
        } else {
            lines << FormatText(Main[13], {VisibleMarks(Files.GetType(e.strName))}) << FormatText(Main[14], {FormatSize(false, e.aSize)});
            if (ShowLocation)
                lines << FormatText(Main[10], {VisibleMarks(GetFileLocation(file))});
            if (ShowPrognosis) {
                lines << FormatText(Main[15], {Files.GetState(FileNumber, AllFilesDeleted)});
                // Why it is not written, as its save says.
                if (const QString why = FoundFileDataProblem(FileNumber); !why.isEmpty()) {
                    lines << FormatText(e_FilesText(17), {why});
                } else {
                    if (const QString notWhole = NotWholeText(FoundFileUndecodedData(FileNumber)); !notWhole.isEmpty())
                        lines << notWhole;
                    // Every doubt, and each part of clusters that several files hold or
                    // claim, on a line of its own, so that the tip stays within the screen.
                    if (const QString doubt = FileDoubtText(FoundFileDoubt(FileNumber)); !doubt.isEmpty())
                        lines << QString(doubt).replace(QStringLiteral("; "), QStringLiteral(";\r\n"));
                }
            }
        }
    } catch (...) {
    }
    // The reasons are written to stand inside a sentence: as lines of their own they begin one.
    for (QString &line : lines)
        line = SentenceStart(line);
    return lines.join(QStringLiteral("\r\n"));
}
