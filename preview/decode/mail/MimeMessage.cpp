#include "preview/decode/mail/MimeMessage.h"

#include <QStringDecoder>

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <mutex>

namespace plendor::mail {

namespace {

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

QString FromUtf8(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

template <typename Visit>
bool Walk(GMimeObject *object, int depth, int &parts, Visit &&visit);

// The line end before a boundary line belongs to the boundary, and it is one line end, CRLF
// or a bare LF. GMime takes its length from the boundary line's own end instead, so in a
// message of CRLF whose part ends in a bare LF it cuts the part's last byte (a base64 part
// then loses its last group), and in the other mixture it keeps a CR. Each part's content is
// a window on the message's bytes: its end is set again from the bytes before the boundary.
void KeepPartEnds(GMimeMessage *message, const GByteArray *array)
{
    const auto at = [array](gint64 i, char c) { return i >= 0 && i < gint64(array->len) && array->data[i] == c; };
    int parts = 0;
    Walk(g_mime_message_get_mime_part(message), 0, parts, [&](GMimeObject *object) {
        if (!GMIME_IS_PART(object))
            return true;
        GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(object));
        GMimeStream *window = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
        if (!window || !GMIME_IS_STREAM_MEM(window) || g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(window)) != array)
            return true;
        const gint64 start = window->bound_start, end = window->bound_end;
        // GMime cut one or two bytes before the line that starts the boundary ("--").
        gint64 boundary = -1;
        for (gint64 b : {end + 1, end + 2})
            if (at(b - 1, '\n') && at(b, '-') && at(b + 1, '-'))
                boundary = b;
        if (boundary < 0)
            return true;  // the part ran to the end of the message
        const gint64 kept = std::max(start, boundary - (at(boundary - 2, '\r') ? 2 : 1));
        if (kept != end)
            g_mime_stream_set_bounds(window, start, kept);
        return true;
    });
}

// The message parsed from the bytes, copied once into the memory stream GMime reads.
GPtr<GMimeMessage> Parse(QByteArrayView bytes, const QByteArray &fallback = kDefaultFallback)
{
    InitMime();
    GByteArray *array = g_byte_array_new();
    g_byte_array_append(array, reinterpret_cast<const guint8 *>(bytes.data()), guint(bytes.size()));
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    // Parts' contents stay windows on the bytes (KeepPartEnds moves their ends).
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    // Raw 8-bit header text: UTF-8 when it is valid, else the fallback charset.
    GMimeParserOptions *options = g_mime_parser_options_new();
    const char *charsets[] = {"UTF-8", fallback.constData(), nullptr};
    g_mime_parser_options_set_fallback_charsets(options, charsets);
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    g_mime_parser_options_free(options);
    if (message)
        KeepPartEnds(message.get(), array);
    return message;
}

// A part's content with its transfer encoding undone.
QByteArray DecodedContent(GMimeObject *object)
{
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    if (GMIME_IS_PART(object)) {
        GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(object));
        if (!content)
            return {};
        g_mime_data_wrapper_write_to_stream(content, out.get());
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (!inner)
            return {};
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out.get());
    } else {
        return {};
    }
    GByteArray *a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char *>(a->data), qsizetype(a->len));
}

// Text in the part's charset as Unicode; without a charset UTF-8 when it is valid, else the
// fallback charset.
QString DecodedText(GMimeObject *object, const QByteArray &fallback)
{
    const QByteArray bytes = DecodedContent(object);
    const char *charset = g_mime_object_get_content_type_parameter(object, "charset");
    if (charset && *charset) {
        const char *canon = g_mime_charset_canon_name(charset);
        GMimeStream *mem = g_mime_stream_mem_new();
        GPtr<GMimeStream> outStream(mem);
        GPtr<GMimeStream> filtered(g_mime_stream_filter_new(mem));
        GPtr<GMimeFilter> convert(g_mime_filter_charset_new(canon, "UTF-8"));
        if (convert) {
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), convert.get());
            g_mime_stream_write(filtered.get(), bytes.constData(), size_t(bytes.size()));
            g_mime_stream_flush(filtered.get());
            GByteArray *a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
            return QString::fromUtf8(reinterpret_cast<const char *>(a->data), qsizetype(a->len));
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder legacy(fallback.constData());
    return legacy.isValid() ? legacy.decode(bytes) : QString::fromLatin1(bytes);
}

QString FileNameOf(GMimeObject *object)
{
    if (GMIME_IS_PART(object))
        return FromUtf8(g_mime_part_get_filename(GMIME_PART(object)));
    // A forwarded message kept as a file: its disposition or type names it.
    if (GMimeContentDisposition *d = g_mime_object_get_content_disposition(object))
        if (const char *f = g_mime_content_disposition_get_parameter(d, "filename"))
            return FromUtf8(f);
    return FromUtf8(g_mime_object_get_content_type_parameter(object, "name"));
}

// The walk of the parts in pre-order, bounded in depth and count. Visit returns false to end
// the walk.
template <typename Visit>
bool Walk(GMimeObject *object, int depth, int &parts, Visit &&visit)
{
    if (!object || depth > kMaxDepth || ++parts > kMaxParts)
        return false;
    if (!visit(object))
        return false;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *mp = GMIME_MULTIPART(object);
        const int n = g_mime_multipart_get_count(mp);
        for (int i = 0; i < n; ++i)
            if (!Walk(g_mime_multipart_get_part(mp, i), depth + 1, parts, visit))
                return false;
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner && !Walk(g_mime_message_get_mime_part(inner), depth + 1, parts, visit))
            return false;
    }
    return true;
}

// The HTML a part shows, when it has one: an HTML text part itself, or the HTML a multipart
// inside it shows (the usual mail with pictures sends multipart/related { text/html, image }
// as the rich alternative).
GMimeObject *HtmlIn(GMimeObject *object, int depth)
{
    if (!object || depth > kMaxDepth)
        return nullptr;
    GMimeContentType *t = g_mime_object_get_content_type(object);
    if (t && g_mime_content_type_is_type(t, "text", "html"))
        return object;
    if (!GMIME_IS_MULTIPART(object))
        return nullptr;
    GMimeMultipart *mp = GMIME_MULTIPART(object);
    const int n = g_mime_multipart_get_count(mp);
    for (int i = 0; i < n; ++i)
        if (GMimeObject *html = HtmlIn(g_mime_multipart_get_part(mp, i), depth + 1))
            return html;
    return nullptr;
}

// GMime answers a multipart/alternative as the body and leaves the choice to us: its HTML
// version when it has one, also one inside a related or nested part, else its plain text.
GMimeObject *ChosenBody(GMimeObject *body)
{
    for (int depth = 0; body && GMIME_IS_MULTIPART(body) && depth < kMaxDepth; ++depth) {
        GMimeMultipart *mp = GMIME_MULTIPART(body);
        GMimeObject *html = nullptr, *plain = nullptr, *nested = nullptr;
        const int n = g_mime_multipart_get_count(mp);
        for (int i = 0; i < n && !html; ++i) {
            GMimeObject *p = g_mime_multipart_get_part(mp, i);
            GMimeContentType *t = g_mime_object_get_content_type(p);
            if (!t)
                continue;
            if (g_mime_content_type_is_type(t, "text", "html"))
                html = p;
            else if (g_mime_content_type_is_type(t, "text", "*"))
                plain = plain ? plain : p;
            else if (GMIME_IS_MULTIPART(p)) {
                html = HtmlIn(p, depth + 1);
                nested = nested ? nested : p;
            }
        }
        body = html ? html : plain ? plain : nested;
    }
    return body;
}

// The file name extensions of the types an inline part usually has; the first is the one a
// name is given.
QStringList ExtensionsOfType(const QString &type)
{
    static const struct {
        const char *Type, *Extensions;
    } known[] = {
        {"image/jpeg", "jpg jpeg jpe jfif"}, {"image/pjpeg", "jpg jpeg jpe jfif"}, {"image/png", "png"},
        {"image/gif", "gif"}, {"image/bmp", "bmp dib"}, {"image/x-bmp", "bmp dib"}, {"image/x-ms-bmp", "bmp dib"},
        {"image/tiff", "tif tiff"}, {"image/webp", "webp"}, {"image/svg+xml", "svg"}, {"image/x-icon", "ico"},
        {"image/vnd.microsoft.icon", "ico"}, {"image/avif", "avif"}, {"image/heic", "heic"},
        {"application/pdf", "pdf"}, {"application/zip", "zip"}, {"audio/mpeg", "mp3"}, {"audio/wav", "wav"},
        {"audio/x-wav", "wav"}, {"video/mp4", "mp4"}, {"text/calendar", "ics"},
    };
    for (const auto &k : known)
        if (type == QLatin1String(k.Type))
            return QString::fromLatin1(k.Extensions).split(u' ');
    // Another picture type: its subtype, when that reads as an extension ("image/x-pcx" no).
    if (type.startsWith(QLatin1String("image/"))) {
        const QString sub = type.mid(6);
        bool plain = !sub.isEmpty() && sub.size() <= 8;
        for (const QChar c : sub)
            plain = plain && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
        if (plain)
            return {sub};
    }
    return {};
}

// A picture that an HTML body shows by its Content-Id often carries no file name: it is listed
// with its attachments under a name made of its Content-Id, so the body can reach it and the
// user can save it. The identifier's own dots (part1.06090408.01060107@host, as most mail
// programs write it) make no extension: the name ends in the extension of the part's type
// unless it already has one of that type (image001.png@01D2...).
QString InlineNameOf(GMimeObject *object)
{
    if (!GMIME_IS_PART(object))
        return {};
    GMimeContentType *t = g_mime_object_get_content_type(object);
    if (!t || g_mime_content_type_is_type(t, "text", "*"))
        return {};
    QString id = QString::fromUtf8(g_mime_object_get_content_id(object)).trimmed();
    if (id.isEmpty())
        return {};
    id = id.section(u'@', 0, 0);
    if (id.isEmpty())
        return {};
    char *mime = g_mime_content_type_get_mime_type(t);
    const QStringList extensions = ExtensionsOfType(QString::fromUtf8(mime).toLower());
    g_free(mime);
    const qsizetype dot = id.lastIndexOf(u'.');
    const QString suffix = dot >= 0 ? id.mid(dot + 1).toLower() : QString();
    if (!extensions.isEmpty() && !extensions.contains(suffix))
        id += u'.' + extensions.front();
    return id;
}

// A part's name as an attachment: its file name, or the name of an inline picture; empty for a
// part that is no attachment.
QString AttachmentNameOf(GMimeObject *object)
{
    const QString name = FileNameOf(object);
    return name.isEmpty() ? InlineNameOf(object) : name;
}

// An address header decoded (RFC 2047) into its entries. GMime's address parser leaves an
// encoded word that holds a whole "name <address>" undecoded (or splits it); such a header
// is decoded as text first and then parsed.
QStringList AddressesOf(GMimeMessage *message, GMimeAddressType type, const char *header)
{
    QStringList out;
    bool encodedLeft = false;
    if (InternetAddressList *list = g_mime_message_get_addresses(message, type)) {
        const int n = internet_address_list_length(list);
        for (int i = 0; i < n; ++i) {
            char *s = internet_address_to_string(internet_address_list_get_address(list, i), nullptr, FALSE);
            const QString entry = FromUtf8(s);
            g_free(s);
            encodedLeft = encodedLeft || entry.contains(QLatin1String("=?"));
            out << entry;
        }
    }
    if (!encodedLeft)
        return out;
    // The header's value as GMime gives it is decoded text.
    const char *decoded = g_mime_object_get_header(GMIME_OBJECT(message), header);
    const QString text = FromUtf8(decoded).simplified();
    out.clear();
    if (InternetAddressList *list = internet_address_list_parse(nullptr, decoded ? decoded : "")) {
        const int n = internet_address_list_length(list);
        for (int i = 0; i < n; ++i) {
            char *s = internet_address_to_string(internet_address_list_get_address(list, i), nullptr, FALSE);
            out << FromUtf8(s);
            g_free(s);
        }
        g_object_unref(list);
    }
    if (out.isEmpty() && !text.isEmpty())
        out << text;
    return out;
}

QString Trimmed(const char *s)
{
    return FromUtf8(s).trimmed();
}

}  // namespace

void InitMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QByteArray FallbackCharsetOf(quint32 codePage)
{
    if (codePage == 932)
        return "Shift_JIS";
    if (codePage >= 437 && codePage <= 65000) {
        const QByteArray name = "windows-" + QByteArray::number(codePage);
        if (QStringDecoder(name.constData()).isValid())
            return name;
    }
    return kDefaultFallback;
}

bool ReadMail(QByteArrayView bytes, TMail &mail, const QByteArray &fallback)
{
    mail = TMail{};
    GPtr<GMimeMessage> message = Parse(bytes, fallback);
    if (!message)
        return false;
    mail.Header.sFrom = AddressesOf(message.get(), GMIME_ADDRESS_TYPE_FROM, "From").join(QStringLiteral(", "));
    mail.Header.ToList = AddressesOf(message.get(), GMIME_ADDRESS_TYPE_TO, "To");
    mail.Header.sTo = mail.Header.ToList.join(QStringLiteral(", "));
    mail.Header.sTheme = FromUtf8(g_mime_message_get_subject(message.get()));
    if ((mail.Header.sFrom + mail.Header.sTo + mail.Header.sTheme).trimmed().isEmpty())
        return false;

    GMimeObject *body = ChosenBody(g_mime_message_get_body(message.get()));
    int parts = 0;
    Walk(g_mime_message_get_mime_part(message.get()), 0, parts, [&](GMimeObject *object) {
        const QString name = AttachmentNameOf(object);
        if (!name.isEmpty()) {
            TMailAttachName a;
            a.Text = name;
            a.ID = Trimmed(g_mime_object_get_header(object, "X-Attachment-Id"));
            a.ContentId = Trimmed(g_mime_object_get_content_id(object));
            if (GMIME_IS_PART(object))
                a.Location = Trimmed(g_mime_part_get_content_location(GMIME_PART(object)));
            if (GMimeContentType *t = g_mime_object_get_content_type(object)) {
                char *mime = g_mime_content_type_get_mime_type(t);
                a.MimeType = FromUtf8(mime).toLower();
                g_free(mime);
            }
            mail.Attach.Names.append(a);
        } else if (object == body) {
            mail.Text.Body = DecodedText(object, fallback).trimmed();
            GMimeContentType *t = g_mime_object_get_content_type(object);
            mail.Text.IsHtml = t && g_mime_content_type_is_type(t, "text", "html");
        }
        return true;
    });
    mail.Attach.iStart = 0;
    mail.Attach.iSize = bytes.size();
    return true;
}

QByteArray GetAttachFromMail(QByteArrayView bytes, int number)
{
    if (number < 0)
        return {};
    GPtr<GMimeMessage> message = Parse(bytes);
    if (!message)
        return {};
    int counter = 0, parts = 0;
    QByteArray result;
    Walk(g_mime_message_get_mime_part(message.get()), 0, parts, [&](GMimeObject *object) {
        if (AttachmentNameOf(object).isEmpty())
            return true;
        if (counter++ != number)
            return true;
        result = DecodedContent(object);
        return false;
    });
    return result;
}

}  // namespace plendor::mail
