// Bounded random mutation of one fixture per reader (see test::fuzz): every outcome but a Bible or a format error is
// a fault. Run one reader for longer with SOREL_FUZZ_SECONDS and --gtest_filter='*/<reader>'.
#include "core/io/capped_zip.h"
#include "core/json/json.h"
#include "core/services/importers/bible_readers.h"
#include "core/services/importers/decode_text.h"

#include "tests/core/bibles/bible_importers/bible_import_support.h"
#include "tests/support/fuzz.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace sorel;
namespace fixtures = sorel::test::bible_fixtures;

namespace {

// One row of the suite. Each test calls seed once for a valid input, then hands that input and its
// mutations to read.
struct FuzzedReader {
    const char* name;
    std::function<QByteArray(const QTemporaryDir&)> seed;
    // Reads one mutated input; the temporary folder holds the files of the path readers.
    std::function<void(const QByteArray&, const QTemporaryDir&)> read;
};

void readAsXml(const QByteArray& bytes, const QTemporaryDir&)
{
    // The conversion runs too, so a fault that only shows when the Bible is written out also
    // counts.
    bible_readers::fromXml(decodeText(bytes), QStringLiteral("f")).toVideoPsalmBytes();
}

// Keeps only the pointer, which stays valid because the fixtures are string literals.
std::function<QByteArray(const QTemporaryDir&)> text(const char* fixture)
{
    return [fixture](const QTemporaryDir&) { return QByteArray(fixture); };
}

// Builds the database when the test runs and returns the bytes of the file, so mutations hit
// SQLite's own file structure and not the SQL script.
std::function<QByteArray(const QTemporaryDir&)> database(const char* sql)
{
    return [sql](const QTemporaryDir& dir) {
        const QString path = dir.filePath(QStringLiteral("seed.sqlite"));
        test::createSqliteFile(path, QString::fromUtf8(sql));
        return test::readFile(path);
    };
}

// Both database fixtures go through this one name, so the OpenLP one must be recognised under an
// e-Sword extension. Each input replaces the one before it.
void readAsModule(const QByteArray& bytes, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("mutated.bblx"));
    test::writeFile(path, bytes);
    readBibleFile(path).toVideoPsalmBytes();
}

const FuzzedReader fuzzedReaders[] = {
    {"zefania", text(fixtures::zefania), &readAsXml},
    {"osis", text(fixtures::osisMilestones), &readAsXml},
    {"opensong", text(fixtures::openSong), &readAsXml},
    {"beblia", text(fixtures::beblia), &readAsXml},
    {"unbound", text(fixtures::unbound),
     [](const QByteArray& bytes, const QTemporaryDir&) {
         bible_readers::fromUnbound(decodeText(bytes), QStringLiteral("f")).toVideoPsalmBytes();
     }},
    {"unbound_zip",
     [](const QTemporaryDir&) { return fixtures::zip({{"a.txt", "x"}, {"b_utf8.txt", fixtures::unbound}}); },
     [](const QByteArray& bytes, const QTemporaryDir&) {
         // Caught here so that it never reaches test::fuzz. Other exceptions pass through.
         try {
             bible_readers::fromUnboundZip(bytes, QStringLiteral("f")).toVideoPsalmBytes();
         } catch (const ZipReadError&) {
             // The capped reader's own refusal of a broken archive.
         }
     }},
    {"esword", database(fixtures::eSword), &readAsModule},
    {"openlp", database(fixtures::openLp), &readAsModule},
};

class BibleImportFuzz : public testing::TestWithParam<FuzzedReader> {};

} // namespace

TEST_P(BibleImportFuzz, ReaderSurvivesMutatedFiles)
{
    // One folder serves the seed and every mutation, and goes away with its files when the test
    // ends.
    QTemporaryDir dir;
    const FuzzedReader& reader = GetParam();
    const QByteArray seed = reader.seed(dir);
    ASSERT_FALSE(seed.isEmpty());
    // If the intact fixture were refused, the mutations would mostly exercise that same refusal.
    reader.read(seed, dir); // the fixture itself reads
    test::fuzz(seed, [&](const QByteArray& bytes) { reader.read(bytes, dir); }, 1 + quint32(&reader - fuzzedReaders));
}

// The reader's name ends the test's name, which the filter relies on. GoogleTest accepts only
// letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(EveryReader, BibleImportFuzz, testing::ValuesIn(fuzzedReaders),
    [](const testing::TestParamInfo<FuzzedReader>& info) { return std::string(info.param.name); });
