#pragma once
// What a picture's file name says it is, passed to the helper with a thumbnail request. The
// helper decides by the bytes first; the key only serves formats that carry no signature
// (TGA, headerless fax pages) and the checks a key asks for (an icon's directory).
#include <cstdint>
#include <string_view>

namespace plendor::decode {

enum class PictureKey : std::uint32_t {
    Other = 0,
    Jpeg,
    Tiff,
    Fax,      // fax, g3: CCITT Group 3 rows without a header, unless the bytes are a TIFF
    FaxG4,    // g4
    Gif,
    Png,
    Icon,
    Bitmap,
    Metafile, // wmf, emf
    Targa,    // tga and its other names: icb, vda, vst
    Pcx,
    Sgi,
    Photoshop,
};

// The key of a lower-case extension without its dot.
inline PictureKey PictureKeyOf(std::string_view ext)
{
    struct Pair {
        std::string_view Ext;
        PictureKey Key;
    };
    static constexpr Pair pairs[] = {
        {"jpg", PictureKey::Jpeg},   {"jpeg", PictureKey::Jpeg},   {"jpe", PictureKey::Jpeg},
        {"jfif", PictureKey::Jpeg},  {"tif", PictureKey::Tiff},    {"tiff", PictureKey::Tiff},
        {"fax", PictureKey::Fax},    {"g3", PictureKey::Fax},      {"g4", PictureKey::FaxG4},
        {"gif", PictureKey::Gif},    {"png", PictureKey::Png},     {"ico", PictureKey::Icon},
        {"bmp", PictureKey::Bitmap}, {"dib", PictureKey::Bitmap},  {"wmf", PictureKey::Metafile},
        {"emf", PictureKey::Metafile}, {"tga", PictureKey::Targa}, {"icb", PictureKey::Targa},
        {"vda", PictureKey::Targa},  {"vst", PictureKey::Targa},   {"pcx", PictureKey::Pcx},
        {"pcc", PictureKey::Pcx},    {"sgi", PictureKey::Sgi},     {"rgb", PictureKey::Sgi},
        {"rgba", PictureKey::Sgi},   {"bw", PictureKey::Sgi},      {"psd", PictureKey::Photoshop},
        {"pdd", PictureKey::Photoshop},
    };
    for (const Pair &p : pairs)
        if (p.Ext == ext)
            return p.Key;
    return PictureKey::Other;
}

}  // namespace plendor::decode
