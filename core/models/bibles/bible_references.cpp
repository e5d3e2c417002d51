/*
 * Reads typed passages such as "Jean 3:16-18" against a Bible's book list and proposes completions
 * for text that is not yet a passage. Both functions split the text with a regular expression and
 * compare books through bibleBookKey, so case, accents, blanks and dots do not matter.
 * referenceSuggestions tries parseReference first: a text that already reads gives one suggestion
 * in normal form, and the search through the books follows when it does not.
 */
#include "core/models/bibles/bible_references.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace sorel {

namespace {

// Blanks left on a piece, as in "4 - 6" once split, are trimmed. Digits beyond the int range fail
// the conversion and give none.
std::optional<int> boundedNumber(const QString& digits)
{
    bool ok = false;
    const int value = digits.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<BibleReference> BibleReferences::parseReference(const QString& text, const QList<BibleBook>& books)
{
    // Three captures: the book with an optional leading 1 to 3, the chapter, and the verse list
    // after ":", "." or ",". "1 Co 13:4-7" gives "1 Co", "13" and "4-7". The first comma after a
    // chapter opens the verses, so "Ps 23,1" means verse 1 of chapter 23.
    static const QRegularExpression referenceRe(QStringLiteral(
        "^\\s*((?:[1-3]\\s*)?[^\\d\\s][^\\d]*?)\\s*(\\d+)(?:\\s*[:.,]\\s*(\\d+(?:\\s*[-–]\\s*\\d+)?(?:\\s*,\\s*\\d+(?:\\s*[-–]\\s*\\d+)?)*))?\\s*$"));
    static const QRegularExpression rangeSeparator(QStringLiteral("[-–]"));
    const QRegularExpressionMatch match = referenceRe.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString key = bibleBookKey(match.captured(1));
    // A name made of dots leaves an empty key, which any book name starts with; without this test
    // the first book would be taken.
    if (key.isEmpty())
        return std::nullopt;
    // An exact key ends the search, while the first name that merely starts with the key is kept
    // as a fallback. With "Job" listed before "Joël", "jo" gives Job unless a book is abbreviated
    // "Jo".
    const BibleBook* found = nullptr;
    const BibleBook* prefixed = nullptr;
    for (const BibleBook& book : books) {
        const QString nameKey = bibleBookKey(book.name);
        if (bibleBookKey(book.abbreviation) == key || nameKey == key) {
            found = &book;
            break;
        }
        if (!prefixed && nameKey.startsWith(key))
            prefixed = &book;
    }
    if (!found)
        found = prefixed;
    if (!found)
        return std::nullopt;
    // Numbers too large for an int are no reference.
    const std::optional<int> chapter = boundedNumber(match.captured(2));
    if (!chapter)
        return std::nullopt;
    BibleReference reference{found->number, *chapter, std::nullopt, std::nullopt};
    // A start of -1 means the group took no part: the whole chapter is meant and both verse fields
    // stay none.
    if (match.capturedStart(3) < 0)
        return reference;
    constexpr qsizetype maxVerses = 200;
    QSet<int> taken;
    for (const QString& item : match.captured(3).split(u',')) {
        const QStringList ends = item.split(rangeSeparator);
        const std::optional<int> first = boundedNumber(ends.front());
        const std::optional<int> last = boundedNumber(ends.back());
        if (!first || !last)
            return std::nullopt;
        // The ends may come in either order, so "18-16" reads as 16 to 18, and a lone number is
        // both of its ends. The cap of 200 distinct verses cuts short a range such as 1-999999999,
        // and the 64-bit counter can step past the largest int.
        for (qint64 n = std::min(*first, *last); n <= std::max(*first, *last) && taken.size() < maxVerses; ++n)
            taken.insert(int(n));
        if (taken.size() >= maxVerses)
            break;
    }
    QList<int> verses(taken.begin(), taken.end());
    // A QSet has no order of its own. Once sorted, the front is the smallest number, not the first
    // typed: "3:18,16" gives verse 16 and verses 16, 18.
    std::sort(verses.begin(), verses.end());
    reference.verse = verses.front();
    if (verses.size() >= 2)
        reference.verses = verses;
    return reference;
}

QStringList BibleReferences::referenceSuggestions(const QString& text, const QList<BibleBook>& books,
                                                  std::optional<int> testament)
{
    // The testament filter plays no part here: a complete reference is offered whichever testament
    // its book is in.
    if (const auto reference = parseReference(text, books)) {
        QString name;
        for (const BibleBook& book : books)
            if (book.number == reference->book) {
                name = book.name;
                break;
            }
        QString suggestion = name + u' ' + QString::number(reference->chapter);
        if (reference->verses)
            suggestion += u':' + formatVerses(*reference->verses);
        else if (reference->verse)
            suggestion += u':' + QString::number(*reference->verse);
        return {suggestion};
    }
    static const QRegularExpression bookRe(QStringLiteral("^\\s*((?:[1-3]\\s*)?[^\\d\\s][^\\d]*?)\\s*(\\d+)?\\s*$"));
    const QRegularExpressionMatch match = bookRe.match(text);
    if (!match.hasMatch())
        return {};
    const QString key = bibleBookKey(match.captured(1));
    if (key.isEmpty())
        return {};
    std::optional<int> chapter;
    // A chapter number gets this far when parseReference found no book for the name, or when the
    // number is too large for an int, which ends the search here.
    if (match.capturedStart(2) >= 0) {
        chapter = boundedNumber(match.captured(2));
        if (!chapter)
            return {};
    }
    QStringList suggestions;
    for (const BibleBook& book : books) {
        if (suggestions.size() == 4)
            break;
        if (testament && book.testament != *testament)
            continue;
        // The start of an abbreviation is enough here, whereas parseReference wants the
        // abbreviation whole.
        if (!bibleBookKey(book.name).startsWith(key) && !bibleBookKey(book.abbreviation).startsWith(key))
            continue;
        if (chapter && book.chapterCount < *chapter)
            continue;
        suggestions.append(chapter ? book.name + u' ' + QString::number(*chapter) : book.name);
    }
    return suggestions;
}

} // namespace sorel
