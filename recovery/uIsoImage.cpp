#include "recovery/uIsoImage.h"

#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/uNumbers.h"
#include "recovery/uJolietNames.h"
#include "recovery/uRecoveryFileTree.h"
#include "recovery/uVolumeLabel.h"

// The burn_source declaration comes from libisofs: this file does not use libburn.
#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

QString libraryMessage(int code)
{
    const char *m = iso_error_to_msg(code);
    return m ? QString::fromUtf8(m) : QStringLiteral("error %1").arg(code, 0, 16);
}

// The library refuses the name itself (too long, "." or "..", one a sibling has): the
// node alone cannot go in, nothing is wrong with the image.
bool isNameRefusal(int code)
{
    return code == int(ISO_RR_NAME_TOO_LONG) || code == int(ISO_RR_NAME_RESERVED) || code == int(ISO_NODE_NAME_NOT_UNIQUE);
}

void freeBurnSource(burn_source *src)
{
    // What libburn's burn_source_free does, without linking libburn for it.
    if (src && --src->refcount < 1) {
        if (src->free_data)
            src->free_data(src);
        std::free(src);
    }
}

// A found file's or folder's times on its node; an unknown time keeps the time of writing.
void setTimes(IsoNode *Node, const TFileTimes &t)
{
    if (t.Modified)
        iso_node_set_mtime(Node, time_t(t.Modified));
    if (t.Accessed)
        iso_node_set_atime(Node, time_t(t.Accessed));
    if (t.Created)
        iso_node_set_ctime(Node, time_t(t.Created));
}

// The Joliet names of the checked rows whose names Joliet cannot hold whole (too long, or
// with characters it leaves out), by row. Each is unique in its folder among the names the
// folder shows there: its rows', and at the top those of the earlier session Base carries on.
std::map<int, QString> JolietShortNames(const TRecoveryFileTree &Tree, Iso_Image *Base)
{
    std::map<int, QString> out;
    std::vector<int> folders{0};
    while (!folders.empty()) {
        const int folder = folders.back();
        folders.pop_back();
        std::set<QString> taken;
        if (folder == 0 && Base) {
            IsoDirIter *it = nullptr;
            if (iso_dir_get_children(iso_image_get_root(Base), &it) >= 0) {
                IsoNode *node = nullptr;
                while (iso_dir_iter_next(it, &node) == 1)
                    taken.insert(JolietKey(QString::fromUtf8(iso_node_get_name(node))));
                iso_dir_iter_free(it);
            }
        }
        std::vector<int> tooLong;
        for (int child : Tree.Row(folder).Children) {
            const TFileTreeRow &r = Tree.Row(child);
            if (!r.HasCheck || !r.Checked)
                continue;
            if (!r.IsFile)
                folders.push_back(child);
            if (FitsJoliet(r.Name, r.IsFile))
                taken.insert(JolietKey(r.Name));
            else
                tooLong.push_back(child);
        }
        QHash<QString, qint64> numbers;
        for (int child : tooLong) {
            const TFileTreeRow &r = Tree.Row(child);
            const QString name =
                JolietName(r.Name, r.IsFile, [&taken](const QString &Key) { return taken.count(Key) > 0; }, &numbers);
            if (name.isEmpty())
                continue;  // no free number: the row keeps its whole name, which the library cuts
            taken.insert(JolietKey(name));
            out[child] = name;
        }
    }
    return out;
}

}  // namespace

bool IsoLibraryReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = iso_init() >= 0;
        if (ready) {
            // Every name handed to the library is UTF-8, whatever the locale says: else, under
            // a locale of another character set, the Joliet and Rock Ridge names would lose
            // every character beyond it.
            char utf8[] = "UTF-8";
            iso_set_local_charset(utf8, 0);
            // The library's own messages go nowhere: its results reach the log instead.
            char never[] = "NEVER", fatal[] = "NEVER", none[] = "";
            iso_set_msgs_severities(never, fatal, none);
        }
    });
    return ready;
}

int IsoLevelFor(TIsoFileSystem FileSystem, Int64 LargestFile)
{
    if (LargestFile > kIsoExtentLimit)
        return 3;
    return FileSystem == ifsLevel1 ? 1 : 2;
}

QString IsoImageFitProblem(Int64 ImageSize, Int64 Free, bool FatTarget)
{
    if (ImageSize < 0)
        return QStringLiteral("The size of the image cannot be worked out.");
    if (FatTarget && ImageSize > kIsoExtentLimit)
        return QStringLiteral("The image needs %1, but the target's FAT file system cannot hold a file of 4 GB or "
                              "more. Choose a folder on another file system.")
            .arg(FormatSize(true, ImageSize));
    if (Free >= 0 && ImageSize > Free)
        return QStringLiteral("The image needs %1, but the target has only %2 free.")
            .arg(FormatSize(true, ImageSize), FormatSize(true, Free));
    return {};
}

TIsoImage::TIsoImage() : FState(std::make_shared<TIsoRunState>()) {}

TIsoImage::~TIsoImage()
{
    if (FImage)
        iso_image_unref(FImage);
}

bool TIsoImage::Build(const TRecoveryFileTree &Tree, const TRecoveryMasterLink &Link, const TIsoImageOptions &Options,
                      Iso_Image *Base)
{
    Failed.clear();
    Refused.clear();
    Notes.clear();
    Error.clear();
    UnreadVolumes = Tree.UnreadVolumes;
    Doubts.clear();
    FFiles = 0;
    FLargest = 0;
    if (!IsoLibraryReady()) {
        Error = QStringLiteral("The ISO image library cannot be started.");
        return false;
    }
    if (FImage) {
        iso_image_unref(FImage);
        FImage = nullptr;
    }
    // The primary id cut where a character ends; Joliet takes what of it its 16 characters hold.
    const QByteArray label = PrimaryVolumeId(Options.Label);
    int rc = 0;
    if (Base) {
        iso_image_ref(Base);
        FImage = Base;
    } else {
        rc = iso_image_new(label.constData(), &FImage);
    }
    if (rc < 0) {
        Error = QStringLiteral("The image cannot be made: %1").arg(libraryMessage(rc));
        FImage = nullptr;
        return false;
    }
    iso_image_set_volume_id(FImage, label.constData());
    iso_image_set_application_id(FImage, "PLENDOR");
    FJoliet = Options.FileSystem == ifsJoliet;

    // The Joliet names of the names Windows readers cannot show whole, unique in their folders.
    const std::map<int, QString> shortNames = FJoliet ? JolietShortNames(Tree, Base) : std::map<int, QString>{};

    // Parents before children: each row goes under its parent's directory. A row with a
    // Joliet name of its own is two nodes over one stream (its data is written once): the
    // whole name seen only by Rock Ridge and ISO 9660, the Joliet one only by Joliet. Below a
    // folder split that way every node belongs to that one view.
    struct TPending {
        int Row;
        IsoDir *Dir;
        int Hide;  // LIBISO_HIDE_* flags of the view the node belongs to; 0: every view
    };
    std::vector<TPending> pending;
    std::map<int, IsoStream *> streams;  // file rows already given a node: their stream
    std::set<int> refused;                // file rows left out, listed in Refused
    std::set<int> doubted;                // folder rows whose doubt was asked (a row below a split
                                          // folder comes once per view)
    std::vector<IsoDir *> made;           // folders added, parents before their children
    auto pushChildren = [&pending, &Tree](int Row, IsoDir *Dir, int Hide) {
        const std::vector<int> &children = Tree.Row(Row).Children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, Dir, Hide});
    };
    {
        // The files of the image, told to the engine before the first is read, so that what
        // their reads need is worked out in one pass over each volume.
        std::vector<int> files, rows{0};
        while (!rows.empty()) {
            const int row = rows.back();
            rows.pop_back();
            for (const int child : Tree.Row(row).Children) {
                const TFileTreeRow &r = Tree.Row(child);
                if (!r.HasCheck || !r.Checked)
                    continue;
                if (!r.IsFile)
                    rows.push_back(child);
                else if (const int n = Link.GetFileNumber(r.FileId); n >= 0)
                    files.push_back(n);
            }
        }
        Link.PrepareFiles(files);
    }
    pushChildren(0, iso_image_get_root(FImage), 0);
    while (!pending.empty()) {
        const TPending p = pending.back();
        pending.pop_back();
        const TFileTreeRow &r = Tree.Row(p.Row);
        if (!r.HasCheck || !r.Checked || refused.count(p.Row))
            continue;
        // A file whose data is known to be wrong stays out of the image (a failed read would
        // end the whole image): it is listed with the reason, and the other files go on.
        std::shared_ptr<const TFileDataReader> fresh;
        if (r.IsFile && !streams.count(p.Row)) {
            const int n = Link.GetFileNumber(r.FileId);
            const std::shared_ptr<const TFileDataReader> reader =
                n >= 0 && !Link.IsFileWrongNumber(n) ? Link.GetFileReader(n) : nullptr;
            if (const QString why = reader ? reader->Refusal() : QString(); !why.isEmpty()) {
                refused.insert(p.Row);
                Refused << QStringLiteral("%1: not written: %2").arg(Tree.NodePath(p.Row), why);
                continue;
            }
            fresh = reader;
            if (const TFileDoubt doubt = n >= 0 ? Link.GetFileDoubt(n) : TFileDoubt();
                doubt.Kind != TFileDoubtKind::None && !doubt.Reason.isEmpty())
                Doubts.push_back({Tree.NodePath(p.Row), doubt.Reason, doubt.Kind});
        }
        const auto shortened = shortNames.find(p.Row);
        // The views of this row, each with its name.
        std::vector<std::pair<int, QString>> views;
        if (shortened == shortNames.end() || p.Hide == LIBISO_HIDE_ON_JOLIET) {
            views.push_back({p.Hide, r.Name});
        } else if (p.Hide == LIBISO_HIDE_ON_RR) {
            views.push_back({p.Hide, shortened->second});
        } else {
            views.push_back({LIBISO_HIDE_ON_JOLIET, r.Name});
            views.push_back({LIBISO_HIDE_ON_RR, shortened->second});
            Notes << QStringLiteral("Windows shows \"%1\" as \"%2\": %3.")
                         .arg(EscapedName(Tree.NodePath(p.Row)), shortened->second, JolietNameProblem(r.Name, r.IsFile));
        }
        // A name written in another form than found is said once, with the name as it was
        // found: one the tree repaired on its own, and one the user gave in a question.
        if (const bool answered = !r.AnsweredName.isEmpty();
            (answered || !r.FoundName.isEmpty()) && p.Hide != LIBISO_HIDE_ON_RR) {
            const QString &found = answered ? r.AnsweredName : r.FoundName;
            Notes << QStringLiteral("\"%1\" is written as \"%2\": %3.")
                         .arg(EscapedName(found), EscapedName(Tree.NodePath(p.Row)),
                              RenameReason(found, r.Name, r.Symbol, answered));
        }
        for (const auto &[hide, shown] : views) {
            const QByteArray name = shown.toUtf8();
            if (!r.IsFile) {
                IsoDir *dir = nullptr;
                rc = iso_tree_add_new_dir(p.Dir, name.constData(), &dir);
                if (rc < 0 && isNameRefusal(rc)) {
                    // Left out alone with what it holds, said with the reason; the rest goes on.
                    refused.insert(p.Row);
                    Refused << QStringLiteral("%1: not written, nor anything in it: the image cannot hold its name (%2)")
                                   .arg(Tree.NodePath(p.Row), libraryMessage(rc));
                    break;
                }
                if (rc < 0) {
                    // Its files would land elsewhere or nowhere: the row fails with what is below.
                    Failed << QStringLiteral("%1: %2").arg(Tree.NodePath(p.Row), libraryMessage(rc));
                    break;
                }
                iso_node_set_permissions(reinterpret_cast<IsoNode *>(dir), 0755);
                iso_node_set_hidden(reinterpret_cast<IsoNode *>(dir), hide);
                if (r.FileId) {
                    const int n = Link.GetFileNumber(r.FileId);
                    setTimes(reinterpret_cast<IsoNode *>(dir), Link.GetFileTimes(n));
                    // A folder written under its short name, or whose listing was read on past
                    // a broken chain or only in part, is said of as a file is.
                    if (n >= 0 && doubted.insert(p.Row).second)
                        if (const TFileDoubt doubt = Link.GetFileDoubt(n);
                            doubt.Kind != TFileDoubtKind::None && !doubt.Reason.isEmpty())
                            Doubts.push_back({Tree.NodePath(p.Row), doubt.Reason, doubt.Kind});
                }
                made.push_back(dir);
                pushChildren(p.Row, dir, hide);
                continue;
            }
            IsoStream *stream = nullptr;
            if (const auto known = streams.find(p.Row); known != streams.end()) {
                stream = known->second;
                iso_stream_ref(stream);
            } else {
                const int n = Link.GetFileNumber(r.FileId);
                if (n < 0 || Link.IsFileWrongNumber(n)) {
                    Failed << QStringLiteral("%1: the file is no longer in the list of found files")
                                  .arg(Tree.NodePath(p.Row));
                    break;
                }
                std::shared_ptr<const TFileDataReader> reader = fresh ? std::move(fresh) : Link.GetFileReader(n);
                if (!reader) {
                    Failed << QStringLiteral("%1: the file's data cannot be read").arg(Tree.NodePath(p.Row));
                    break;
                }
                FLargest = std::max(FLargest, reader->Size());
                stream = NewFoundFileStream(std::move(reader), Int64(r.FileId), Tree.NodePath(p.Row), FState);
            }
            IsoFile *file = nullptr;
            rc = stream ? iso_tree_add_new_file(p.Dir, name.constData(), stream, &file) : int(ISO_OUT_OF_MEM);
            if (rc < 0) {
                if (stream)
                    iso_stream_unref(stream);
                if (isNameRefusal(rc) && !streams.count(p.Row)) {
                    // A name the image cannot hold costs that file alone.
                    refused.insert(p.Row);
                    Refused << QStringLiteral("%1: not written: the image cannot hold its name (%2)")
                                   .arg(Tree.NodePath(p.Row), libraryMessage(rc));
                    break;
                }
                Failed << QStringLiteral("%1: %2").arg(Tree.NodePath(p.Row), libraryMessage(rc));
                break;
            }
            IsoNode *node = reinterpret_cast<IsoNode *>(file);
            iso_node_set_permissions(node, 0644);
            iso_node_set_hidden(node, hide);
            setTimes(node, Link.GetFileTimes(Link.GetFileNumber(r.FileId)));
            if (streams.emplace(p.Row, stream).second)
                ++FFiles;
        }
    }
    // A folder all of whose files were left out is no folder of found files: it goes too,
    // from the deepest up, as the folder output makes a folder only with its first file.
    if (!refused.empty())
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (iso_dir_get_children_count(*it) == 0)
                iso_node_remove(reinterpret_cast<IsoNode *>(*it));
    FLevel = IsoLevelFor(Options.FileSystem, FLargest);
    if (FLevel == 3)
        Notes << QStringLiteral("A file holds 4 GB or more: the image is written with ISO 9660 level 3 (files in "
                                "several extents).");
    return Failed.isEmpty();
}

iso_write_opts *TIsoImage::MakeWriteOptions(bool SizeOnly) const
{
    IsoWriteOpts *opts = nullptr;
    if (iso_write_opts_new(&opts, 0) < 0)
        return nullptr;
    iso_write_opts_set_iso_level(opts, FLevel);
    // The label as given, as on a disc (its library writes it so): ISO 9660 itself would have
    // only upper-case letters, digits and "_" there, turning "13 Dec 2026" into "13_DEC_2026".
    iso_write_opts_set_relaxed_vol_atts(opts, 1);
    iso_write_opts_set_joliet(opts, FJoliet ? 1 : 0);
    // Rock Ridge as well: readers on Linux then show the found files' own times and names
    // beyond the ISO 9660 and Joliet limits; Windows readers ignore it.
    iso_write_opts_set_rockridge(opts, 1);
    if (FJoliet) {
        iso_write_opts_set_joliet_longer_paths(opts, 1);
        iso_write_opts_set_joliet_long_names(opts, 1);
        // Characters beyond U+FFFF as their UTF-16 pairs, as Windows names hold them, not "_".
        iso_write_opts_set_joliet_utf16(opts, 1);
    }
    // Every directory record (ISO 9660 and Joliet, not only Rock Ridge) carries the found
    // file's or folder's modification time, not the time of writing: Windows readers show
    // that one. Times are written as UTC, which every time zone can be given in.
    iso_write_opts_set_dir_rec_mtime(opts, 1 | 2 | 4);
    iso_write_opts_set_always_gmt(opts, 1);
    if (SizeOnly)
        iso_write_opts_set_will_cancel(opts, 1);
    return opts;
}

Int64 TIsoImage::ComputeSize()
{
    if (!FImage) {
        Error = QStringLiteral("No image was built.");
        return -1;
    }
    int rc = iso_image_update_sizes(FImage);
    if (rc < 0) {
        Error = libraryMessage(rc);
        return -1;
    }
    IsoWriteOpts *opts = MakeWriteOptions(true);
    if (!opts) {
        Error = QStringLiteral("The write options cannot be made.");
        return -1;
    }
    burn_source *src = nullptr;
    rc = iso_image_create_burn_source(FImage, opts, &src);
    iso_write_opts_free(opts);
    if (rc < 0 || !src) {
        Error = libraryMessage(rc);
        return -1;
    }
    const Int64 size = Int64(src->get_size(src));
    src->cancel(src);
    freeBurnSource(src);
    return size;
}
