// Windows contact files: the elements are matched by local name, so "c:Name" and a default
// namespace read alike. A document with a DTD is refused before anything of it is used.
#include "preview/contacts/uContactReaders.h"

#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace {

// An element of the parsed document: its local name, all character data directly inside it joined
// together, and its child elements in document order. Each child is owned by its parent, so
// freeing the root frees the whole tree.
struct TNode {
    QString Name;
    QString Text;
    std::vector<std::unique_ptr<TNode>> Children;

    // Returns the first child with that local name, or null. Later siblings of the same name are
    // reached only through Children.
    const TNode *Child(QStringView name) const
    {
        for (const auto &c : Children)
            if (c->Name == name)
                return c.get();
        return nullptr;
    }
    // Gives an empty string both for a missing child and for a child without text, so callers
    // cannot tell the two apart.
    QString ChildText(QStringView name) const
    {
        const TNode *c = Child(name);
        return c ? c->Text : QString();
    }
};

// Walks the path one child name at a time, taking the first match at each step. For example,
// {PositionCollection, Position, Company} gives the text of the first Company under the first
// Position. A missing step gives an empty string.
QString TextAt(const TNode *n, std::initializer_list<QStringView> path)
{
    for (QStringView p : path) {
        if (!n)
            return {};
        n = n->Child(p);
    }
    return n ? n->Text : QString();
}

// Same walk as TextAt, but returns the node; once a step misses, n stays null for the remaining
// names.
const TNode *NodeAt(const TNode *n, std::initializer_list<QStringView> path)
{
    for (QStringView p : path)
        n = n ? n->Child(p) : nullptr;
    return n;
}

// The text elements of an address, in order.
QStringList TextElements(const TNode &a)
{
    // Only leaf children with text count, so a nested element such as a LabelCollection is left
    // out of the lines.
    QStringList lines;
    for (const auto &c : a.Children)
        if (c->Children.empty() && !c->Text.isEmpty())
            lines << c->Text;
    return lines;
}

std::unique_ptr<TNode> Parse(QByteArrayView bytes)
{
    // fromRawData wraps the caller's bytes without copying them; this is fine because the reader
    // lives only within this call.
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), bytes.size()));
    std::unique_ptr<TNode> root;
    // The open elements, innermost last, as raw pointers into the tree that root owns.
    std::vector<TNode *> stack;
    qint64 elements = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return nullptr;  // no document type, so no entity of any kind
        // An entity reference reported as a token refuses the document too, so no text ever comes
        // from an entity.
        case QXmlStreamReader::EntityReference:
            return nullptr;
        case QXmlStreamReader::StartElement: {
            // Depth is checked before the push, so at most kMaxXmlDepth elements are open at once.
            // The element count bounds the total work.
            if (int(stack.size()) >= kMaxXmlDepth || ++elements > 1'000'000)
                return nullptr;
            auto node = std::make_unique<TNode>();
            node->Name = xml.name().toString();
            TNode *raw = node.get();
            if (stack.empty()) {
                // A second top-level element refuses the document; root holds the only one.
                if (root)
                    return nullptr;
                root = std::move(node);
            } else {
                stack.back()->Children.push_back(std::move(node));
            }
            stack.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.empty())
                stack.pop_back();
            break;
        // Text goes to the innermost open element only, so a child's text never reaches its
        // parent. Text that arrives in several Characters tokens joins up.
        case QXmlStreamReader::Characters:
            if (!stack.empty())
                stack.back()->Text += xml.text();
            break;
        default: break;
        }
    }
    // A well-formedness error anywhere, even after the root has closed, discards the whole tree.
    if (xml.hasError() || !root)
        return nullptr;
    return root;
}

}  // namespace

// Appends exactly one contact whenever the document parses, even when every field is empty, and
// returns true. When parsing fails it appends nothing and returns false.
bool ReadContactXml(QByteArrayView Bytes, TContactInfos &Infos)
{
    const std::unique_ptr<TNode> e = Parse(Bytes);
    if (!e)
        return false;
    TContactInfo c;
    const TNode *name = NodeAt(e.get(), {u"NameCollection", u"Name"});
    c.sFormattedName = name ? name->ChildText(u"FormattedName") : QString();
    // With no FormattedName, the name is built from given and family name. Given "Ann" and no
    // family name gives "Ann " with a trailing blank; both empty give a single blank, which is not
    // an empty name.
    if (c.sFormattedName.isEmpty()) {
        const QString given = name ? name->ChildText(u"GivenName").trimmed() : QString();
        const QString family = name ? name->ChildText(u"FamilyName").trimmed() : QString();
        c.sFormattedName = given + QLatin1Char(' ') + family;
    }
    c.sNickName = name ? name->ChildText(u"NickName") : QString();
    c.sCompany = TextAt(e.get(), {u"PositionCollection", u"Position", u"Company"});
    c.sJobTitle = TextAt(e.get(), {u"PositionCollection", u"Position", u"JobTitle"});
    // One entry per child of the collection, in order, including empty strings for children that
    // lack the field.
    auto list = [&](QStringView collection, QStringView field) {
        QStringList out;
        if (const TNode *col = e->Child(collection))
            for (const auto &item : col->Children)
                out << item->ChildText(field);
        return out;
    };
    c.sEmails = list(u"EmailAddressCollection", u"Address");
    c.sPhones = list(u"PhoneNumberCollection", u"Number");
    c.sUrls = list(u"UrlCollection", u"Value");
    if (const TNode *col = e->Child(u"PhysicalAddressCollection")) {
        // Every address labelled Business adds its lines to the work address, so several business
        // addresses run together. Of the other addresses, only the first one that has any text
        // lines becomes home.
        for (const auto &a : col->Children) {
            const QString label = TextAt(a.get(), {u"LabelCollection", u"Label"});
            if (label == QLatin1String("Business"))
                c.sWorkAddress << TextElements(*a);
            else if (c.sHomeAddress.isEmpty())
                c.sHomeAddress = TextElements(*a);
        }
    }
    c.sNotes = e->ChildText(u"Notes");
    const TNode *photo = NodeAt(e.get(), {u"PhotoCollection", u"Photo"});
    if (photo) {
        c.sPictureUrl = photo->ChildText(u"Url");
        // Qt's default base64 decoding skips characters outside the alphabet, so a value wrapped
        // over several lines still decodes.
        c.sPictureValue = QByteArray::fromBase64(photo->ChildText(u"Value").toLatin1());
    }
    Infos.append(c);
    return true;
}

bool IsVCardFile(const QString &FileName)
{
    // Takes the text after the last dot and lowercases it. The contains check keeps a name without
    // any dot, such as "vcf", from matching.
    const QString ext = FileName.section(QLatin1Char('.'), -1).toLower();
    return FileName.contains(QLatin1Char('.')) && (ext == QLatin1String("vcard") || ext == QLatin1String("vcf"));
}

bool ReadContacts(QByteArrayView Bytes, TContactInfos &Infos, TFileType FileType)
{
    // Any type other than ftVCard is read as a Windows contact XML file.
    return FileType == ftVCard ? ReadVCards(Bytes, Infos) : ReadContactXml(Bytes, Infos);
}
