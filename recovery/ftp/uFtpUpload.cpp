#include "recovery/ftp/uFtpUpload.h"

#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"
#include "recovery/ftp/uFtpNames.h"
#include "recovery/ftp/uFtpTexts.h"
#include "platform/StopSignals.h"

#include <algorithm>

TFtpUploadRun::TFtpUploadRun(TFtpClient &Client, const TRecoveryMasterLink &Link, TFtpUploadEnvironment Environment)
    : FClient(Client), FLink(Link), FEnv(std::move(Environment))
{
}

void TFtpUploadRun::Log(const QString &Text, TFtpLogKind Kind)
{
    FLastLogError = Kind == TFtpLogKind::Error;
    if (FEnv.Log)
        FEnv.Log(Text, Kind);
}

void TFtpUploadRun::Abort()
{
    if (FAborted)
        return;
    FAborted = true;
    FFinalSuccess = false;
    Log(FtpClientText(16), TFtpLogKind::Error);
    FClient.Abort();
}

bool TFtpUploadRun::Stopped()
{
    if (!FAborted && plendor::TStopSignals::Received())
        Abort();
    return FAborted;
}

const TFtpUploadRun::TListed *TFtpUploadRun::Listed(const QString &Name) const
{
    const auto it = FListing.find(Name.toCaseFolded());
    if (it == FListing.end() || it->second.empty())
        return nullptr;
    const std::vector<TListed> &all = it->second;
    for (const TListed &l : all)
        if (l.Name == Name)
            return &l;
    for (const TListed &l : all)
        if (l.Kind == TFtpEntryKind::File)
            return &l;
    return &all.front();
}

TStanding TFtpUploadRun::Standing(const QString &Name)
{
    if (FUnlisted) {
        // The name as it is: a server whose names differ by case renames onto this spelling
        // only, and one whose names do not answers for it too.
        TFtpNameState state = TFtpNameState::Unknown;
        if (const auto it = FAsked.find(Name); it != FAsked.end()) {
            state = it->second;
        } else {
            const TFtpResult r = FClient.NameOnServer(RemoteJoin(FCurrentDir, Name), state);
            if (!r.ok()) {
                // Nothing learnt (the connection failed): the file fails once its name is
                // settled, and nothing is sent meanwhile.
                if (FCheckFailure.ok())
                    FCheckFailure = r;
                return TStanding::Nothing;
            }
            FAsked[Name] = state;
        }
        if (state == TFtpNameState::Unknown && !FUnknownSaid) {
            FUnknownSaid = true;
            Log(QStringLiteral("The server answers neither SIZE nor MDTM, so a name in a folder it does not list "
                               "cannot be checked: each file there is asked about as if one of its name stood there."),
                TFtpLogKind::Warning);
        }
        // A name that cannot be checked: the file's own is asked about, and the names
        // proposed or typed instead are taken as they are given.
        return state == TFtpNameState::Other ? TStanding::Other
               : state == TFtpNameState::File || (state == TFtpNameState::Unknown && Name == FOwnName)
                   ? TStanding::File
                   : TStanding::Nothing;
    }
    const TListed *l = Listed(Name);
    if (!l)
        return TStanding::Nothing;
    // A rename onto a link would put the file in the link's place, not write through it.
    return l->Kind == TFtpEntryKind::File     ? TStanding::File
           : l->Kind == TFtpEntryKind::Folder ? TStanding::Folder
                                              : TStanding::Other;
}

bool TFtpUploadRun::Unsure(const QString &Name) const
{
    if (!FUnlisted)
        return false;
    const auto it = FAsked.find(Name);
    return it != FAsked.end() && it->second == TFtpNameState::Unknown;
}

bool TFtpUploadRun::EnterFolder(const QString &Path, bool First)
{
    Log(FtpClientText(18));
    const TFtpResult r = FClient.ChangeDir(Path);
    if (!r.ok()) {
        if (!Stopped())
            Log(FtpErrorLine(First ? FtpClientText(19) : FtpClientText(59, {Path}), r), TFtpLogKind::Error);
        FFinalSuccess = false;
        return false;
    }
    FCurrentDir = Path;
    Log(FtpClientText(20));
    return true;
}

bool TFtpUploadRun::UploadFile(const TFtpUploadItem &Item, const std::function<bool(const TFtpUploadItem &)> &EnterItsFolder)
{
    const int number = Item.FileId ? FLink.GetFileNumber(Item.FileId) : Item.FileNumber;
    if (number < 0 || FLink.IsFileWrongNumber(number)) {
        // Cleared by the engine since it was chosen: never read as whatever took its place.
        Log(QStringLiteral("%1: the file is no longer in the list of found files").arg(Item.Name), TFtpLogKind::Error);
        FFinalSuccess = false;
        return true;
    }
    const Int64 size = FLink.GetFileSize(number);
    // Made here, on the user-interface thread; the transfer thread pulls the blocks.
    const std::shared_ptr<const TFileDataReader> reader = FLink.GetFileReader(number);
    if (const QString why = reader ? reader->Refusal() : QString(); !why.isEmpty()) {
        // Data known to be wrong is not sent, and no remote file is made for it: the folder
        // output's reason, and the other files go on.
        Log(QStringLiteral("%1: not written: %2").arg(Item.Name, why), TFtpLogKind::Error);
        ++FRefused;
        FFinalSuccess = false;
        FUploadedSize += size;
        if (FEnv.Progress && SizeToUpload > 0)
            FEnv.Progress(double(FUploadedSize) / double(SizeToUpload));
        return true;
    }
    if (!EnterItsFolder(Item))
        return false;
    Log(FtpClientText(52, {Item.Name}));
    if (FCachedDir != FCurrentDir) {
        FListing.clear();
        FAsked.clear();
        TFtpListing listing;
        const TFtpResult listed = FClient.List(FCurrentDir, listing);
        if (Stopped())
            return false;
        FUnlisted = !listed.ok();
        if (!FUnlisted) {
            for (const TFtpEntry &e : listing.Entries)
                FListing[e.FileName.toCaseFolded()].push_back({e.FileName, e.Kind});
        } else {
            // A file standing there is still never written over unasked. The server's own reply
            // where it gave one, else what failed.
            const qsizetype at = listed.Message.indexOf(QLatin1String("(server: "));
            const QString why = at >= 0 ? listed.Message.mid(at) : QStringLiteral("(%1)").arg(listed.Message);
            Log(QStringLiteral("The folder %1 cannot be listed %2: each name is asked of the server before a file is "
                               "written under it.")
                    .arg(EscapedName(FCurrentDir), why),
                TFtpLogKind::Warning);
        }
        FCachedDir = FCurrentDir;
    }
    QString target = Item.Name;
    FOwnName = target;
    FCheckFailure = {};
    const bool existed = Standing(target) != TStanding::Nothing || FNames.Given(FCurrentDir, target);
    bool typed = false;
    TNameStep step = TNameStep::Skip;
    if (FCheckFailure.ok())
        // What stood on the server before the run; the names this run sent are the run's own.
        step = FNames.SettleFile(FCurrentDir, -1, target, FClient.Connection().Host + FCurrentDir,
                                 [this](const QString &n) { return Standing(n); }, &typed, Item.FoundName);
    if (Stopped())
        return false;
    if (!FCheckFailure.ok()) {
        Log(FtpErrorLine(FtpClientText(54) + QLatin1Char(' ') + target + QLatin1Char(':'), FCheckFailure),
            TFtpLogKind::Error);
        FFinalSuccess = false;
        return false;
    }
    const bool skip = step == TNameStep::Skip;
    const bool replace = step == TNameStep::Replace;
    // Replace writes over the file the server has: on a server whose names differ by case
    // the local spelling would be another file beside it.
    if (replace)
        if (const TListed *l = Listed(target))
            target = l->Name;
    // A name the server could not check is said as what it may be, never as a file that stood.
    const bool unsure = Unsure(target);
    if (existed && !replace)
        Log(skip ? FtpClientText(unsure ? 65 : 49) : FtpClientText(47),
            skip ? TFtpLogKind::Warning : TFtpLogKind::Information);
    if (skip) {
        ++FSkipped;
        return true;
    }
    const QString own = Item.FoundName.isEmpty() ? Item.Name : Item.FoundName;
    if (target != own && !typed)
        Log(QStringLiteral("\"%1\" is uploaded as \"%2\".")
                .arg(EscapedName(own), EscapedName(RemoteJoin(FCurrentDir, target))),
            TFtpLogKind::Warning);
    const QString refused = CheckRemoteName(target);
    if (!refused.isEmpty()) {
        // A name the server cannot take as one name is never sent; the rest goes on.
        Log(QStringLiteral("%1: %2").arg(target, refused), TFtpLogKind::Error);
        FFinalSuccess = false;
        return true;
    }
    const Int64 before = FUploadedSize;
    FClient.OnProgress = [this, before](qint64 sent) {
        FUploadedSize = before + sent;
        if (FEnv.Progress && SizeToUpload > 0)
            FEnv.Progress(double(FUploadedSize) / double(SizeToUpload));
    };
    const TFtpResult r = FClient.Upload(FCurrentDir, target, size, [reader](qint64 at, qint64 max) {
        TFtpChunk c;
        if (!reader) {
            c.Ok = false;
            c.Message = QStringLiteral("the file's data cannot be read");
            return c;
        }
        c.Data.resize(max);
        Int64 got = 0;
        const TReadEnd end = reader->ReadInto(at, c.Data.data(), max, got);
        c.Data.resize(qsizetype(got));
        c.Ok = !end.failed();
        c.Message = end.Message;
        return c;
    }, replace);
    FClient.OnProgress = nullptr;
    if (!r.ok()) {
        // What the bar shows after a stop: the files that arrived.
        FUploadedSize = before;
        if (!Stopped())
            Log(FtpErrorLine(FtpClientText(54) + QLatin1Char(' ') + target + QLatin1Char(':'), r), TFtpLogKind::Error);
        FFinalSuccess = false;
        return false;
    }
    FUploadedSize = before + size;
    ++FUploaded;
    if (replace) {
        Log(FtpClientText(unsure ? 64 : 46));
        if (FEnv.Replaced)
            FEnv.Replaced(RemoteJoin(FCurrentDir, target), !unsure);
    }
    Log(FtpClientText(53));
    return true;
}

bool TFtpUploadRun::Run(const std::vector<TFtpUploadItem> &Items)
{
    // First made and last ended: a signal that came ends the process only once the file being
    // sent is gone from the server and the session is closed.
    const plendor::TStopSignals stopSignals;
    FFinalSuccess = true;
    FAborted = false;
    FCurrentDir.clear();
    FCachedDir.clear();
    FListing.clear();
    FAsked.clear();
    FUnlisted = false;
    FUnknownSaid = false;
    // The prompt names what stands on the server as the server spells it.
    FNames.FileExists = [this](const QString &Name, const QString &Standing, const QString &Location,
                               const QString &Proposal, bool CanReplace, QString &NewName) {
        const TListed *l = Listed(Standing);
        return FEnv.FileExists ? FEnv.FileExists(Name, l ? l->Name : Standing, Location, Proposal, CanReplace, NewName)
                               : rrSkip;
    };
    FNames.StartRun();
    FUploadedSize = 0;
    FRefused = 0;
    FSkipped = 0;
    FUploaded = 0;
    FFiles = int(std::count_if(Items.begin(), Items.end(), [](const TFtpUploadItem &i) { return !i.IsFolder; }));
    {
        // What the files' reads need is worked out for all of them in one pass over each
        // volume, before the first is sent.
        std::vector<int> files;
        for (const TFtpUploadItem &item : Items)
            if (!item.IsFolder)
                if (const int n = item.FileId ? FLink.GetFileNumber(item.FileId) : item.FileNumber; n >= 0)
                    files.push_back(n);
        FLink.PrepareFiles(files, [this] { return Stopped(); });
    }
    bool completed = false;
    FCompleted = false;
    const TFtpConnection &c = FClient.Connection();
    Log(FtpClientText(13, {c.Host}));
    if (c.Security == TFtpSecurity::Plain)
        Log(FtpPlainWarning(), TFtpLogKind::Warning);
    Log(FtpClientText(17));
    const TFtpResult opened = FClient.Open();
    [&] {
        if (!opened.ok()) {
            if (!Stopped())
                Log(FtpErrorLine(FtpClientText(15), opened), TFtpLogKind::Error);
            FFinalSuccess = false;
            return;
        }
        Log(FtpClientText(14));
        if (Stopped())
            return;
        const QString dest = RemoteResolve(FClient.EntryPath(), RemoteDir);
        FCurrentDir = FClient.EntryPath();
        if (!RemoteDir.trimmed().isEmpty() && RemoteDir.trimmed() != QLatin1String("/")) {
            if (!EnterFolder(dest, true) || Stopped())
                return;
        } else {
            FCurrentDir = dest;
        }
        // The remote path of each row, and rows below a folder that could not be named. A
        // folder is made with the first file written into it, so one whose files were all
        // refused or cleared is not left empty on the server.
        std::vector<QString> paths(Items.size());
        std::vector<bool> dropped(Items.size(), false);
        std::vector<bool> made(Items.size(), false);
        const auto enterFolderOf = [&](const TFtpUploadItem &Item) {
            std::vector<int> unmade;
            for (int f = Item.Parent; f >= 0 && !made[size_t(f)]; f = Items[size_t(f)].Parent)
                unmade.push_back(f);
            for (auto it = unmade.rbegin(); it != unmade.rend(); ++it) {
                Log(FtpClientText(23, {Items[size_t(*it)].Name}));
                if (const QString &found = Items[size_t(*it)].FoundName; !found.isEmpty())
                    Log(QStringLiteral("\"%1\" is uploaded as \"%2\".")
                            .arg(EscapedName(found), EscapedName(paths[size_t(*it)])),
                        TFtpLogKind::Warning);
                // A folder that already exists refuses MKD; entering it decides.
                FClient.MakeDir(paths[size_t(*it)]);
                made[size_t(*it)] = true;
                if (Stopped())
                    return false;
            }
            const QString folder = Item.Parent < 0 ? dest : paths[size_t(Item.Parent)];
            return (folder == FCurrentDir || EnterFolder(folder, false)) && !Stopped();
        };
        for (size_t i = 0; i < Items.size(); ++i) {
            if (Stopped())
                return;
            const TFtpUploadItem &item = Items[i];
            const int parent = item.Parent;
            if (parent >= int(i)) {
                dropped[i] = true;
                continue;
            }
            if (parent >= 0 && dropped[size_t(parent)]) {
                dropped[i] = true;
                continue;
            }
            const QString folder = parent < 0 ? dest : paths[size_t(parent)];
            if (item.IsFolder) {
                const QString refused = CheckRemoteName(item.Name);
                if (!refused.isEmpty()) {
                    Log(QStringLiteral("%1: %2").arg(item.Name, refused), TFtpLogKind::Error);
                    FFinalSuccess = false;
                    dropped[i] = true;
                    continue;
                }
                paths[i] = RemoteJoin(folder, item.Name);
                continue;
            }
            if (!UploadFile(item, enterFolderOf))
                return;
        }
        completed = true;
    }();
    FCompleted = completed && !FAborted;
    // A run that a stop or a failure ended early keeps its bar where the last file it finished
    // left it.
    if (FEnv.Progress)
        FEnv.Progress(FCompleted ? 1.0 : SizeToUpload > 0 ? double(FUploadedSize) / double(SizeToUpload) : 0.0);
    FClient.Close();
    if (!Stopped())
        Log(FtpClientText(58));
    // Files the answers left out are counted at the end, so the last line never says that all
    // arrived.
    const auto skippedLine = [this] {
        return FtpClientText(FSkipped == 1 ? 66 : 67,
                             {FormatNumber(FUploaded), FormatNumber(FFiles), FormatNumber(FSkipped)});
    };
    if (FFinalSuccess) {
        Log(FSkipped > 0 ? skippedLine() : FtpClientText(55),
            FSkipped > 0 ? TFtpLogKind::Warning : TFtpLogKind::Information);
    } else {
        const bool endedOnError = FLastLogError;
        if (FSkipped > 0 && !FAborted)
            Log(skippedLine(), TFtpLogKind::Warning);
        // A run that went through every row did complete; what it left out is said last.
        if (!endedOnError && !(completed && FRefused > 0))
            Log(FtpClientText(56), TFtpLogKind::Error);
        if (FRefused > 0)
            Log(FtpClientText(FRefused == 1 ? 63 : 62, {QString::number(FRefused)}), TFtpLogKind::Error);
    }
    return FFinalSuccess;
}

std::vector<TFtpUploadItem> FtpUploadItems(const TRecoveryFileTree &Tree)
{
    std::vector<TFtpUploadItem> items;
    // Depth-first from the top row: a folder's item is made before its children's.
    struct TStep {
        int Row;
        int ParentItem;
    };
    std::vector<TStep> stack;
    if (Tree.rowCount() == 0)
        return items;
    const TFileTreeRow &top = Tree.Row(0);
    for (auto it = top.Children.rbegin(); it != top.Children.rend(); ++it)
        stack.push_back({*it, -1});
    while (!stack.empty()) {
        const TStep s = stack.back();
        stack.pop_back();
        const TFileTreeRow &r = Tree.Row(s.Row);
        if (!r.Checked)
            continue;
        TFtpUploadItem item;
        item.IsFolder = !r.IsFile;
        item.FileId = r.IsFile ? r.FileId : 0;
        item.Name = r.Name;
        item.FoundName = r.FoundName;
        item.Parent = s.ParentItem;
        items.push_back(item);
        const int index = int(items.size()) - 1;
        for (auto it = r.Children.rbegin(); it != r.Children.rend(); ++it)
            stack.push_back({*it, index});
    }
    return items;
}
