/*
 * Writes a score entry into a small MusicXML document and reads it back. The music itself travels
 * only as JSON text in one named field; the part and its single empty measure just give the
 * document its partwise shape. Reading ignores everything but that field, so the title elements
 * have no effect on the score that comes back.
 */
#include "core/models/scores/score_musicxml.h"

#include "core/json/json.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace sorel {

namespace {
// Shared by writer and reader: documents already written are found only under this name, so
// changing it makes them read as having no score.
const QString exactField = QStringLiteral("lasorel-solfa");
}

QString exportScoreMusicXml(const ScoreEntry& entry)
{
    const QString title = entry.doc ? entry.doc->title : QString();
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                                "\"http://www.musicxml.org/dtds/partwise.dtd\">"));
    xml.writeStartElement(QStringLiteral("score-partwise"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("4.0"));
    xml.writeStartElement(QStringLiteral("work"));
    xml.writeTextElement(QStringLiteral("work-title"), title);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("identification"));
    xml.writeStartElement(QStringLiteral("miscellaneous"));
    xml.writeStartElement(QStringLiteral("miscellaneous-field"));
    xml.writeAttribute(QStringLiteral("name"), exactField);
    // `writeCharacters` escapes `<` and `&` in the JSON, and `readElementText` undoes it, so
    // lyrics with such characters survive the round trip.
    xml.writeCharacters(QString::fromUtf8(json::dump(entry.toJson())));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("part-list"));
    xml.writeStartElement(QStringLiteral("score-part"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    xml.writeTextElement(QStringLiteral("part-name"), title);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("part"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    // An empty element closes itself, yet still takes the attribute written next. The two end
    // calls that follow therefore close `part` and `score-partwise`.
    xml.writeEmptyElement(QStringLiteral("measure"));
    xml.writeAttribute(QStringLiteral("number"), QStringLiteral("1"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

std::optional<ScoreEntry> readScoreMusicXml(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("miscellaneous-field")
            && xml.attributes().value(QStringLiteral("name")) == exactField) {
            const QString text = xml.readElementText();
            // Returns at the first matching field, so what follows it in the document is never
            // parsed.
            return ScoreEntry::fromJson(json::parse(text.toUtf8()));
        }
    }
    if (xml.hasError())
        throw JsonReadError(QStringLiteral("Document MusicXML illisible : %1").arg(xml.errorString()));
    return std::nullopt;
}

} // namespace sorel
