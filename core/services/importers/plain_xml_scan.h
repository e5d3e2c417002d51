// A single quick pass over an XML text that is written plainly, as this system writes its own documents: it
// tells whether the whole text is well-formed and gives the text of one wanted element, at a small part of the
// cost of a full XML reader. "Plain" is a subset of XML: an optional declaration of version 1.0, elements and
// attributes with ASCII names without a prefix, texts, comments, CDATA sections, the five predefined entities and
// character references. Anything else (a doctype, a processing instruction, namespaces, another entity, a
// character XML forbids, a carriage return in the wanted text), and every fault, makes the scan give up: the
// caller then reads the text with a full reader, which accepts more and words the faults.
#pragma once

#include "core/services/importers/xml_tree.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

namespace sorel {

struct PlainXmlScan {
    // The whole text is plain and well-formed; nothing below holds otherwise.
    bool plain = false;
    // The text beneath the first element in document order named `element` whose attribute `attribute` is
    // `value` (after the attribute's references and white space are resolved), as a reader gives it with child
    // elements included: texts and CDATA joined, references resolved, comments left out.
    std::optional<QString> field;
};

PlainXmlScan scanPlainXml(QStringView text, QLatin1StringView element, QLatin1StringView attribute,
    QLatin1StringView value);

// The root element of a plain, well-formed text, built as `parseXmlTree` builds it from a full reader (the same
// names, attributes and texts, split at the same places); nothing for any other text, including one nesting deeper
// than `maxXmlDepth` or holding a carriage return.
std::optional<XmlNode> plainXmlTree(QStringView text, XmlBlankTexts blanks);

} // namespace sorel
