// The exported text itself: stored account files and other installations read it, so a fixed score must keep
// giving the committed document byte for byte, and that document must read back as the score.
#include "score_musicxml_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::testing;

namespace {

// A score touching every branch of the export: four voices with their octaves, a system of two voices, ties
// across beats and measures, dotted and triplet figures, a figure-less rest, a key change, an own beat count,
// lyrics of two verses, marks and chords only in the copy, and texts holding what XML escapes or forbids.
ScoreEntry formatSample()
{
    const QStringList voices{QStringLiteral("S"), QStringLiteral("A & <alto>"), QStringLiteral("T"),
        QStringLiteral("B\u0002asse")};
    auto doc = scoreOf(QStringLiteral("3/4"), voices,
        {{QStringLiteral("d :r.m :f.,s"), QStringLiteral("m :- :r"), QStringLiteral("s :-.l :t"),
             QStringLiteral("d :s, :")},
            {QStringLiteral("- :s l t :-"), QStringLiteral("d :d :d"), QStringLiteral("d'.t :l :-"),
                QStringLiteral("l,, :- :-")}},
        QStringLiteral("Eb"));
    SolfaSystem second;
    second.voices = 2;
    second.measures.push_back(measureOf({QStringLiteral("-"), QStringLiteral("fe :-")}));
    second.measures.push_back(measureOf({QStringLiteral("d :ta"), QStringLiteral("m :")}));
    second.measures[0].keyChange = QStringLiteral("G");
    second.measures[1].bc = 2;
    doc->systems.push_back(std::move(second));
    doc->systems[0].lyrics[0] = {{{QStringLiteral("Gloi-"), QStringLiteral("re"), QStringLiteral(" ")},
                                     {QStringLiteral("à toi"), QStringLiteral("\U0001D11E"), QStringLiteral("]]>")}},
        {{QString(), QStringLiteral("\"deux\""), QStringLiteral("l'a")}, {QStringLiteral("x\u0001y")}}};
    doc->systems[0].measures[0].marks.append({0, QStringLiteral("mf"), std::nullopt, std::nullopt});
    doc->systems[0].measures[1].chords[1] = QStringLiteral("G7");
    doc->title = QStringLiteral("Chants & « louanges » <1> \u0001\t\"fin\" \uFFFE");
    doc->author = QStringLiteral("  J. Martin & fils ");
    doc->tempo = 96;
    doc->voiceOctaves = {0, 0, -1, -1};
    doc->normalized();
    for (size_t s = 0; s < doc->systems.size(); ++s) {
        doc->systems[s].id = QStringLiteral("systeme-%1").arg(s);
        for (size_t m = 0; m < doc->systems[s].measures.size(); ++m)
            doc->systems[s].measures[m].id = QStringLiteral("mesure-%1-%2").arg(s).arg(m);
    }
    ScoreEntry entry = entryOf(doc, QStringLiteral("format-1"));
    entry.created = ScoreTime{1'700'000'000'123'456, true};
    entry.updated = ScoreTime{1'700'000'864'000'000, false};
    entry.version = 3;
    return entry;
}

QString committedSample()
{
    QFile file(QStringLiteral(SOREL_TEST_DATA "/format_sample.musicxml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(ScoreMusicXmlFormat, aFixedScoreGivesTheCommittedDocumentByteForByte)
{
    const QStringList written = ScoreMusicXml::exportScore(formatSample()).split(u'\n');
    const QStringList committed = committedSample().split(u'\n');
    for (qsizetype line = 0; line < std::min(written.size(), committed.size()); ++line)
        ASSERT_EQ(written.at(line), committed.at(line)) << "line " << line + 1;
    EXPECT_EQ(written.size(), committed.size());
}

TEST(ScoreMusicXmlFormat, theCommittedDocumentReadsBackAsTheScore)
{
    const ScoreEntry read = ScoreMusicXml::read(committedSample().toUtf8(), QStringLiteral("autre"));
    EXPECT_EQ(json::dump(read.toJson()), json::dump(formatSample().toJson()));
}
