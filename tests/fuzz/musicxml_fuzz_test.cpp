// Random damage to MusicXML files, plain and inside an .mxl container, read under the address, undefined-behaviour
// and float-cast sanitizers: every outcome is a score or the importer's format error.
#include "core/services/solfa/musicxml_import.h"

#include "tests/core/scores/musicxml/musicxml_fixture.h"
#include "tests/support/fuzz.h"
#include "tests/support/zip_bytes.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QByteArray scoreFile(const char* name)
{
    QFile file(QStringLiteral(SOREL_MUSICXML_DATA "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

void importBytes(const QByteArray& input)
{
    MusicXmlImporter::parse(MusicXmlImporter::decode(input));
}

} // namespace

TEST(MusicXmlFuzz, MutatedFixturesGiveAScoreOrAFormatError)
{
    const char* const fixtures[] = {"01a-pitches.musicxml", "03a-rhythm-divisions.musicxml", "32a-notations.musicxml",
        "33g-slurs.musicxml", "45-repeats-endings.musicxml", "46-barlines.musicxml",
        "61-lyrics-elisions-verses.musicxml", "71-harmony.musicxml"};
    std::uint32_t seed = 110;
    for (const char* name : fixtures) {
        const QByteArray bytes = scoreFile(name);
        ASSERT_FALSE(bytes.isEmpty()) << name;
        test::fuzz(bytes, importBytes, seed++);
    }
    // The same through a container, whose entry the mutations reach compressed.
    test::fuzz(test::zipBytes({{"META-INF/container.xml", sorel::testing::containerXml("a.xml")},
                   {"a.xml", scoreFile("71-harmony.musicxml")}}),
        importBytes, seed);
}
