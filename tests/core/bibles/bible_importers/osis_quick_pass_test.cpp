// An OSIS file is read in one quick pass when it is plainly written, else by the full reader: both must give the
// same Bible, or the same refusal, for every file.
#include "core/services/importers/bible_readers.h"
#include "core/services/importers/decode_text.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/plain_xml_events.h"

#include "tests/core/bibles/bible_importers/bible_import_support.h"
#include "tests/support/fuzz.h"
#include "tests/support/test_support.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace sorel;
namespace fixtures = sorel::test::bible_fixtures;

namespace {

// The Bible or the refusal, as comparable text.
template <typename Read>
std::string outcomeOf(Read read)
{
    try {
        return test::describe(read());
    } catch (const ImportFormatError& error) {
        return "refus : " + error.message().toStdString();
    }
}

// Through the file, as an import reads it (the quick pass where it applies).
std::string fileOutcome(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("bible.osis"));
    test::writeFile(path, bytes);
    return outcomeOf([&] { return readBibleFile(path); });
}

// Through the full reader alone.
std::string readerOutcome(const QByteArray& bytes)
{
    return outcomeOf([&] { return bible_readers::fromXml(decodeText(bytes), QStringLiteral("bible"), QStringLiteral("bible.osis")); });
}

struct AnyDocument : PlainXmlHandler {
    bool startElement(QStringView, const PlainXmlAttributes&) override { return true; }
    void endElement() override {}
    void characters(QStringView) override {}
};

bool isPlain(const QByteArray& bytes)
{
    AnyDocument handler;
    return scanPlainXmlEvents(bytes, handler);
}

} // namespace

TEST(OsisQuickPass, GivesTheReadersBibleAndTakesTheCommonFormsOfOsis)
{
    const QByteArray verses = "<div type=\"book\" osisID=\"Gen\"><chapter osisID=\"Gen.1\">"
                              "<verse osisID=\"Gen.1.1\">Au <w lemma=\"strong:H7225\">commencement</w></verse>"
                              "<verse sID=\"Gen.1.2\" osisID=\"Gen.1.2\"/>La terre<verse eID=\"Gen.1.2\"/>"
                              "</chapter></div>";
    struct Case {
        const char* what;
        QByteArray document;
        bool plain;
    };
    const Case cases[] = {
        {"jalons", fixtures::osisMilestones, true},
        {"conteneurs", fixtures::osisContainers, true},
        {"espaces de noms",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- export -->\n"
         "<osis xmlns=\"http://www.bibletechnologies.net/2003/OSIS/namespace\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"a b\">"
         "<osisText osisIDWork=\"KJV\" xml:lang=\"en\"><header><work osisWork=\"KJV\"><title>King &amp; James</title>"
         "</work></header>" + verses + "</osisText></osis>\n", true},
        {"références et CDATA",
         "<osis><osisText><div type='book' osisID='Gen'><verse osisID='Gen.1.1'>&#233;t&#xE9; &lt;a&gt; "
         "<![CDATA[<b> & ]]><!-- c -->fin\t\xC2\xA0\xF0\x9F\x99\x8F</verse></div></osisText></osis>", true},
        {"valeurs vides",
         "<osis><osisText osisIDWork=\"\"><verse sID=\"\" osisID=\"Gen.1.1\"/>un<verse eID=\"\"/>deux"
         "<verse osisID=\"Gen.1.2\" sID=\"\"/>trois</osisText></osis>", true},
        {"valeur à tabulation", "<osis><osisText osisIDWork=\"a\tb&#9;c\">" + verses + "</osisText></osis>", true},
        {"retours chariot",
         "<osis>\r\n<osisText\r\nosisIDWork=\"a\r\nb\rc\">\r\n<header><work><title>Titre\r\nlong\r</title></work></header>"
         "<div type=\"book\" osisID=\"Gen\"><verse osisID=\"Gen.1.1\">un\r\ndeux\rtrois\r\r\nquatre<![CDATA[\r\n]]>"
         "cinq</verse></div></osisText>\r\n</osis>", true},
        {"retour chariot en référence", "<osis><osisText><verse osisID=\"Gen.1.1\">un&#13;deux</verse></osisText></osis>", false},
        {"doctype", "<!DOCTYPE osis><osis><osisText>" + verses + "</osisText></osis>", false},
        {"élément préfixé",
         "<o:osis xmlns:o=\"urn:o\"><o:osisText>" + verses + "</o:osisText></o:osis>", false},
        {"préfixe non déclaré", "<osis><osisText p:x=\"1\">" + verses + "</osisText></osis>", false},
        {"attribut double", "<osis><osisText a=\"1\" a=\"2\">" + verses + "</osisText></osis>", false},
        {"balise mal fermée", "<osis><osisText>" + verses + "</osis></osisText>", false},
        {"texte après la racine", "<osis><osisText>" + verses + "</osisText></osis>texte", false},
        {"instruction", "<osis><?pi x?><osisText>" + verses + "</osisText></osis>", false},
    };
    const QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isPlain(c.document), c.plain);
        EXPECT_EQ(fileOutcome(dir, c.document), readerOutcome(c.document));
    }
}

// SOREL_FUZZ_SECONDS runs each seed for that long instead of the fixed number of rounds.
TEST(OsisQuickPass, MutatedFilesGiveWhatTheReaderGives)
{
    const QTemporaryDir dir;
    const qint64 seconds = qEnvironmentVariableIntValue("SOREL_FUZZ_SECONDS");
    for (const char* seed : {fixtures::osisMilestones, fixtures::osisContainers}) {
        std::mt19937 random(139);
        const QDeadlineTimer deadline(seconds * 1000);
        for (int round = 0; seconds > 0 ? !deadline.hasExpired() : round < 400; ++round) {
            const QByteArray input = test::mutated(QByteArray(seed), random);
            ASSERT_EQ(fileOutcome(dir, input), readerOutcome(input)) << input.toBase64().constData();
        }
    }
}
