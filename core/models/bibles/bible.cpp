/*
 * Formats Bible references and verse lists, and reduces book names to keys for comparison. A key
 * is made by lowering the case, folding accents, then dropping spaces and points, so different
 * spellings of a name can meet.
 */
#include "core/models/bibles/bible.h"

#include <algorithm>

namespace sorel {

namespace {

// Lower case with the accented Latin letters of French and its neighbours folded to their base letter.
QString foldBibleLetters(const QString& text)
{
    // The two strings pair up by position and must keep equal lengths. Only lower case is listed,
    // hence toLower first; "œ" becomes just "o".
    static const QString from = QStringLiteral("àâäáãåçéèêëíìîïñóòôöõúùûüýÿœæ");
    static const QString to = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyyoa");
    QString folded = text.toLower();
    for (QChar& c : folded) {
        if (c.unicode() < 0xC0)
            continue;
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return folded;
}

} // namespace

QString BibleHit::reference() const
{
    return bookName + u' ' + QString::number(verse.chapter) + u':' + QString::number(verse.verse);
}

QString formatVerses(const QList<int>& verses)
{
    QList<int> sorted = verses;
    std::sort(sorted.begin(), sorted.end());
    // Removes neighbours only, so it needs the sort above.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList runs;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype end = i;
        // Extends the run while numbers follow on: 5, 2, 1, 3, 2 is sorted to 1, 2, 3, 5 and gives
        // "1-3,5". An empty list gives an empty text.
        while (end + 1 < sorted.size() && sorted[end + 1] == sorted[end] + 1)
            ++end;
        runs.append(end > i ? QString::number(sorted[i]) + u'-' + QString::number(sorted[end])
                            : QString::number(sorted[i]));
        i = end + 1;
    }
    return runs.join(u',');
}

QString bibleBookKey(const QString& text)
{
    QString key = foldBibleLetters(text);
    // "1 Cor." and "1cor" both become "1cor".
    key.removeIf([](QChar c) { return c.isSpace() || c == u'.'; });
    return key;
}

} // namespace sorel
