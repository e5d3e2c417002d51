/*
 * Stateless helpers behind the Bible page: each result depends on the arguments alone, and nothing
 * is cached between calls. The book list runs each book through the filter test and groups the
 * survivors by testament. The server rows are first narrowed to a category's subtree, then each
 * file is compared with the installed Bibles to choose its action.
 */
#include "core/controllers/bibles/bible_page.h"


#include "core/models/songbooks/normalize_for_search.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace sorel {

namespace {

QString foldedWithoutSpaces(const QString& text)
{
    // Spaces go after the folding, so "1 Jean" and "1jean" compare equal whichever side holds the
    // space.
    QString folded = normalizeForSearch(text);
    folded.remove(u' ');
    return folded;
}

} // namespace

QString bibleVersionCode(const BibleInfo& bible)
{
    const QString abbreviation = bible.abbreviation.trimmed();
    // Upper-casing comes before the cut because it can lengthen a text ("ß" becomes "SS"); "
    // Segond " gives "SEGO".
    return (abbreviation.isEmpty() ? bible.code : abbreviation).toUpper().left(4);
}

bool bibleBookMatches(const BibleBook& book, const QString& filter)
{
    const QString wanted = foldedWithoutSpaces(filter);
    if (wanted.isEmpty())
        return true;
    return foldedWithoutSpaces(book.name).contains(wanted) || foldedWithoutSpaces(book.abbreviation).startsWith(wanted);
}

QList<BibleBookGroup> bibleBookGroups(const QList<BibleBook>& books, const QString& filter)
{
    // Collected from the unfiltered books, so the headings stay the same while a filter hides one
    // testament; the ordered set also yields the groups in ascending order.
    std::set<int> testaments;
    for (const BibleBook& book : books)
        testaments.insert(book.testament);
    const bool twoTestaments = testaments.size() == 2;
    QList<BibleBookGroup> groups;
    for (const int testament : testaments) {
        BibleBookGroup group;
        group.heading = !twoTestaments ? QStringLiteral("Livres")
                        : testament == 0 ? QStringLiteral("Ancien Testament")
                                         : QStringLiteral("Nouveau Testament");
        for (const BibleBook& book : books)
            if (book.testament == testament && bibleBookMatches(book, filter))
                group.books << book;
        if (!group.books.isEmpty())
            groups << group;
    }
    return groups;
}

QString bibleTestamentLabel(std::optional<int> testament)
{
    // An empty optional equals no number, so an unset filter falls through to the last line.
    if (testament == 0)
        return QStringLiteral("l'Ancien Testament");
    if (testament == 1)
        return QStringLiteral("le Nouveau Testament");
    return QStringLiteral("toute la Bible");
}

QList<BibleSnippetPart> bibleSnippetParts(const QString& snippet)
{
    // Matches a closed bracket pair without nesting; a lone "[" stays in the plain text.
    static const QRegularExpression match(QStringLiteral("\\[([^\\]]*)\\]"));
    QList<BibleSnippetPart> parts;
    qsizetype at = 0;
    auto matches = match.globalMatch(snippet);
    if (!matches.hasNext())
        return {{snippet, false}};
    while (matches.hasNext()) {
        const QRegularExpressionMatch found = matches.next();
        // The plain text since the previous match comes first, so "le [Dieu] vivant" gives "le ",
        // "Dieu" as the match, then " vivant".
        parts << BibleSnippetPart{snippet.mid(at, found.capturedStart() - at), false};
        parts << BibleSnippetPart{found.captured(1), true};
        at = found.capturedEnd();
    }
    parts << BibleSnippetPart{snippet.mid(at), false};
    return parts;
}

int bibleSuggestionMove(int index, int count, int step)
{
    if (count <= 0)
        return -1;
    // The remainder of a negative number is negative in C++, hence the added count: from 0 by -1
    // among 5, -1 becomes 4, and from 4 by 1 it is 0.
    return (((index + step) % count) + count) % count;
}

QList<RemoteLibraryFile> serverBiblesIn(const QList<RemoteLibraryFile>& files, const QStringList& subtree)
{
    QList<RemoteLibraryFile> listed;
    for (const RemoteLibraryFile& file : files)
        if (subtree.contains(file.category))
            listed << file;
    return listed;
}

QString serverBibleMegabytes(const RemoteLibraryFile& file)
{
    return QString::number(double(file.sizeBytes) / 1048576.0, 'f', 1);
}

ServerBibleAction serverBibleAction(const RemoteLibraryFile& file, const QList<BibleInfo>& installed)
{
    const auto same = std::find_if(installed.begin(), installed.end(),
                                   [&](const BibleInfo& bible) { return bible.code == file.code; });
    if (same == installed.end())
        return ServerBibleAction::install;
    // An installed version equal to or newer than the server's counts as installed, so an older
    // file is not offered as an update.
    return same->version < file.version ? ServerBibleAction::update : ServerBibleAction::installed;
}

} // namespace sorel
