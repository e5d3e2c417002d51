/*
 * Folds the query once, then tests the songs of each scanned book against it, as a number or as
 * words. Title and lyrics hits gather in separate lists that are joined and cut at the end, so
 * book order holds within each group, but a title hit in a later book precedes the lyrics hits of
 * an earlier one.
 */
#include "core/models/songbooks/song_search.h"

#include "core/models/markup/markup.h"
#include "core/models/songbooks/normalize_for_search.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace sorel {

QString songLineWith(const Song& song, const QString& word)
{
    for (const SongVerse& verse : song.verses())
        for (const QString& line : stripMarkup(verse.text()).split(u'\n'))
            if (normalizeForSearch(line).contains(word))
                return line.trimmed();
    return {};
}

std::vector<SongHit> searchSongBooks(const std::vector<SearchedBook>& books, const QString& query)
{
    const QString q = normalizeForSearch(query.trimmed());
    if (q.isEmpty())
        return {};
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const bool byNumber = digits.match(q).hasMatch();
    const QStringList words = byNumber ? QStringList() : q.split(blanks, Qt::SkipEmptyParts);
    const auto holdsEveryWord = [&](const QString& key) {
        return std::all_of(words.begin(), words.end(), [&](const QString& word) { return key.contains(word); });
    };

    std::vector<SongHit> titleHits;
    std::vector<SongHit> lyricsHits;
    for (const SearchedBook& book : books) {
        const std::vector<std::int64_t> numbers = book.songbook->numbers();
        for (qsizetype i = 0; i < book.songbook->songCount(); ++i) {
            const Song& song = book.songbook->song(i);
            const std::int64_t number = numbers[size_t(i)];
            bool inTitle = false;
            if (byNumber) {
                // Compared as text, so a query of "012" does not find a song shown as "12".
                if (song.shownNumber(number).toLower() != q)
                    continue;
                inTitle = true;
            } else {
                if (!holdsEveryWord(song.searchText()))
                    continue;
                inTitle = holdsEveryWord(normalizeForSearch(song.title()));
            }
            SongHit hit{book.name, book.code, int(i), number, song.title().trimmed(), {}};
            if (inTitle) {
                titleHits.push_back(std::move(hit));
            } else {
                // There is a first word here, since q holds more than blanks.
                hit.line = songLineWith(song, words.front());
                lyricsHits.push_back(std::move(hit));
            }
        }
        // Lyrics hits do not count, since a later book may still hold title hits that go before
        // them.
        if (titleHits.size() >= size_t(kMaxSongHits))
            break;
    }
    titleHits.insert(titleHits.end(), std::make_move_iterator(lyricsHits.begin()),
                     std::make_move_iterator(lyricsHits.end()));
    // With 3 title hits and 10 lyrics hits, the first 5 lyrics hits remain.
    if (titleHits.size() > size_t(kMaxSongHits))
        titleHits.resize(size_t(kMaxSongHits));
    return titleHits;
}

} // namespace sorel
