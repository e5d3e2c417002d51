// The users' search syntax compiled to one SQLite FTS5 expression, for every full-text search of the program.
//
// Words must all occur; "double quotes" make a phrase; a final "*" a prefix; OU (or OR) an alternative; ~N a
// proximity of N tokens; a leading "-" an exclusion. Accents are not folded here: the full-text tables fold them.
#pragma once

#include <QString>

namespace sorel {

struct SearchQuery {
    // The right-hand side of MATCH; empty when the text holds nothing searchable (callers then query nothing).
    QString expression;
    // The characters of the longest word searched as a prefix ("pro*": 3); 0 without one.
    int longestPrefix = 0;
    // Some words are excluded ("-mot").
    bool excluding = false;

    // Any text is accepted; never fails.
    static SearchQuery parse(const QString& text);
};

} // namespace sorel
