// The in-memory Bible between reading and conversion: how verses enter it, the VideoPsalm text it gives, and the
// shared steps of the readers.
#include "core/json/json.h"
#include "core/models/bibles/bible_json.h"
#include "core/services/importers/import_format_error.h"

#include "tests/core/bibles/bible_importers/bible_import_support.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

using namespace sorel;

TEST(ImportedBible, AddTrimsJoinsAndDropsWhatIsOutOfRange)
{
    ImportedBible bible(QStringLiteral("B"));
    bible.add(1, 1, 1, QStringLiteral("  Au commencement "));
    bible.add(1, 1, 1, QStringLiteral("\tsuite"));
    bible.add(1, 1, 2, QStringLiteral("   "));
    bible.add(0, 1, 1, QStringLiteral("livre 0"));
    bible.add(67, 1, 1, QStringLiteral("livre 67"));
    bible.add(66, 0, 1, QStringLiteral("chapitre 0"));
    bible.add(66, 1, 0, QStringLiteral("verset 0"));
    bible.add(66, 22, 21, QStringLiteral("Amen"));
    EXPECT_EQ(test::describe(bible), "B|||\n1.1.1 Au commencement suite\n66.22.21 Amen");
}

TEST(ImportedBible, VideoPsalmTextNumbersOnlyWhereTheCountBreaks)
{
    ImportedBible whole(QStringLiteral("Complète"), QString(), QStringLiteral("fr"), QStringLiteral("© 2024"));
    for (int book : {1, 66})
        for (int chapter = 1; chapter <= 2; ++chapter)
            for (int verse = 1; verse <= 2; ++verse)
                whole.add(book, chapter, verse, QStringLiteral("v"));
    const QByteArray dumped = json::dump(bible_json::decode(whole.toVideoPsalmBytes()));
    EXPECT_EQ(dumped.count("\"ID\""), 2) << dumped.constData(); // the two books only
    EXPECT_TRUE(dumped.startsWith(R"({"Abbreviation":"Complète","Language":"fr","Copyright":"© 2024","Text":"Complète",)"))
        << dumped.constData();

    ImportedBible gaps(QStringLiteral("NT"), QStringLiteral("NT1"));
    gaps.bookNames[40] = QStringLiteral("Évangile selon Matthieu");
    gaps.add(40, 1, 1, QStringLiteral("a"));
    gaps.add(40, 1, 2, QStringLiteral("b"));
    gaps.add(40, 3, 5, QStringLiteral("c"));
    gaps.add(40, 3, 6, QStringLiteral("d"));
    gaps.add(43, 2, 1, QStringLiteral("e"));
    // Written as the store writes a tree: the same bytes come back from its decoding and encoding.
    const QByteArray bytes = gaps.toVideoPsalmBytes();
    EXPECT_EQ(bible_json::encode(bible_json::decode(bytes)), bytes);
    EXPECT_EQ(json::dump(bible_json::decode(bytes)).toStdString(),
        R"({"Abbreviation":"NT1","Language":"","Text":"NT","Testaments":[{"Books":[]},{"Books":[)"
        R"({"ID":40,"Abbreviation":"Mt","Text":"Évangile selon Matthieu","Chapters":[)"
        R"({"Verses":[{"Text":"a"},{"Text":"b"}]},{"ID":3,"Verses":[{"ID":5,"Text":"c"},{"Text":"d"}]}]},)"
        R"({"ID":43,"Abbreviation":"Jn","Text":"Jean","Chapters":[{"ID":2,"Verses":[{"Text":"e"}]}]}]}]})");

    // The store reads back the numbers the file gave.
    const BibleText text = bible_json::parse(bytes);
    QStringList read;
    for (const BibleChapterKey& key : text.chapterOrder)
        for (const BibleVerse& verse : text.verses.value(key))
            read << QStringLiteral("%1.%2.%3 %4").arg(verse.book).arg(verse.chapter).arg(verse.verse).arg(verse.text);
    EXPECT_EQ(read.join(u' ').toStdString(), "40.1.1 a 40.1.2 b 40.3.5 c 40.3.6 d 43.2.1 e");

    // Quotes, backslashes and control characters in names and verses are written as the store writes them.
    ImportedBible marked(QStringLiteral("La \"Bible\" \\ 1"), {}, QStringLiteral("fr\tFR"));
    marked.bookNames[1] = QStringLiteral("Ge\nnèse");
    marked.add(1, 1, 1, QStringLiteral("a \"b\" \\ c\td\x01e\r\nf"));
    const QByteArray markedBytes = marked.toVideoPsalmBytes();
    EXPECT_EQ(bible_json::encode(bible_json::decode(markedBytes)), markedBytes);
    const BibleText markedText = bible_json::parse(markedBytes);
    ASSERT_EQ(markedText.books.size(), 1);
    EXPECT_EQ(markedText.books.front().name.toStdString(), "Ge\nnèse");
    EXPECT_EQ(markedText.verses.value({1, 1}).value(0).text.toStdString(), "a \"b\" \\ c\td\x01e\r\nf");
}

TEST(ImportedBible, NoVerseIsAFormatError)
{
    ImportedBible empty(QStringLiteral("Vide"));
    empty.add(0, 1, 1, QStringLiteral("ignoré"));
    try {
        empty.toVideoPsalmBytes();
        ADD_FAILURE() << "aucune erreur";
    } catch (const ImportFormatError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Aucun verset trouvé dans ce fichier."));
    }
}

TEST(BibleImport, CleanMarkupRemovesNotesTitlesTagsAndControlWords)
{
    const struct {
        const char* markup;
        const char* cleaned;
    } cases[] = {
        {"Dieu<RF>note\nsur deux lignes<Rf>dit", "Dieu dit"},
        {"<RF>a<Rf>b<RF>c<Rf>", " b "},
        {"<TS>Titre<Ts>Texte", " Texte"},
        {"<rf>minuscules<Rf>", "minuscules"},
        {"La <FI>terre<Fi> <font color=red>ferme</font>", "La terre ferme"},
        {"{\\rtf1\\ansi \\b gras\\b0  \\li-120 retrait}", " gras retrait"},
        {"a\\ b", "a\\ b"},
        {"  tab\tet\n\nlignes ", " tab et lignes "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanBibleMarkup(QString::fromUtf8(c.markup)).toStdString(), c.cleaned) << c.markup;
}

TEST(BibleImport, FallbackNameDropsTheExtensionAndModuleSuffix)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/dossier/KJV.bbl.mybible", "KJV"},
        {"KJV.bblx", "KJV"},
        {"Louis Segond 1910.xml", "Louis Segond 1910"},
        {"LSG.BBL.mybible", "LSG.BBL"},
        {"LSG.bbl.bblx.mybible", "LSG.bbl"},
        {"sans extension", "sans extension"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bibleFallbackName(QString::fromUtf8(c.path)).toStdString(), c.name) << c.path;
}

TEST(BibleImport, ImportIsAsynchronousAndKeepsTheErrorType)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("bible.txt"));
    const QString bad = dir.filePath(QStringLiteral("autre.txt"));
    test::writeFile(good, "01O\t1\t1\tIn the beginning\n");
    test::writeFile(bad, "pas une Bible\n");
    std::optional<ImportedBible> imported;
    QString refusal;
    test::await([&]() -> QCoro::Task<> {
        imported = co_await importBibleFile(good);
        try {
            co_await importBibleFile(bad);
        } catch (const ImportFormatError& error) {
            refusal = error.message();
        }
    }());
    ASSERT_TRUE(imported);
    EXPECT_EQ(test::describe(*imported), "bible|||\n1.1.1 In the beginning");
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Texte non reconnu"))) << refusal.toStdString();
}
