// The small tree of elements and texts that the XML importers (songs and Bibles) read a document into, so readers
// can look at children by local name. Comments and processing instructions are left out, CDATA counts as text,
// and nesting is bounded so that no walk over the tree can exhaust the stack.
#pragma once

#include <QString>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

#include <vector>

namespace sorel {

// Deeper documents are refused rather than walked recursively until the stack ends.
inline constexpr int maxXmlDepth = 256;

struct XmlNode {
    bool isText = false;
    // Local name of an element, content of a text.
    QString value;
    QXmlStreamAttributes attributes;
    std::vector<XmlNode> children;
    // The element's name with its prefix, as written ("x:note"); empty for a text.
    QString qualifiedName;

    QString attribute(const QString& name) const { return attributes.value(name).toString(); }
    bool hasAttribute(const QString& name) const { return attributes.hasAttribute(name); }
};

// Whether texts of white space alone (the indentation between elements) are kept as text nodes.
enum class XmlBlankTexts { keep, drop };

// The root element of the document. Throws ImportFormatError "Fichier XML illisible : " followed by the parser's
// message, the file's name (`source`, when given), line and column, for a document that does not parse, nests
// deeper than `maxXmlDepth` or has no root element.
XmlNode parseXmlTree(const QString& text, const QString& source = {}, XmlBlankTexts blanks = XmlBlankTexts::keep);

// The same tree always read through the full reader, without the quick pass `parseXmlTree` takes for a plainly
// written text.
XmlNode parseXmlTreeWithReader(const QString& text, const QString& source, XmlBlankTexts blanks);

// That failure for a reader that stopped where `reader` stands.
[[noreturn]] void throwUnreadableXml(const QString& detail, const QXmlStreamReader& reader, const QString& source);

} // namespace sorel
