// Small MusicXML documents written in the tests, and the import of them.
#pragma once

#include "core/services/solfa/musicxml_import.h"

#include <QFile>
#include <QString>

#include <memory>
#include <ostream>

namespace sorel {
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
} // namespace sorel

namespace sorel::testing {

// The document of a MusicXML text, kept alive with the result.
inline std::shared_ptr<SolfaDoc> importedDoc(const QString& xml, bool scanned = false)
{
    return MusicXmlImporter::parse(xml, QStringLiteral("i"), scanned).doc;
}

// Every measure's cells of one voice, measures joined by " | ", beats by " :".
inline QString voiceCells(const SolfaDoc& doc, int voice)
{
    QStringList measures;
    for (const SolfaMeasureAt& at : doc.allMeasures())
        measures.push_back(at.value->beats.value(voice).join(QStringLiteral(" :")));
    return measures.join(QStringLiteral(" | "));
}

// The measure of index `index` across the systems.
inline const SolfaMeasure& measureAt(const SolfaDoc& doc, int index)
{
    return *doc.allMeasures().at(size_t(index)).value;
}

// A partwise score of the given score-part list and parts.
inline QString scoreXml(const QString& partList, const QString& parts, const QString& head = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">%1"
                          "<part-list>%2</part-list>%3</score-partwise>")
        .arg(head, partList, parts);
}

// One part with id P<n> holding the given measures' contents.
inline QString partXml(int n, const QStringList& measures)
{
    QString text = QStringLiteral("<part id=\"P%1\">").arg(n);
    for (int m = 0; m < measures.size(); ++m)
        text += QStringLiteral("<measure number=\"%1\">%2</measure>").arg(m + 1).arg(measures[m]);
    return text + QStringLiteral("</part>");
}

inline QString scorePartXml(int n, const QString& name)
{
    return QStringLiteral("<score-part id=\"P%1\"><part-name>%2</part-name></score-part>").arg(n).arg(name);
}

// A note of `duration` divisions; `pitch` as "C4", "Bb3", "F#5", or empty for a rest; `extra` inside the note.
inline QString noteXml(const QString& pitch, int duration, const QString& extra = {})
{
    if (pitch.isEmpty())
        return QStringLiteral("<note><rest/><duration>%1</duration>%2</note>").arg(duration).arg(extra);
    const QChar step = pitch.front();
    int alter = 0;
    int at = 1;
    while (at < pitch.size() && (pitch[at] == u'#' || pitch[at] == u'b')) {
        alter += pitch[at] == u'#' ? 1 : -1;
        ++at;
    }
    const QString alterText = alter ? QStringLiteral("<alter>%1</alter>").arg(alter) : QString();
    return QStringLiteral("<note><pitch><step>%1</step>%2<octave>%3</octave></pitch><duration>%4</duration>%5</note>")
        .arg(step)
        .arg(alterText, pitch.mid(at))
        .arg(duration)
        .arg(extra);
}

inline QString attributesXml(int divisions, int fifths = 0, const QString& time = QStringLiteral("4/4"))
{
    return QStringLiteral("<attributes><divisions>%1</divisions><key><fifths>%2</fifths></key>"
                          "<time><beats>%3</beats><beat-type>%4</beat-type></time></attributes>")
        .arg(divisions)
        .arg(fifths)
        .arg(time.section(u'/', 0, 0), time.section(u'/', 1, 1));
}

// A one-part score whose first measure opens with `attributesXml(divisions, fifths, time)`.
inline QString onePartXml(const QStringList& measures, int divisions = 1, int fifths = 0,
    const QString& time = QStringLiteral("4/4"), const QString& name = QStringLiteral("Soprano"))
{
    QStringList withAttributes = measures;
    if (!withAttributes.isEmpty())
        withAttributes[0] = attributesXml(divisions, fifths, time) + withAttributes[0];
    return scoreXml(scorePartXml(1, name), partXml(1, withAttributes));
}

// The container.xml of an .mxl archive naming `fullPath` as its score.
inline QByteArray containerXml(const QString& fullPath)
{
    return QStringLiteral("<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"%1\" "
                          "media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>")
        .arg(fullPath)
        .toUtf8();
}

inline QByteArray dataFile(const char* name)
{
    QFile file(QStringLiteral(SOREL_TEST_DATA "/") + QString::fromLatin1(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace sorel::testing
