// The importer over a corpus of whole documents, each against its golden score: hymns as plain text (".txt", one
// line per text line) and lines with glyphs as a PDF reader gives them (".json", tests/support/source_lines.h).
// A golden holds the flags, the warnings in order and the score JSON with every "id" removed, since ids come from
// a counter. SOREL_UPDATE_GOLDENS=1 writes the goldens anew instead of comparing; read the difference before
// committing it.
#include "core/services/solfa/solfa_text_importer.h"

#include "core/json/json.h"
#include "core/models/solfa/solfa_timeline.h"
#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/source_lines.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QString corpusFolder()
{
    return QStringLiteral(SOREL_TEST_DATA "/import");
}

Json withoutIds(const Json& value)
{
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json& item : value)
            copy.push_back(withoutIds(item));
        return copy;
    }
    if (!value.is_object())
        return value;
    Json copy = Json::object();
    for (const auto& [key, member] : value.items())
        if (key != "id")
            copy[key] = withoutIds(member);
    return copy;
}

QList<SourceLine> readFixture(const QString& path)
{
    if (path.endsWith(QStringLiteral(".json")))
        return test::readSourceLines(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("fixture illisible : " + path.toStdString());
    QList<SourceLine> lines;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    for (QString line; stream.readLineInto(&line);)
        lines.append(SourceLine::fromText(line, double(lines.size())));
    return lines;
}

Json goldenOf(const SolfaImportResult& result)
{
    Json notes = Json::array();
    for (const QString& note : result.notes)
        notes.push_back(json::utf8(note));
    return {{"keyFound", result.keyFound}, {"timeFound", result.timeFound}, {"notes", notes},
        {"score", withoutIds(result.doc->toJson())}};
}

QStringList fixtures()
{
    return QDir(corpusFolder()).entryList({QStringLiteral("*.txt"), QStringLiteral("*.json")}, QDir::Files, QDir::Name)
        .filter(QRegularExpression(QStringLiteral("^(?!.*\\.golden\\.json$)")));
}

} // namespace

TEST(ImportCorpus, EveryFixtureGivesItsGoldenScore)
{
    const QStringList names = fixtures();
    ASSERT_GE(names.size(), 24);
    const bool update = qEnvironmentVariableIntValue("SOREL_UPDATE_GOLDENS") == 1;
    for (const QString& name : names) {
        const std::string label = name.toStdString();
        const QString path = corpusFolder() + u'/' + name;
        const QString goldenPath = corpusFolder() + u'/' + name.section(u'.', 0, 0) + QStringLiteral(".golden.json");
        const QList<SourceLine> lines = readFixture(path);
        const SolfaImportResult result = SolfaTextImporter::parse(lines);
        ASSERT_TRUE(result.doc) << label;
        EXPECT_EQ(result.lines, lines) << label;

        const Json golden = goldenOf(result);
        if (update) {
            QFile out(goldenPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << label;
            out.write(json::dumpIndented(golden) + '\n');
            continue;
        }
        QFile in(goldenPath);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "pas de score de référence pour " << label;
        const Json expected = json::parse(in.readAll());
        EXPECT_EQ(golden.at("notes"), expected.at("notes")) << label;
        EXPECT_EQ(golden.at("keyFound"), expected.at("keyFound")) << label;
        EXPECT_EQ(golden.at("timeFound"), expected.at("timeFound")) << label;
        EXPECT_EQ(golden.at("score"), expected.at("score")) << label << "\n" << golden.at("score").dump(1);

        // What is saved reads back the same, is already normalised and plays.
        const Json saved = result.doc->toJson();
        EXPECT_EQ(SolfaDoc::fromJson(saved)->toJson(), saved) << label;
        EXPECT_EQ(SolfaDoc::fromJson(saved)->normalized().toJson(), saved) << label;
        EXPECT_EQ(test::solfaShapeFault(*result.doc), std::string()) << label;
        const SolfaTimeline timeline = SolfaTimeline::build(*result.doc);
        EXPECT_FALSE(timeline.beats.empty()) << label;
        EXPECT_GT(timeline.total, 0) << label;
    }
}
