/*
 * Reads the typed text token by token and assembles an FTS5 expression. An alternative or
 * proximity operator writes nothing itself: it sets a pending state that the next term consumes by
 * merging with the last positive term. Exclusions are gathered apart and appended at the end,
 * because NOT in FTS5 needs a left operand.
 */
#include "core/models/search/search_query.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>


namespace sorel {

namespace {

// Quoting makes the term an FTS5 string, so a word such as NOT or NEAR is searched for instead of
// being read as an operator. A quote inside such a string is written twice.
QString quotedSearchTerm(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

} // namespace

SearchQuery SearchQuery::parse(const QString& text)
{
    // Group 1 is a phrase, group 2 a bare word. The closing quote is optional, so a phrase still
    // being typed runs to the end of the text.
    static const QRegularExpression tokenRe(QStringLiteral("\"([^\"]*)\"?|(\\S+)"));
    static const QRegularExpression proximityRe(QStringLiteral("^~(\\d{1,2})$"));
    static const QRegularExpression uncleanRe(QStringLiteral("[^\\p{L}\\p{N}'’-]"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QStringList positive;
    QStringList excluded;
    int proximity = -1; // none while negative
    bool alternative = false;
    int longestPrefix = 0;
    for (auto it = tokenRe.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch token = it.next();
        QString term;
        bool exclude = false;
        if (token.capturedStart(2) >= 0) {
            QString word = token.captured(2);
            const QString upper = word.toUpper();
            if (upper == QLatin1String("OU") || upper == QLatin1String("OR")) {
                // An operator with no positive term before it is ignored, which guarantees that
                // takeLast below has something to take.
                alternative = !positive.isEmpty();
                continue;
            }
            if (const auto near = proximityRe.match(word); near.hasMatch()) {
                proximity = positive.isEmpty() ? -1 : near.captured(1).toInt();
                continue;
            }
            if (word.startsWith(u'-') && word.size() >= 2) {
                word.remove(0, 1);
                exclude = true;
            }
            bool prefix = false;
            // The star must be read before the cleaning step, which would remove it.
            if (word.endsWith(u'*') && word.size() >= 2) {
                word.chop(1);
                prefix = true;
            }
            word.remove(uncleanRe);
            if (word.isEmpty())
                continue;
            // Counted in code points, so a character outside the basic plane counts once, not
            // twice.
            if (prefix)
                longestPrefix = std::max(longestPrefix, int(word.toUcs4().size()));
            term = quotedSearchTerm(word) + (prefix ? QStringLiteral("*") : QString());
        } else {
            const QString phrase = token.captured(1).trimmed();
            if (phrase.isEmpty())
                continue;
            term = quotedSearchTerm(phrase);
        }
        if (exclude) {
            excluded.append(term);
        } else if (proximity >= 0) {
            const QString last = positive.takeLast();
            // "foi ~5 grâce" becomes NEAR("foi" "grâce", 5).
            positive.append(QStringLiteral("NEAR(") + last + u' ' + term + QStringLiteral(", ") + QString::number(proximity) + u')');
        } else if (alternative) {
            const QString last = positive.takeLast();
            // The parentheses are needed because AND binds tighter than OR in FTS5.
            positive.append(u'(' + last + QStringLiteral(" OR ") + term + u')');
        } else {
            positive.append(term);
        }
        // Cleared after each emitted term, excluded ones included, so an operator affects one term
        // at most.
        proximity = -1;
        alternative = false;
    }
    // Exclusions alone give an empty query, as there is nothing to subtract them from.
    if (positive.isEmpty())
        return {};
    QString expression = positive.join(QStringLiteral(" AND "));
    // "amour foi -mort" gives "amour" AND "foi" NOT "mort".
    for (const QString& term : excluded)
        expression += QStringLiteral(" NOT ") + term;
    return {expression, longestPrefix, !excluded.isEmpty()};
}

} // namespace sorel
