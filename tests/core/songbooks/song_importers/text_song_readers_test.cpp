/*
 * Runs readSongFile over ChordPro, .sng, .usr and plain text songs and compares each result with
 * one line of text made by test::describe. The first test reads stored fixtures and also checks
 * two files that hold no song, which must raise a format error. The second writes small files into
 * a temporary directory, where the file name matters as much as the content.
 */
#include "tests/core/songbooks/song_importers/song_import_support.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

TEST(TextSongReaders, FixturesGiveTheirSongs)
{
    const struct {
        const char* file;
        QString song;
    } cases[] = {
        {"amazing_grace.cho",
            QStringLiteral("Amazing Grace | John Newton | Domaine public | 22025 | V1 Amazing grace, how sweet the sound⏎"
                           "That saved a wretch like me / C0 My chains are gone⏎I've been set free / V3 The Lord has promised "
                           "good to me / V4 Through many dangers / C0 Chorus line one⏎Chorus line two⏎Chorus line three / "
                           "V5 After the chorus / V6 Verse block / V7 Last | ")},
        {"il_est_vivant.sng",
            QStringLiteral("Il est vivant | J. Dupont | Libre de droits | 998877 | V1 Il est vivant⏎Alléluia / "
                           "C0 Chantons⏎⏎Crions / V2 Seul bloc / V3 #Title=Pas un titre | V1 C V2")},
        {"grand_est_l_eternel.usr",
            QStringLiteral("Grand est l'Éternel | Jean Martin, Paul Durand | 2008 Éditions Exemple | 2762084 | "
                           "V2 Ligne A⏎Ligne B / V1 Ligne C / C0 Refrain un⏎Refrain deux / V2 Sans nom | ")},
        {"quel_ami.txt",
            QStringLiteral("Quel ami fidèle |  | © 1855 Domaine public | 12345 | C0 Quel ami⏎fidèle et tendre / "
                           "V1 Nous avons en Jésus-Christ⏎Un ami / V4 Quatrième / V5 Cinquième | ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Comparing with a list of one also fails when a file yields a second song.
        EXPECT_EQ(test::describe(readSongFile(test::fixture(c.file))), QStringList{c.song});
    }
    EXPECT_EQ(test::formatErrorOf(test::fixture("footer_only.txt")), QStringLiteral("Aucun chant trouvé dans ce fichier."));
    EXPECT_EQ(test::formatErrorOf(test::fixture("empty.usr")), QStringLiteral("Aucun chant trouvé dans ce fichier."));
}

TEST(TextSongReaders, LineConventionsOfEachFormat)
{
    // Without a title in the file its base name is used, as "libre" for libre.crd, while an empty
    // {title:} leaves the title empty. In pieds.txt the first line becomes the title, and CCLI
    // number 11 is kept rather than the later 22.
    const struct {
        const char* name;
        const char* content;
        const char* song;
    } cases[] = {
        // The extension decides: XML in a ".cho" file is ChordPro text.
        {"xml.cho", "<song>\n<lyrics>Texte</lyrics>\n</song>", "xml |  |  |  | V1 <song>⏎<lyrics>Texte</lyrics>⏎</song> | "},
        {"titre_vide.chopro", "{title:}\n{t: }\nUn\n", " |  |  |  | V1 Un | "},
        {"libre.crd", "{ci: Verse}\nUn\n\n{comment: Chorus 2}\nDeux\n\nTrois\n",
            "libre |  |  |  | V1 Un / C2 Deux / V2 Trois | "},
        {"entete_tardif.sng", "Ligne\n#Title=Trop tard\n", "entete_tardif |  |  |  | V1 Ligne⏎#Title=Trop tard | "},
        {"auteur.sng", "#Author=Alice\n#Melody=Bob\n---\nUn", "auteur | Alice |  |  | V1 Un | "},
        {"noms.usr", "Fields=Verse/tChorus\nWords=A/tB/tC\n", "noms |  |  |  | V1 A / C0 B / V2 C | "},
        {"titre_et_couplet.txt", "Amazing Grace\nVerse 1\nLigne un\nLigne deux\n\nSuite",
            "Amazing Grace |  |  |  | V1 Ligne un⏎Ligne deux / V2 Suite | "},
        {"etiquette_seule.txt", "Chorus\n\nLigne", "etiquette_seule |  |  |  | V1 Chorus / V2 Ligne | "},
        {"pieds.txt", "Un\n\nDeux\n\nCCLI Song 11\n\n(c) Libre\nCCLI Song #22",
            "Un |  |  | 11 | V1 Deux | "},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is kept exactly, since its extension picks the reader and its base can become
        // the title.
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        test::writeFile(path, c.content);
        EXPECT_EQ(test::describe(readSongFile(path)), QStringList{QString::fromUtf8(c.song)});
    }
}
