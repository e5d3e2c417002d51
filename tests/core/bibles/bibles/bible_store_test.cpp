// The Bible store on real files: reading the VideoPsalm Bible layout, importing, listing, deleting, bad codes.
#include "bible_fixture.h"

#include "core/io/safe_name.h"
#include "core/services/bibles/bible_repository.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::await;

namespace {

// `folder` is only a path at first: nothing creates it before an import, and several tests rely on
// its absence to show that nothing was written. The members depend on each other in the order they
// are declared.
struct BibleStoreTest : ::testing::Test {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("bibles"));
    BibleRepository bibles{folder};

    BibleInfo import(const QByteArray& bytes, const QString& code, std::optional<QString> name = std::nullopt)
    {
        return await(bibles.importBytes(bytes, code, QStringLiteral("bibles"), name));
    }
    // Hidden files and the index folder are listed too, so a comparison with the full list also
    // reveals a leftover file.
    QStringList files() const
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        if (QDir(folder + QStringLiteral("/.index")).exists())
            for (const QString& name : QDir(folder + QStringLiteral("/.index")).entryList(QDir::Files))
                names << QStringLiteral(".index/") + name;
        return names;
    }
};

// Bare keys, a raw line break and a tab inside a string, as VideoPsalm writes its files.
const char* const numberingBible = "\xEF\xBB\xBF{Text:\"Numérotée\",Testaments:[\n"
                                   "{Books:[{Text:\"  Genèse \",Abbreviation:\"Gn\",Chapters:["
                                   "{Verses:[{Text:\"Au commencement\"},{},{ID:5,Text:\" cinq \tdeux\nlignes\"}]},"
                                   "{Verses:[]},{ID:4,Verses:[{Text:\"quatre\"}]},{ID:4,Verses:[{ID:1,Text:\"bis\"}]}],"
                                   "Notes:[{Text:\"une\"},{ID:1,Text:\"remplacée\"},{Text:\"deux\"}]},"
                                   "{Text:\"Exode\",Chapters:[]}]},\n"
                                   "{Books:[{ID:1,Text:\"Matthieu\",Chapters:null},{ID:45,Text:\"Romains\"},{ID:3,Text:\"Suite\"}]}]}";

} // namespace

TEST_F(BibleStoreTest, ReadsTheNumberingOfBooksChaptersVersesAndNotes)
{
    import(numberingBible, QStringLiteral("num"));
    const QList<BibleBook> books = await(bibles.books(QStringLiteral("num")));
    ASSERT_EQ(books.size(), 5);
    // The book name is trimmed, unlike verse texts. The final 4 is not the count of distinct
    // chapters, which are 1, 2 and 4.
    EXPECT_EQ(books[0], (BibleBook{1, 0, QStringLiteral("Gn"), QStringLiteral("Genèse"), 4}));
    EXPECT_EQ(books[1], (BibleBook{2, 0, QString(), QStringLiteral("Exode"), 0}));
    // A second testament whose IDs restart continues after the first; a higher ID is kept.
    EXPECT_EQ(books[2].number, 3);
    EXPECT_EQ(books[2].testament, 1);
    EXPECT_EQ(books[3].number, 45);
    EXPECT_EQ(books[4].number, 46);

    EXPECT_EQ(await(bibles.chapters(QStringLiteral("num"), 1)), (QList<int>{1, 2, 4}));
    // A missing, null or empty chapter list is accepted when the Bible is read.
    EXPECT_TRUE(await(bibles.chapters(QStringLiteral("num"), 2)).isEmpty());
    EXPECT_TRUE(await(bibles.chapter(QStringLiteral("num"), 1, 2)).isEmpty());
    // A chapter that does not exist gives an empty list, as an empty chapter does, and not an
    // error.
    EXPECT_TRUE(await(bibles.chapter(QStringLiteral("num"), 1, 9)).isEmpty());
    const QList<BibleVerse> first = await(bibles.chapter(QStringLiteral("num"), 1, 1));
    ASSERT_EQ(first.size(), 3);
    // An entry without an ID takes the number after the previous one, and an empty entry keeps its
    // place with an empty text. The verse with ID 5 then leaves a gap: 1, 2, 5.
    EXPECT_EQ(first[1], (BibleVerse{1, 1, 2, QString()}));
    EXPECT_EQ(first[2], (BibleVerse{1, 1, 5, QStringLiteral(" cinq \tdeux\nlignes")}));
    // Two chapter entries numbered 4 share one verse list.
    const QList<BibleVerse> fourth = await(bibles.chapter(QStringLiteral("num"), 1, 4));
    ASSERT_EQ(fourth.size(), 2);
    // The second entry's verse is added after the first one's, although its ID is 1 again.
    EXPECT_EQ(fourth[1].text, QStringLiteral("bis"));
    // Notes behave differently from verses: a repeated ID replaces the earlier text, so "une" is
    // lost, and the next note without an ID is 2.
    EXPECT_EQ(await(bibles.notes(QStringLiteral("num"), 1)),
              (QMap<int, QString>{{1, QStringLiteral("remplacée")}, {2, QStringLiteral("deux")}}));
    EXPECT_TRUE(await(bibles.notes(QStringLiteral("num"), 2)).isEmpty());
}

TEST_F(BibleStoreTest, ImportsListsAndDeletes)
{
    // The folder does not exist yet, which counts as no Bibles and not as an error.
    EXPECT_TRUE(await(bibles.installed()).isEmpty());
    const QByteArray text = sorel::test::frenchBibleBytes(1, 2, [](int, int, int) { return QStringLiteral("v"); });
    const BibleInfo stored = import(text, QStringLiteral("lsg"));
    EXPECT_EQ(stored.name, QStringLiteral("Bible d'essai"));
    EXPECT_EQ(stored.abbreviation, QStringLiteral("LSG"));
    EXPECT_EQ(stored.language, QStringLiteral("fr"));
    EXPECT_EQ(stored.sha256->size(), 64);
    // The Bible is stored byte for byte as given and is not encoded again.
    EXPECT_EQ(sorel::test::readFile(folder + QStringLiteral("/lsg.json")), text);
    // The side-car is compared as exact text, so the order of the keys, the compact form and the
    // version 0 for a Bible without one are all fixed here.
    EXPECT_EQ(sorel::test::readFile(folder + QStringLiteral("/lsg.meta.json")),
              QByteArray("{\"code\":\"lsg\",\"category\":\"bibles\",\"name\":\"Bible d'essai\",\"abbreviation\":\"LSG\","
                         "\"language\":\"fr\",\"version\":0,\"sha256\":\"")
                  + stored.sha256->toLatin1() + "\"}");

    // No root "Text": named after the code; a given name is kept untrimmed.
    import("{Testaments:[]}", QStringLiteral("sans-nom"));
    import("{Testaments:[]}", QStringLiteral("nomme"), QStringLiteral(" zèbre "));
    sorel::test::writeFile(folder + QStringLiteral("/eglise.json"), "{Testaments:[]}");
    // This side-car has only a code and a name: the category falls back to "bibles" and the hash
    // stays unset, as checked below.
    sorel::test::writeFile(folder + QStringLiteral("/eglise.meta.json"), "{\"code\":\"eglise\",\"name\":\"Église\"}");
    // No Bible file goes with this side-car, so it must not be listed.
    sorel::test::writeFile(folder + QStringLiteral("/orphan.meta.json"), "{\"code\":\"orphan\",\"name\":\"Orpheline\"}");
    // Unreadable side-cars are skipped, not fatal.
    sorel::test::writeFile(folder + QStringLiteral("/broken.meta.json"), "{\"code\":");
    sorel::test::writeFile(folder + QStringLiteral("/typed.json"), "{Testaments:[]}");
    sorel::test::writeFile(folder + QStringLiteral("/typed.meta.json"), "{\"code\":\"typed\",\"name\":3}");
    sorel::test::writeFile(folder + QStringLiteral("/escape.meta.json"), "{\"code\":\"../lsg\",\"name\":\"Fuite\"}");

    const QList<BibleInfo> listed = await(bibles.installed());
    QStringList names;
    for (const BibleInfo& info : listed)
        names << info.name;
    // Names are ordered by character code and not by French rules: the space comes first, and "É"
    // comes after every unaccented letter, which puts "Église" last.
    EXPECT_EQ(names, (QStringList{" zèbre ", "Bible d'essai", "sans-nom", "Église"}));
    EXPECT_EQ(listed.last().category, QStringLiteral("bibles"));
    EXPECT_EQ(listed.last().sha256, std::nullopt);

    EXPECT_EQ(await(bibles.books(QStringLiteral("lsg"))).size(), 66);
    EXPECT_EQ(await(bibles.books(QStringLiteral("lsg"))).size(), 66) << "a read leaves the cached books in place";
    await(bibles.remove(QStringLiteral("lsg")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/lsg.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/lsg.meta.json")));
    // The books were cached by the reads above, so deleting has to clear the cache as well as the
    // files.
    EXPECT_THROW(await(bibles.books(QStringLiteral("lsg"))), BibleStoreError);
    await(bibles.remove(QStringLiteral("lsg"))); // absent files are ignored
}

TEST_F(BibleStoreTest, ImportOverACachedCodeServesTheNewText)
{
    import("{Testaments:[{Books:[{Text:\"Ancien\"}]}]}", QStringLiteral("b"));
    // This read fills the cache. Without it, the second import would have nothing stale to
    // replace.
    EXPECT_EQ(await(bibles.books(QStringLiteral("b"))).front().name, QStringLiteral("Ancien"));
    import("{Testaments:[{Books:[{Text:\"Nouveau\"}]}]}", QStringLiteral("b"));
    EXPECT_EQ(await(bibles.books(QStringLiteral("b"))).front().name, QStringLiteral("Nouveau"));
}

TEST_F(BibleStoreTest, RefusesBadFilesAndCodesBeforeWriting)
{
    // Messages are compared by their beginning, because the one for unreadable files goes on with
    // the parser's details. In the last case, the byte C3 opens a two-byte character that 28
    // cannot complete.
    const struct {
        const char* bytes;
        const char* message;
    } refused[] = {
        {"{\"Text\":\"x\"}", "Ce n'est pas une Bible VideoPsalm (champ « Testaments » absent)."},
        {"[1]", "Ce n'est pas une Bible VideoPsalm (champ « Testaments » absent)."},
        {"{Testaments:{}}", "Ce n'est pas une Bible VideoPsalm (champ « Testaments » absent)."},
        {"{Testaments:[", "Fichier VideoPsalm illisible : "},
        {"{Testaments:[],Text:\"\xC3\x28\"}", "Le fichier de la Bible n'est pas du texte UTF-8 valide."},
    };
    for (const auto& c : refused) {
        // The exception is caught by hand so that its message can be checked. Reaching the line
        // after the import means that the file was accepted, which is a failure.
        try {
            import(c.bytes, QStringLiteral("bad"));
            ADD_FAILURE() << c.bytes;
        } catch (const BibleFormatError& error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(c.message))) << error.message().toStdString();
        }
    }
    // The folder is still absent, so the content was checked before anything was created.
    EXPECT_FALSE(QDir(folder).exists());

    const QByteArray good = "{Testaments:[]}";
    // A code becomes part of file names. "lsg.meta" would store its text as lsg.meta.json, the
    // side-car of "lsg", and the variant in capitals would do the same where file names ignore
    // case.
    for (const char* code : {"../projection/ecrans", "", ".cache", "a..b", "lsg:1", "a/b", "é", "x y", "lsg.meta", "lsg.META",
                             "0123456789012345678901234567890123456789012345678901234567890123456789"}) {
        EXPECT_THROW(import(good, QString::fromUtf8(code)), UnsafeNameError) << code;
        EXPECT_THROW(await(bibles.remove(QString::fromUtf8(code))), UnsafeNameError) << code;
        // Reading and deleting check the code just as importing does, since they build paths from
        // it too.
        EXPECT_THROW(await(bibles.books(QString::fromUtf8(code))), UnsafeNameError) << code;
    }
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("projection"))).exists());
    import(good, QStringLiteral("LSG-1910_v2.x"));
    // Capitals, digits, hyphens, underscores and single dots are allowed. An import leaves exactly
    // these two files, with no index yet.
    EXPECT_EQ(files(), (QStringList{"LSG-1910_v2.x.json", "LSG-1910_v2.x.meta.json"}));
}

TEST_F(BibleStoreTest, AWrongShapeFailsTheLoadAndIsNotCached)
{
    import("{Testaments:[{Books:[{Text:3}]}]}", QStringLiteral("shape"));
    // The import looked no deeper than the "Testaments" list, so the numeric name only fails when
    // the books are loaded.
    EXPECT_THROW(await(bibles.books(QStringLiteral("shape"))), BibleFormatError);
    sorel::test::writeFile(folder + QStringLiteral("/shape.json"), "{Testaments:[{Books:[{Text:\"Mended\"}]}]}");
    // The file is mended under the same repository: had the failed load been cached, this read
    // would throw again.
    EXPECT_EQ(await(bibles.books(QStringLiteral("shape"))).front().name, QStringLiteral("Mended"));
}

TEST_F(BibleStoreTest, ConcurrentLoadsOfALargeBibleShareOneParse)
{
    const QByteArray large = sorel::test::frenchBibleBytes(3, 60, [](int b, int c, int v) {
        return QStringLiteral("Verset %1 du chapitre %2 du livre %3").arg(v).arg(c).arg(b);
    });
    // Keep the generated text above this size. A smaller Bible would not take the path that the
    // test is about.
    ASSERT_GE(large.size(), 262144); // parsed on a worker
    import(large, QStringLiteral("grande"));
    // Both loads are started before either is awaited, so the second arrives while the first is
    // still under way.
    QCoro::Task<QList<BibleVerse>> first = bibles.chapter(QStringLiteral("grande"), 43, 3);
    QCoro::Task<QList<BibleVerse>> second = bibles.chapter(QStringLiteral("grande"), 43, 3);
    const QList<BibleVerse> a = await(std::move(first));
    const QList<BibleVerse> b = await(std::move(second));
    ASSERT_EQ(a.size(), 60);
    EXPECT_EQ(a[15].text, QStringLiteral("Verset 16 du chapitre 3 du livre 43"));
    // QList shares its data between copies and constData() does not detach, so equal pointers mean
    // one and the same buffer. Two separate parses would give equal texts at different addresses.
    EXPECT_EQ(a.constData(), b.constData()); // the one cached list, not two parses
}
