// A whole generated Bible for the benchmarks (66 books, 1,189 chapters, 31,102 verses) in the store's own JSON
// form: words drawn from `benchWords`, "seigneur" in four verses out of five, "zorobabel" in one out of 6,000.
#pragma once

#include "bench/bench_support.h"
#include "core/json/json.h"
#include "core/models/bibles/bible_json.h"
#include "core/services/bibles/bible_books.h"

#include <QByteArray>
#include <QString>

namespace sorel {

// `words` words a verse from a generator seeded by the Bible and the verse, then the verse's marked words.
inline QString benchVerse(int bible, int serial, int words = 20)
{
    QString text;
    quint32 state = quint32(serial * 2654435761u + bible * 40503u);
    for (int w = 0; w < words; ++w) {
        state = state * 1103515245u + 12345u;
        text += QString::fromUtf8(benchWords[(state >> 16) % (sizeof benchWords / sizeof *benchWords)]) + u' ';
    }
    if (serial % 5 != 0)
        text += QStringLiteral("le <b>Seigneur</b> ");
    if (serial % 6000 == 17)
        text += QStringLiteral("Zorobabel [cf. note-3]");
    return text;
}

// About 4.5 MB with 20 words a verse, 8 MB with 40.
inline QByteArray benchBible(int bible, int wordsPerVerse = 20)
{
    const int chapters = 1189;
    const int extra = benchVerseTotal - chapters * 26; // the first chapters get 27 verses
    Json testaments = Json::array();
    int chapterSerial = 0;
    int verseSerial = 0;
    for (int t = 0; t < 2; ++t) {
        Json books = Json::array();
        for (int b = t == 0 ? 1 : 40; b <= (t == 0 ? 39 : 66); ++b) {
            Json chapterList = Json::array();
            for (int c = 0; c < benchChapterCounts[b - 1]; ++c) {
                Json verses = Json::array();
                const int count = chapterSerial++ < extra ? 27 : 26;
                for (int v = 0; v < count; ++v)
                    verses.push_back(Json{{"Text", benchVerse(bible, verseSerial++, wordsPerVerse).toStdString()}});
                chapterList.push_back(Json{{"Verses", verses}});
            }
            books.push_back(Json{{"ID", b}, {"Abbreviation", bibleBookRow(b).abbreviation},
                                 {"Text", bibleBookRow(b).frenchName}, {"Chapters", chapterList}});
        }
        testaments.push_back(Json{{"Books", books}});
    }
    return bible_json::encode(Json{{"Text", "Bible de mesure"}, {"Testaments", testaments}});
}

} // namespace sorel
