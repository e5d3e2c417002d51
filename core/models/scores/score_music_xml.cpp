/*
 * Scans a MusicXML byte array for the first field that carries a stored score, then parses that
 * field's text as JSON into a `ScoreEntry`. XML, JSON and content failures that it detects leave
 * as `ScoreMusicXmlError` with a French message.
 */
#include "core/models/scores/score_music_xml.h"

#include "core/json/json.h"

#include <QXmlStreamReader>

namespace sorel {

ScoreEntry readStoredScoreMusicXml(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    std::optional<QString> stored;
    while (!stored && !xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("miscellaneous-field") &&
            xml.attributes().value(QLatin1String("name")) == QLatin1String("lasorel-solfa"))
            stored = xml.readElementText();
    }
    // Once the field's text has been taken, an XML error raised while reading it does not stop
    // here: the JSON parse below decides whether the text holds a score.
    if (xml.hasError() && !stored)
        throw ScoreMusicXmlError(QStringLiteral("MusicXML illisible : %1").arg(xml.errorString()));
    if (!stored)
        throw ScoreMusicXmlError(
            QStringLiteral("Partition MusicXML non prise en charge : elle ne contient pas de partition La Sorel."));
    try {
        const Json entry = json::parse(stored->toUtf8());
        if (!entry.is_object())
            throw JsonReadError(QStringLiteral("un objet est attendu"));
        ScoreEntry score = ScoreEntry::fromJson(entry);
        // An entry without a document counts as unreadable, so a returned score has its `doc` set.
        if (!score.doc)
            throw JsonReadError(QStringLiteral("la partition est absente"));
        return score;
    } catch (const JsonReadError& error) {
        throw ScoreMusicXmlError(QStringLiteral("Partition La Sorel illisible : %1").arg(error.message()));
    }
}

} // namespace sorel
