#include "recovery/uIsoImage.h"

#include "_shared_units/units/uNumbers.h"
#include "recovery/uRecoveryFileTree.h"

// The burn_source declaration comes from libisofs: this file does not use libburn.
#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

QString libraryMessage(int code)
{
    const char *m = iso_error_to_msg(code);
    return m ? QString::fromUtf8(m) : QStringLiteral("error %1").arg(code, 0, 16);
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

}  // namespace

bool IsoLibraryReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = iso_init() >= 0;
        if (ready) {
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

bool TIsoImage::Build(const TRecoveryFileTree &Tree, const TRecoveryMasterLink &Link, const TIsoImageOptions &Options)
{
    Failed.clear();
    Notes.clear();
    Error.clear();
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
    const QByteArray label = Options.Label.trimmed().left(16).toUtf8();
    int rc = iso_image_new(label.constData(), &FImage);
    if (rc < 0) {
        Error = QStringLiteral("The image cannot be made: %1").arg(libraryMessage(rc));
        FImage = nullptr;
        return false;
    }
    iso_image_set_volume_id(FImage, label.constData());
    iso_image_set_application_id(FImage, "PLENDOR");
    FJoliet = Options.FileSystem == ifsJoliet;

    // Parents before children: each row goes under its parent's directory.
    struct TPending {
        int Row;
        IsoDir *Dir;
    };
    std::vector<TPending> pending;
    const TFileTreeRow &top = Tree.Row(0);
    for (auto it = top.Children.rbegin(); it != top.Children.rend(); ++it)
        pending.push_back({*it, iso_image_get_root(FImage)});
    while (!pending.empty()) {
        const TPending p = pending.back();
        pending.pop_back();
        const TFileTreeRow &r = Tree.Row(p.Row);
        if (!r.HasCheck || !r.Checked)
            continue;
        const QByteArray name = r.Name.toUtf8();
        if (!r.IsFile) {
            IsoDir *dir = nullptr;
            rc = iso_tree_add_new_dir(p.Dir, name.constData(), &dir);
            if (rc < 0) {
                // Its files would land elsewhere or nowhere: the row fails with what is below.
                Failed << QStringLiteral("%1: %2").arg(Tree.NodePath(p.Row), libraryMessage(rc));
                continue;
            }
            iso_node_set_permissions(reinterpret_cast<IsoNode *>(dir), 0755);
            for (auto it = r.Children.rbegin(); it != r.Children.rend(); ++it)
                pending.push_back({*it, dir});
            continue;
        }
        const int n = Link.GetFileNumber(r.FileId);
        if (n < 0 || Link.IsFileWrongNumber(n)) {
            Failed << QStringLiteral("%1: the file is no longer in the list of found files").arg(Tree.NodePath(p.Row));
            continue;
        }
        std::shared_ptr<const TFileDataReader> reader = Link.GetFileReader(n);
        if (!reader) {
            Failed << QStringLiteral("%1: the file's data cannot be read").arg(Tree.NodePath(p.Row));
            continue;
        }
        FLargest = std::max(FLargest, reader->Size());
        IsoStream *stream = NewFoundFileStream(std::move(reader), Int64(r.FileId), Tree.NodePath(p.Row), FState);
        IsoFile *file = nullptr;
        rc = stream ? iso_tree_add_new_file(p.Dir, name.constData(), stream, &file) : int(ISO_OUT_OF_MEM);
        if (rc < 0) {
            if (stream)
                iso_stream_unref(stream);
            Failed << QStringLiteral("%1: %2").arg(Tree.NodePath(p.Row), libraryMessage(rc));
            continue;
        }
        const TFileTimes t = Link.GetFileTimes(n);
        IsoNode *node = reinterpret_cast<IsoNode *>(file);
        iso_node_set_permissions(node, 0644);
        if (t.Modified)
            iso_node_set_mtime(node, time_t(t.Modified));
        if (t.Accessed)
            iso_node_set_atime(node, time_t(t.Accessed));
        if (t.Created)
            iso_node_set_ctime(node, time_t(t.Created));
        ++FFiles;
    }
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
    iso_write_opts_set_joliet(opts, FJoliet ? 1 : 0);
    // Rock Ridge as well: readers on Linux then show the found files' own times and names
    // beyond the ISO 9660 and Joliet limits; Windows readers ignore it.
    iso_write_opts_set_rockridge(opts, 1);
    if (FJoliet)
        iso_write_opts_set_joliet_longer_paths(opts, 1);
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
