// Scores written in the tests, their MusicXML export read back as an element tree, and short texts of the
// exported notes that the tests compare with.
#pragma once

#include "core/json/json.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/importers/xml_tree.h"
#include "core/services/solfa/score_musicxml.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Texts in failures as text (QString lives in the global namespace, where the printer is looked for).
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace sorel::testing {

// A measure of the given rows: one row per voice, beats separated by ":" ("d :- :r.m :").
inline SolfaMeasure measureOf(const QStringList& rows)
{
    SolfaMeasure measure;
    for (const QString& row : rows) {
        QStringList cells = row.split(u':');
        for (QString& cell : cells)
            cell = cell.trimmed();
        measure.beats.append(cells);
    }
    return measure;
}

// A score of one system whose measures hold the given rows (`measureOf`), one list per measure.
inline std::shared_ptr<SolfaDoc> scoreOf(const QString& time, const QStringList& voices,
    const QList<QStringList>& measures, const QString& key = QStringLiteral("C"))
{
    auto doc = std::make_shared<SolfaDoc>(time, voices);
    doc->key = key;
    SolfaSystem system;
    for (const QStringList& rows : measures)
        system.measures.push_back(measureOf(rows));
    doc->systems.push_back(std::move(system));
    return doc;
}

inline ScoreEntry entryOf(std::shared_ptr<SolfaDoc> doc, const QString& id = QStringLiteral("score-1"))
{
    ScoreEntry entry;
    entry.id = id;
    entry.doc = std::move(doc);
    return entry;
}

// The exported document of `doc` as an element tree (the root `score-partwise`).
inline XmlNode exportedTree(const std::shared_ptr<SolfaDoc>& doc)
{
    return parseXmlTree(ScoreMusicXml::exportScore(entryOf(doc)), {}, XmlBlankTexts::drop);
}

inline std::vector<const XmlNode*> childrenNamed(const XmlNode& node, const QString& name)
{
    std::vector<const XmlNode*> found;
    for (const XmlNode& child : node.children)
        if (!child.isText && child.value == name)
            found.push_back(&child);
    return found;
}

inline const XmlNode* childOf(const XmlNode& node, const QString& name)
{
    const std::vector<const XmlNode*> found = childrenNamed(node, name);
    return found.empty() ? nullptr : found.front();
}

// The text of the element at `path` ("attributes/time/beats") below `node`; "-" when there is none.
inline QString textAt(const XmlNode& node, const QString& path)
{
    const XmlNode* at = &node;
    for (const QString& name : path.split(u'/')) {
        at = childOf(*at, name);
        if (!at)
            return QStringLiteral("-");
    }
    QString text;
    for (const XmlNode& child : at->children)
        if (child.isText)
            text += child.value;
    return text;
}

// The names of an element's children, in order, joined by " ".
inline QString childNames(const XmlNode& node)
{
    QStringList names;
    for (const XmlNode& child : node.children)
        if (!child.isText)
            names.append(child.value);
    return names.join(u' ');
}

inline std::vector<const XmlNode*> partsOf(const XmlNode& root)
{
    return childrenNamed(root, QStringLiteral("part"));
}

inline std::vector<const XmlNode*> measuresOf(const XmlNode& root, int part)
{
    return childrenNamed(*partsOf(root).at(size_t(part)), QStringLiteral("measure"));
}

// One note as "E4b 36 eighth." : the pitch (step, octave, then "#" or "b" per semitone of alteration) or "r",
// the duration, the figure (dots as ".", a triplet as "/3", "-" without a type), then "~" for a tie stop and "^"
// for a tie start, and the lyrics as " 1:la". The `tie` elements must agree with the `tied` notations.
inline QString noteText(const XmlNode& note)
{
    QString text;
    if (const XmlNode* pitch = childOf(note, QStringLiteral("pitch"))) {
        text = textAt(*pitch, QStringLiteral("step")) + textAt(*pitch, QStringLiteral("octave"));
        const QString alter = textAt(*pitch, QStringLiteral("alter"));
        if (alter != u"-")
            text += QString(alter.toInt() > 0 ? u'#' : u'b').repeated(std::abs(alter.toInt()));
    } else {
        text = childOf(note, QStringLiteral("rest")) ? QStringLiteral("r") : QStringLiteral("?");
    }
    text += u' ' + textAt(note, QStringLiteral("duration")) + u' ' + textAt(note, QStringLiteral("type"));
    text += QStringLiteral(".").repeated(qsizetype(childrenNamed(note, QStringLiteral("dot")).size()));
    if (const XmlNode* modification = childOf(note, QStringLiteral("time-modification")))
        text += u'/' + textAt(*modification, QStringLiteral("actual-notes"));
    QStringList ties;
    for (const XmlNode* tie : childrenNamed(note, QStringLiteral("tie")))
        ties.append(tie->attribute(QStringLiteral("type")));
    QStringList tieds;
    if (const XmlNode* notations = childOf(note, QStringLiteral("notations")))
        for (const XmlNode* tied : childrenNamed(*notations, QStringLiteral("tied")))
            tieds.append(tied->attribute(QStringLiteral("type")));
    EXPECT_EQ(ties, tieds) << text.toStdString();
    for (const QString& tie : ties)
        text += tie == u"stop" ? u'~' : u'^';
    for (const XmlNode* lyric : childrenNamed(note, QStringLiteral("lyric")))
        text += u' ' + lyric->attribute(QStringLiteral("number")) + u':' + textAt(*lyric, QStringLiteral("text"));
    return text;
}

// The notes of one measure, joined by ", ".
inline QString measureNotes(const XmlNode& measure)
{
    QStringList notes;
    for (const XmlNode* note : childrenNamed(measure, QStringLiteral("note")))
        notes.append(noteText(*note));
    return notes.join(QStringLiteral(", "));
}

// The notes of every measure of one part, measures joined by " | ".
inline QString partNotes(const XmlNode& root, int part)
{
    QStringList measures;
    for (const XmlNode* measure : measuresOf(root, part))
        measures.append(measureNotes(*measure));
    return measures.join(QStringLiteral(" | "));
}

} // namespace sorel::testing
