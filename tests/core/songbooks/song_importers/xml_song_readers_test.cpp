/*
 * Checks how readSongFile turns XML song files into songs: which songs a fixture gives, which
 * message a broken one raises, and how formatting tags become markup. Whole songs are compared
 * through the one-line form of test::describe, and errors through test::formatErrorOf. The last
 * test goes one step further and loads an imported verse into SongTextController, to show that
 * reader and editor agree on the markup.
 */
#include "core/controllers/markup/song_text_controller.h"
#include "core/services/importers/import_format_error.h"

#include "tests/core/songbooks/song_importers/song_import_support.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

TEST(XmlSongReaders, FixturesGiveTheirSongs)
{
    // Each string is one song, so easyslides.xml holds two, the second without a title. A verse
    // whose name is missing or unknown gets the number 0. "Il est vivant" has no extension, so
    // nothing in its name says that it is XML.
    const struct {
        const char* file;
        QStringList songs;
    } cases[] = {
        {"amazing_grace.xml",
            {QStringLiteral("Grâce infinie | John Newton, Traditionnel | Domaine public | 22025 | "
                            "V1 Grâce infinie, ô quel beau nom⏎Qui sauva le pécheur / C0 <i>Je</i> suis à toi⏎pour toujours / "
                            "V2 Par ta grâce⏎je vis / V0 Sans nom / V0 Nom inconnu | V1 C V2 C")}},
        {"Il est vivant",
            {QStringLiteral("Il est vivant | Anonyme | (c) Libre | 12345 | V1 Avant tout / V1 Il est vivant⏎Alléluia / "
                            "V2 Le tombeau est vide / C0 1Chantons⏎et crions / O0 Fin | V1 V2 C B1")}},
        {"easyslides.xml",
            {QStringLiteral("Quel ami fidèle | J. Scriven | Domaine public |  | V1 Quel ami fidèle et tendre⏎Nous avons "
                            "en Jésus-Christ / V2 Es-tu faible / P0 Viens à lui / O0 Toujours | "),
                QStringLiteral(" |  |  |  | C0 Sans titre | ")}},
        // One writer of words and music, one translator who also wrote music: each name once, in first order.
        {"two_roles.xml", {QStringLiteral("Lumière du matin | Élise Moreau, Paul Girard |  |  | V1 Lumière du matin | ")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(test::describe(readSongFile(test::fixture(c.file))), c.songs);
    }
}

TEST(XmlSongReaders, BrokenFilesAreRefusedWithTheirMessage)
{
    // Messages are compared by their start, which leaves room for the detail that may follow
    // "illisible : ".
    const struct {
        const char* file;
        const char* messageStart;
    } cases[] = {
        {"truncated.xml", "Fichier XML illisible : "},
        {"chordpro_as.xml", "Fichier XML illisible : "},
        {"other_root.xml", "Chant XML non reconnu (formats acceptés : OpenLyrics, OpenSong, EasySlides)."},
        {"no_lyrics.xml", "Aucun chant trouvé dans ce fichier."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString message = test::formatErrorOf(test::fixture(c.file));
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.messageStart))) << message.toStdString();
    }
}

TEST(XmlSongReaders, DeepNestingIsRefusedNotRecursed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profond.xml"));
    // All 100000 opening tags come before the first closing tag, so a parser meets the full depth
    // before it can notice that the tags do not match.
    test::writeFile(path, "<song><lyrics>" + QByteArray("<a>").repeated(100000) + "</lyrics></song>");
    EXPECT_TRUE(test::formatErrorOf(path).startsWith(QStringLiteral("Fichier XML illisible : ")));
}

TEST(XmlSongReaders, MissingFileIsNoFormatError)
{
    try {
        readSongFile(test::fixture("absent.xml"));
        ADD_FAILURE() << "un fichier absent a été lu";
    } catch (const ImportFormatError&) {
        // Handlers are tried in order, so a format error is caught here before the SorelError
        // clause can take it. A missing file has to arrive as a SorelError that names the file.
        ADD_FAILURE() << "un fichier absent a été pris pour un fichier d'un autre format";
    } catch (const SorelError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("absent.xml")));
    }
}

// Formatting tags become our markup: by the style their <format> opens with, else by the usual names for italic,
// bold and underline; a tag that only colours (or that the file defines as a colour under a usual name) leaves its
// text plain, and chords still leave nothing.
TEST(XmlSongReaders, OpenLyricsFormattingBecomesMarkup)
{
    const std::vector<ImportedSong> songs = readSongFile(test::fixture("doucement.xml"));
    ASSERT_EQ(songs.size(), 1u);
    const QStringList expected{
        QStringLiteral("<i>Doucement, sans instrument</i>\nNous chantons ta paix"),
        QStringLiteral("Le <b>soir </b><b><i>descend</i></b> sur nous\n<u>Reste</u> avec nous"),
        QStringLiteral("Bleu et rouge restent du texte"),
        QStringLiteral("<b>Fort</b>, <u>bas</u> et <i>doux</i>"),
    };
    // Stops the test on a different count, because the loop below indexes the verses by the
    // expected list.
    ASSERT_EQ(songs[0].verses.size(), size_t(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(songs[0].verses[size_t(i)].text, expected[i]);

    // The song editor holds the text with its italics.
    SongTextController editor;
    // The editor splits the markup into plain text and one style per character, so the tags must
    // be gone from text().
    editor.setMarkup(songs[0].verses[0].text);
    EXPECT_EQ(editor.text(), QStringLiteral("Doucement, sans instrument\nNous chantons ta paix"));
    // The first line has 26 characters: indexes 0 to 25 must be italic, and the line break at 26
    // and all that follows must not.
    const qsizetype lineEnd = editor.text().indexOf(u'\n');
    for (qsizetype i = 0; i < editor.text().size(); ++i)
        EXPECT_EQ(editor.styles().at(i).italic, i < lineEnd) << "character " << i;
}
