#include "core/services/bibles/bible_links.h"

#include <algorithm>

namespace sorel {

namespace {

// The patterns' white space: what `\\s` matches, and the no-break spaces French typing puts before ":" and
// between a number and a word.
QString withNoBreakSpaces(QString pattern)
{
    return pattern.replace(QStringLiteral("\\s"), QStringLiteral("[\\s\\x{A0}\\x{202F}]"));
}

const QRegularExpression& numberedNoteRe()
{
    static const QRegularExpression re(withNoBreakSpaces(QStringLiteral("\\[\\s*cf\\.?\\s*note-(\\d+)\\s*\\]")),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& passageRefRe()
{
    static const QRegularExpression re(withNoBreakSpaces(QStringLiteral(
        "((?:[1-3]\\s?)?[A-Z\\x{C0}-\\x{DD}][A-Za-z\\x{C0}-\\x{FF}]+\\.?)\\s+(\\d{1,3})\\s*[:.,]\\s*(\\d{1,3})(?![\\d:])")));
    return re;
}

const QRegularExpression& cfChapterRe()
{
    static const QRegularExpression re(withNoBreakSpaces(QStringLiteral("\\bcf\\.\\s*(\\d{1,3})\\s*[:,]\\s*(\\d{1,3})\\b")));
    return re;
}

const QRegularExpression& cfVerseRe()
{
    static const QRegularExpression re(withNoBreakSpaces(QStringLiteral("\\bcf\\.\\s*(v\\.\\s*(\\d{1,3}))\\b")));
    return re;
}

bool overlapsCollectedLink(const QList<BibleLink>& links, int start, int end)
{
    return std::any_of(links.begin(), links.end(),
                       [&](const BibleLink& link) { return link.start < end && link.end > start; });
}

const BibleBook* bibleBookNumbered(const QList<BibleBook>& books, int number)
{
    for (const BibleBook& book : books)
        if (book.number == number)
            return &book;
    return nullptr;
}

} // namespace

const QRegularExpression& noteMarkerRe()
{
    static const QRegularExpression re(withNoBreakSpaces(QStringLiteral("\\s*\\[\\s*cf\\.?\\s*note(?:-\\d+)?\\s*\\]")),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QList<BibleLink> findBibleLinks(const QString& text, const QList<BibleBook>& books, int currentBook,
                                int currentChapter)
{
    QList<BibleLink> links;
    for (auto it = numberedNoteRe().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        links.append({int(m.capturedStart()), int(m.capturedEnd()), NoteLink{m.captured(1).toInt()}});
    }
    for (auto it = passageRefRe().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int start = int(m.capturedStart());
        const int end = int(m.capturedEnd());
        if (overlapsCollectedLink(links, start, end))
            continue;
        const auto book = findBibleBook(m.captured(1), books);
        const int chapter = m.captured(2).toInt();
        const int verse = m.captured(3).toInt();
        if (book && chapter >= 1 && chapter <= book->chapterCount && verse >= 1)
            links.append({start, end, PassageLink{book->number, chapter, verse}});
    }
    if (const BibleBook* book = bibleBookNumbered(books, currentBook)) {
        for (auto it = cfChapterRe().globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const int start = int(m.capturedStart(1));
            const int end = int(m.capturedEnd());
            const int chapter = m.captured(1).toInt();
            const int verse = m.captured(2).toInt();
            if (chapter >= 1 && chapter <= book->chapterCount && verse >= 1
                && !overlapsCollectedLink(links, start, end))
                links.append({start, end, PassageLink{book->number, chapter, verse}});
        }
    }
    for (auto it = cfVerseRe().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int start = int(m.capturedStart(1));
        const int end = int(m.capturedEnd());
        if (!overlapsCollectedLink(links, start, end))
            links.append({start, end, PassageLink{currentBook, currentChapter, m.captured(2).toInt()}});
    }
    std::stable_sort(links.begin(), links.end(),
                     [](const BibleLink& a, const BibleLink& b) { return a.start < b.start; });
    return links;
}

std::optional<BibleBook> findBibleBook(const QString& name, const QList<BibleBook>& books)
{
    const QString key = bibleBookKey(name);
    if (key.size() < 2)
        return std::nullopt;
    for (const BibleBook& book : books)
        if (bibleBookKey(book.abbreviation) == key || bibleBookKey(book.name) == key)
            return book;
    if (key.size() >= 3)
        for (const BibleBook& book : books)
            if (bibleBookKey(book.name).startsWith(key))
                return book;
    return std::nullopt;
}

QList<int> notesCitedIn(const QList<BibleVerse>& verses)
{
    QList<int> numbers;
    for (const BibleVerse& verse : verses)
        for (auto it = numberedNoteRe().globalMatch(verse.text); it.hasNext();) {
            const int number = it.next().captured(1).toInt();
            if (!numbers.contains(number))
                numbers.append(number);
        }
    return numbers;
}

} // namespace sorel
