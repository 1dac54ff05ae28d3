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
    explicit SafeXml(const std::string &bytes) : m_reader(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())))
    {
        m_reader.setNamespaceProcessing(true);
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

private:
    QXmlStreamReader m_reader;
    bool m_refused = false;
};

}  // namespace plendor::decode
