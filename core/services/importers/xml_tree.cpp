/*
 * Turns an XML text into a tree of nodes, or throws an error that says where reading stopped.
 * parseXmlTree tries plainXmlTree first and passes the text to parseXmlTreeWithReader when that
 * yields no tree. The reader path hangs each new node under the innermost open element and returns
 * the first element at the top level.
 */
#include "core/services/importers/xml_tree.h"

#include "core/services/importers/import_format_error.h"
#include "core/services/importers/plain_xml_scan.h"

#include <QXmlStreamReader>

namespace sorel {

void throwUnreadableXml(const QString& detail, const QXmlStreamReader& reader, const QString& source)
{
    const QString where = QStringLiteral("ligne %1, colonne %2").arg(reader.lineNumber()).arg(reader.columnNumber());
    // Both values are filled in by one call, so a "%2" inside a file name is not taken for a
    // placeholder.
    const QString place = source.isEmpty() ? where : QStringLiteral("« %1 », %2").arg(source, where);
    throw ImportFormatError(boundedText(QStringLiteral("Fichier XML illisible : %1 (%2)").arg(detail, place)));
}

XmlNode parseXmlTree(const QString& text, const QString& source, XmlBlankTexts blanks)
{
    // A plainly written text is read in one quick pass; the full reader takes every other one and words the faults.
    if (std::optional<XmlNode> plain = plainXmlTree(text, blanks))
        return std::move(*plain);
    return parseXmlTreeWithReader(text, source, blanks);
}

XmlNode parseXmlTreeWithReader(const QString& text, const QString& source, XmlBlankTexts blanks)
{
    QXmlStreamReader reader(text);
    XmlNode document;
    // These pointers survive vector growth because nodes are added only to the element on top of
    // the stack, and none of its own children is open at that moment.
    std::vector<XmlNode*> open{&document};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The stack also holds the document node, so its size equals the depth of the new
            // element: 256 passes, 257 throws.
            if (int(open.size()) > maxXmlDepth)
                throwUnreadableXml(QStringLiteral("imbrication trop profonde."), reader, source);
            XmlNode element;
            element.value = reader.name().toString();
            // Without a prefix the two names share one string.
            const QStringView qualified = reader.qualifiedName();
            element.qualifiedName = qualified.size() == element.value.size() ? element.value : qualified.toString();
            element.attributes = reader.attributes();
            open.back()->children.push_back(std::move(element));
            open.push_back(&open.back()->children.back());
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (blanks == XmlBlankTexts::drop && reader.isWhitespace())
                break;
            open.back()->children.push_back({true, reader.text().toString(), {}, {}, {}});
            break;
        default:
            break;
        }
    }
    // Checked before the root is looked for, so a broken document is never returned as a partial
    // tree.
    if (reader.hasError())
        throwUnreadableXml(reader.errorString(), reader, source);
    for (XmlNode& child : document.children)
        if (!child.isText)
            return std::move(child);
    throwUnreadableXml(QStringLiteral("aucun élément racine."), reader, source);
}

} // namespace sorel
