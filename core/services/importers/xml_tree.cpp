#include "core/services/importers/xml_tree.h"

#include "core/services/importers/import_format_error.h"

#include <QXmlStreamReader>

namespace sorel {
namespace {

[[noreturn]] void unreadableXml(const QString& detail)
{
    throw ImportFormatError(boundedText(QStringLiteral("Fichier XML illisible : ") + detail));
}

} // namespace

XmlNode parseXmlTree(const QString& text)
{
    QXmlStreamReader reader(text);
    XmlNode document;
    std::vector<XmlNode*> open{&document};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (int(open.size()) > maxXmlDepth)
                unreadableXml(QStringLiteral("imbrication trop profonde."));
            XmlNode element;
            element.value = reader.name().toString();
            element.attributes = reader.attributes();
            open.back()->children.push_back(std::move(element));
            open.push_back(&open.back()->children.back());
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            open.back()->children.push_back({true, reader.text().toString(), {}, {}});
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        unreadableXml(reader.errorString());
    for (XmlNode& child : document.children)
        if (!child.isText)
            return std::move(child);
    unreadableXml(QStringLiteral("aucun élément racine."));
}

} // namespace sorel
