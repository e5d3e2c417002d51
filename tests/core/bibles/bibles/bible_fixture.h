// Small VideoPsalm Bibles for the Bible tests, built as trees and written with the Bible codec.
#pragma once

#include "core/json/json.h"
#include "core/models/bibles/bible_json.h"
#include "core/services/bibles/bible_books.h"

#include <QString>

#include <functional>

namespace sorel::test {

// A French Bible of the 66 books, `chapters` chapters of `verses` verses each; `text` gives a verse's text.
inline Json frenchBibleTree(int chapters, int verses, const std::function<QString(int, int, int)>& text)
{
    Json testaments = Json::array();
    for (int t = 0; t < 2; ++t) {
        Json books = Json::array();
        for (int b = t == 0 ? 1 : 40; b <= (t == 0 ? 39 : 66); ++b) {
            Json chapterList = Json::array();
            for (int c = 1; c <= chapters; ++c) {
                Json verseList = Json::array();
                for (int v = 1; v <= verses; ++v)
                    verseList.push_back(Json{{"Text", text(b, c, v).toStdString()}});
                chapterList.push_back(Json{{"Verses", verseList}});
            }
            books.push_back(Json{{"ID", b},
                                 {"Abbreviation", bibleBookRow(b).abbreviation},
                                 {"Text", bibleBookRow(b).frenchName},
                                 {"Chapters", chapterList}});
        }
        testaments.push_back(Json{{"Books", books}});
    }
    return Json{{"Abbreviation", "LSG"}, {"Language", "fr"}, {"Text", "Bible d'essai"}, {"Testaments", testaments}};
}

inline QByteArray frenchBibleBytes(int chapters, int verses, const std::function<QString(int, int, int)>& text)
{
    return bible_json::encode(frenchBibleTree(chapters, verses, text));
}

} // namespace sorel::test
