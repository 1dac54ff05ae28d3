/*
 * Reads OLE2 compound files held in memory through libgsf. Open checks the eight-byte signature,
 * wraps the bytes in a memory input that does not take them over, and parses the root storage. The
 * resulting State keeps both objects alive for HasStream, ReadStream, Members and Summary, which
 * all start from that root. GLib objects are held in GPtr, so each is released with g_object_unref
 * when it goes out of scope.
 */
#include "preview/decode/cfb/CompoundFile.h"

#include <gsf/gsf.h>

#include <cstring>
#include <mutex>

namespace plendor::decode {

namespace {

void InitGsf()
{
    // call_once makes gsf_init run a single time, even when several threads open files at once.
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

template <typename T>
struct GUnref {
    void operator()(T *p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

// Timestamps go through libgsf's formatter, strings are taken as they are, and any other type goes
// through GLib's string transform; a null value or a failed transform gives an empty string.
std::string ValueText(const GValue *value)
{
    if (!value)
        return {};
    if (G_VALUE_HOLDS(value, GSF_TIMESTAMP_TYPE)) {
        const auto *ts = static_cast<const GsfTimestamp *>(g_value_get_boxed(value));
        if (!ts)
            return {};
        gchar *s = gsf_timestamp_as_string(ts);
        std::string out = s ? s : "";
        g_free(s);
        return out;
    }
    if (G_VALUE_HOLDS_STRING(value)) {
        const char *s = g_value_get_string(value);
        return s ? s : "";
    }
    GValue text = G_VALUE_INIT;
    g_value_init(&text, G_TYPE_STRING);
    std::string out;
    if (g_value_transform(value, &text)) {
        const char *s = g_value_get_string(&text);
        out = s ? s : "";
    }
    g_value_unset(&text);
    return out;
}

// Callback for gsf_doc_meta_data_foreach: key is the property's name and prop its entry; a name
// seen again overwrites the earlier value.
void CollectProperty(gpointer key, gpointer prop, gpointer data)
{
    auto *out = static_cast<std::map<std::string, std::string> *>(data);
    const char *name = static_cast<const char *>(key);
    if (!name)
        return;
    (*out)[name] = ValueText(gsf_doc_prop_get_val(static_cast<GsfDocProp *>(prop)));
}

}  // namespace

bool HasCompoundSignature(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), sig, 8) == 0;
}

struct CompoundFile::State {
    // Root is declared after Input, so it is destroyed first, while the input it reads from still
    // exists.
    GPtr<GsfInput> Input;
    GPtr<GsfInfile> Root;
};

CompoundFile::CompoundFile(std::unique_ptr<State> state) : d(std::move(state)) {}
CompoundFile::~CompoundFile() = default;

std::unique_ptr<CompoundFile> CompoundFile::Open(std::span<const std::uint8_t> bytes, std::string *error)
{
    InitGsf();
    if (!HasCompoundSignature(bytes)) {
        if (error)
            *error = "no compound file";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    // FALSE leaves the bytes owned by the caller, which is why they must outlive the file.
    state->Input.reset(gsf_input_memory_new(bytes.data(), gsf_off_t(bytes.size()), FALSE));
    if (!state->Input) {
        if (error)
            *error = "out of memory";
        return nullptr;
    }
    GError *err = nullptr;
    state->Root.reset(gsf_infile_msole_new(state->Input.get(), &err));
    if (!state->Root) {
        // The message is copied into *error before the GError is freed.
        if (error)
            *error = err && err->message ? err->message : "the compound file is damaged";
        if (err)
            g_error_free(err);
        return nullptr;
    }
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(state)));
}

bool CompoundFile::HasStream(const std::string &name) const
{
    GPtr<GsfInput> child(gsf_infile_child_by_name(d->Root.get(), name.c_str()));
    return bool(child);
}

bool CompoundFile::ReadStream(const std::string &name, std::vector<std::uint8_t> &out, std::size_t cap) const
{
    out.clear();
    GPtr<GsfInput> child(gsf_infile_child_by_name(d->Root.get(), name.c_str()));
    if (!child)
        return false;
    const gsf_off_t size = gsf_input_size(child.get());
    // The size is checked against cap before anything is allocated, so an oversized stream costs
    // no memory.
    if (size < 0 || std::uint64_t(size) > cap)
        return false;
    out.resize(std::size_t(size));
    std::size_t at = 0;
    while (at < out.size()) {
        // At most 1 MiB is read per call into the presized buffer: a 2.5 MiB stream takes reads of
        // 1, 1 and 0.5 MiB. A failed read empties out, so no partial stream is returned.
        const std::size_t n = std::min<std::size_t>(out.size() - at, 1u << 20);
        if (!gsf_input_read(child.get(), n, out.data() + at)) {
            out.clear();
            return false;
        }
        at += n;
    }
    return true;
}

namespace {

void CollectMembers(GsfInfile *storage, const std::string &prefix, int depth, int maxDepth, std::size_t maxEntries,
                    std::vector<CompoundFile::Member> &out)
{
    const int n = gsf_infile_num_children(storage);
    // The entry limit is checked before each child, inside recursion too, so once out is full
    // every level stops adding.
    for (int i = 0; i < n && out.size() < maxEntries; ++i) {
        GPtr<GsfInput> child(gsf_infile_child_by_index(storage, i));
        if (!child)
            continue;
        const char *name = gsf_infile_name_by_index(storage, i);
        CompoundFile::Member m;
        m.Path = prefix + (name ? name : "");
        // A child counts as a storage only when it is an infile that reports a non-negative child
        // count; its size is then -1.
        m.IsStorage = GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        m.Size = m.IsStorage ? -1 : std::int64_t(gsf_input_size(child.get()));
        // The path is copied before m is moved into out, because the recursion still needs it
        // after the move.
        const std::string path = m.Path;
        out.push_back(std::move(m));
        // Children at depth maxDepth are listed but not opened. A storage "A" holding a stream "B"
        // gives "A" and then "A/B".
        if (out.back().IsStorage && depth < maxDepth)
            CollectMembers(GSF_INFILE(child.get()), path + "/", depth + 1, maxDepth, maxEntries, out);
    }
}

}  // namespace

std::vector<CompoundFile::Member> CompoundFile::Members(std::size_t maxEntries, int maxDepth) const
{
    std::vector<Member> out;
    CollectMembers(d->Root.get(), std::string(), 0, maxDepth, maxEntries, out);
    return out;
}

std::map<std::string, std::string> CompoundFile::Summary() const
{
    std::map<std::string, std::string> out;
    // Both summary streams are read into one metadata object, so properties from the second join
    // those of the first.
    GPtr<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    for (const char *name : {"\005SummaryInformation", "\005DocumentSummaryInformation"}) {
        GPtr<GsfInput> stream(gsf_infile_child_by_name(d->Root.get(), name));
        if (!stream)
            continue;
        GError *err = gsf_doc_meta_data_read_from_msole(meta.get(), stream.get());
        // A read error is dropped, and the other stream is still tried.
        if (err)
            g_error_free(err);
    }
    gsf_doc_meta_data_foreach(meta.get(), CollectProperty, &out);
    return out;
}

}  // namespace plendor::decode
