/*
 * Turns the bytes of a VideoPsalm Bible into plain books, chapters, verses and notes, and a JSON
 * tree back into bytes. parse chains decode, which checks UTF-8 and leaves the lenient syntax to
 * VideoPsalm, and read, which walks the tree once from testaments down to verses. Two counters run
 * across that walk: the last book number given and the testament index. The helpers ahead of read
 * check the type of what they fetch and throw a BibleFormatError naming the key or list at fault,
 * so a failed read yields no partial BibleText.
 */
#include "core/models/bibles/bible_json.h"

#include "core/json/json.h"
#include "core/models/songbooks/video_psalm.h"


#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace sorel::bible_json {

namespace {

[[noreturn]] void bibleShapeError(const char* key, const char* expected)
{
    throw BibleFormatError(QStringLiteral("Bible illisible : « %1 » devrait être %2.")
                               .arg(QString::fromLatin1(key), QString::fromUtf8(expected)));
}

// Gives a reference into the tree, or to one shared empty list when the key is absent or null, so
// callers can loop without a test. Being static keeps that list alive after the return. The
// argument must already be known to be an object: find on another type reports the key as absent,
// and a malformed entry would pass for an empty one.
const Json& bibleListAt(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return empty;
    if (!found->is_array())
        bibleShapeError(key, "une liste");
    return *found;
}

QString bibleTextAt(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (!found->is_string())
        bibleShapeError(key, "un texte");
    return QString::fromStdString(found->get_ref<const std::string&>());
}

// Run on an entry before its keys are looked up. The error names the list holding the entry, not
// the entry's position.
const Json& bibleEntryObject(const Json& entry, const char* list)
{
    if (!entry.is_object())
        bibleShapeError(list, "une liste d'objets");
    return entry;
}

// The VideoPsalm list numbering: an integer "ID" gives the number, any other entry the previous number plus 1.
// Kept here for the Bible format; the songbook format numbers its lists by the same rule.
QList<int> bibleListNumbers(const Json& list, int previous)
{
    QList<int> numbers;
    numbers.reserve(qsizetype(list.size()));
    for (const Json& entry : list) {
        int number = previous + 1;
        if (entry.is_object()) {
            const auto id = entry.find("ID");
            if (id != entry.end() && id->is_number_integer()) {
                // An unsigned ID beyond the 64-bit signed range would turn negative in the cast,
                // so it is capped at the int maximum first; the clamp below deals with signed
                // values. An ID of 3000000000 becomes 2147483647.
                const std::int64_t wide = id->is_number_unsigned()
                    ? std::int64_t(std::min<std::uint64_t>(id->get<std::uint64_t>(), std::numeric_limits<int>::max()))
                    : id->get<std::int64_t>();
                number = int(std::clamp<std::int64_t>(wide, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
            }
        }
        numbers.append(number);
        // Counting goes on from the number just given, whether read or counted: after a previous
        // 0, the IDs 5, none, 2, none give 5, 6, 2, 3. Numbers may therefore fall or repeat here;
        // read corrects that for books alone.
        previous = number;
    }
    return numbers;
}

} // namespace

Json decode(const QByteArray& bytes)
{
    // The Bible's own message for bytes that are not UTF-8; the dialect itself is the songbooks' one, read from
    // the bytes without a decoded copy of the text. A first mark goes as a text decoder drops it, and the dialect
    // allows one more.
    if (!VideoPsalm::isUtf8(bytes))
        throw BibleFormatError(QStringLiteral("Le fichier de la Bible n'est pas du texte UTF-8 valide."));
    const QByteArrayView body = QByteArrayView(bytes).sliced(bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    try {
        return VideoPsalm::decodeBytes(body);
    } catch (const VideoPsalmFormatError& error) {
        throw BibleFormatError(error.message());
    }
}

BibleText read(const Json& root)
{
    if (!root.is_object())
        bibleShapeError("Testaments", "une liste dans un objet");
    const auto testaments = root.find("Testaments");
    if (testaments == root.end() || !testaments->is_array())
        bibleShapeError("Testaments", "une liste");
    BibleText bible;
    int running = 0;
    int testamentIndex = 0;
    for (const Json& testamentEntry : *testaments) {
        const Json& books = bibleListAt(bibleEntryObject(testamentEntry, "Testaments"), "Books");
        // Starts from the last book number given, so a list without IDs simply continues: after
        // book 39 its first entry is 40.
        const QList<int> listNumbers = bibleListNumbers(books, running);
        for (size_t b = 0; b < books.size(); ++b) {
            const Json& book = bibleEntryObject(books[b], "Books");
            const int listed = listNumbers[qsizetype(b)];
            // Keeps book numbers strictly rising, which lets them serve as unique keys for verses
            // and notes. After book 39, a testament whose IDs restart at 1, 2 gives 40, 41, while
            // an ID of 45 is kept and leaves a gap.
            const int number = listed > running ? listed : running + 1;
            running = number;
            const Json& chapters = bibleListAt(book, "Chapters");
            bible.books.append(BibleBook{number, testamentIndex, bibleTextAt(book, "Abbreviation"),
                                         bibleTextAt(book, "Text").trimmed(), int(chapters.size())});
            const Json& notes = bibleListAt(book, "Notes");
            if (!notes.empty()) {
                // operator[] creates the book's entry, hence the test above: a book without notes
                // must stay out of the hash.
                QMap<int, QString>& bookNotes = bible.notes[number];
                const QList<int> noteNumbers = bibleListNumbers(notes, 0);
                for (size_t k = 0; k < notes.size(); ++k)
                    bookNotes.insert(noteNumbers[qsizetype(k)], bibleTextAt(bibleEntryObject(notes[k], "Notes"), "Text"));
            }
            const QList<int> chapterNumbers = bibleListNumbers(chapters, 0);
            for (size_t c = 0; c < chapters.size(); ++c) {
                const Json& chapter = bibleEntryObject(chapters[c], "Chapters");
                const BibleChapterKey key{number, chapterNumbers[qsizetype(c)]};
                auto slot = bible.verses.find(key);
                // A chapter number met again in the same book adds its verses to the existing list
                // and is not entered twice in chapterOrder, though chapterCount counts both
                // entries.
                if (slot == bible.verses.end()) {
                    slot = bible.verses.insert(key, {});
                    bible.chapterOrder.append(key);
                }
                const Json& verses = bibleListAt(chapter, "Verses");
                const QList<int> verseNumbers = bibleListNumbers(verses, 0);
                slot->reserve(slot->size() + qsizetype(verses.size()));
                for (size_t v = 0; v < verses.size(); ++v)
                    slot->append(BibleVerse{key.first, key.second, verseNumbers[qsizetype(v)],
                                            bibleTextAt(bibleEntryObject(verses[v], "Verses"), "Text")});
            }
        }
        // Counted for a testament without books too, so the index stays its position in the file.
        ++testamentIndex;
    }
    return bible;
}

BibleText parse(const QByteArray& bytes)
{
    return read(decode(bytes));
}

// Songbook format errors are rethrown as the Bible one, as in decode, so callers have a single
// format error to catch.
QByteArray encode(const Json& tree)
{
    try {
        return VideoPsalm::encodeBytes(tree);
    } catch (const VideoPsalmFormatError& error) {
        throw BibleFormatError(error.message());
    }
}

} // namespace sorel::bible_json
