#pragma once
// XML parts of office containers read with QXmlStreamReader. A document type declaration is
// refused outright: these formats never carry one, and refusing it leaves no room for entity
// expansion of any kind.
#include <QString>
#include <QXmlStreamReader>

#include <string>

namespace plendor::decode {

class SafeXml {
public:
    // Without namespace processing names keep their prefix ("x:c"): LocalName takes it off.
    explicit SafeXml(const std::string &bytes, bool namespaces = true)
        : m_reader(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())))
    {
        m_reader.setNamespaceProcessing(namespaces);
        m_reader.setEntityExpansionLimit(0);
    }
    // The next token; NoToken at the end, on an error and at a DTD.
    QXmlStreamReader::TokenType Next()
    {
        if (m_reader.atEnd())
            return QXmlStreamReader::NoToken;
        const QXmlStreamReader::TokenType t = m_reader.readNext();
        if (t == QXmlStreamReader::DTD) {
            m_refused = true;
            return QXmlStreamReader::NoToken;
        }
        if (t == QXmlStreamReader::Invalid)
            return QXmlStreamReader::NoToken;
        return t;
    }
    QXmlStreamReader &Reader() { return m_reader; }
    // False when the part was cut short, malformed or carried a DTD.
    bool Ok() const { return !m_refused && !m_reader.hasError(); }
    QString Error() const
    {
        return m_refused ? QStringLiteral("a document type declaration is not accepted") : m_reader.errorString();
    }

    // The element's name without its prefix.
    QStringView LocalName() const
    {
        const QStringView name = m_reader.name();
        const qsizetype colon = name.lastIndexOf(u':');
        return colon < 0 ? name : name.mid(colon + 1);
    }

private:
    QXmlStreamReader m_reader;
    bool m_refused = false;
};

}  // namespace plendor::decode
