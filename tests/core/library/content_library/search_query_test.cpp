// The users' search syntax compiled to full-text expressions, every documented example verbatim.
#include "core/models/search/search_query.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace sorel;

// Feeds typed search text to SearchQuery::parse and compares what comes back: the full-text
// expression in the first test, the longestPrefix and excluding fields in the second. Each test is
// a table walked by one loop, and the rows are independent, so a new case is one more row. Texts
// are UTF-8 literals decoded before the comparison, and a failure prints the typed text.
TEST(SearchQuery, everyExampleCompilesToItsExpression)
{
    // An exclusion moves behind the searched words wherever it was typed, because NOT needs a
    // left-hand side: "-moisson foi" gives "foi" NOT "moisson". With nothing left to search for,
    // as in "-moisson" or "*", the expression is empty.
    const std::pair<const char*, const char*> examples[] = {
        {"foi grâce", R"("foi" AND "grâce")"},
        {R"("pain quotidien")", R"("pain quotidien")"},
        {"sem*", R"("sem"*)"},
        {"foi OU espérance", R"(("foi" OR "espérance"))"},
        {"foi ou espérance ou charité", R"((("foi" OR "espérance") OR "charité"))"},
        {"lampe ~5 huile", R"(NEAR("lampe" "huile", 5))"},
        {"lampe ~05 huile", R"(NEAR("lampe" "huile", 5))"},
        {"foi ~123 huile", R"("foi" AND "123" AND "huile")"},
        {"foi -moisson", R"("foi" NOT "moisson")"},
        {"-moisson foi", R"("foi" NOT "moisson")"},
        {"-moisson", ""},
        {"foi OR -grâce espérance", R"("foi" AND "espérance" NOT "grâce")"},
        {"OU foi", R"("foi")"},
        {"~5 foi", R"("foi")"},
        {"foi OU", R"("foi")"},
        {"foi, grâce!", R"("foi" AND "grâce")"},
        {"l'amour Jean-Baptiste", R"("l'amour" AND "Jean-Baptiste")"},
        {R"("grace de Dieu)", R"("grace de Dieu")"},
        {R"("  pain  ")", R"("pain")"},
        {"a*b", R"("ab")"},
        {"x* OU y*", R"(("x"* OR "y"*))"},
        {"*", ""},
        {"-", R"("-")"},
        {R"(-"pain quotidien")", R"("quotidien" NOT "pain")"},
        {"a OU b ~3 c", R"(NEAR(("a" OR "b") "c", 3))"},
        // Beyond the examples: operators in any case, a proximity on a proximity, nothing searchable.
        {"ou Ou or foi", R"("foi")"},
        {"a ~2 b ~2 c", R"(NEAR(NEAR("a" "b", 2) "c", 2))"},
        {"-*", ""},
        {"l’aube", R"("l’aube")"},
        {R"(mot"dedans)", R"("motdedans")"},
        {"", ""},
        {" !? ... ", ""},
    };
    for (const auto& [text, expression] : examples)
        EXPECT_EQ(SearchQuery::parse(QString::fromUtf8(text)).expression, QString::fromUtf8(expression)) << text;
}

TEST(SearchQuery, theLongestPrefixIsCountedInCharactersAndAnExclusionIsKnown)
{
    // The length counts characters before the star, not UTF-8 bytes: "é*" gives 1. Of several
    // prefixes the longest wins, so "sem* d*" gives 3, and an excluded one counts too. A starred
    // phrase gives 0.
    const std::tuple<const char*, int, bool> cases[] = {{"dieu", 0, false}, {"d*", 1, false}, {"é* foi", 1, false},
                                                        {"sem* d*", 3, false}, {"-grâ* foi", 3, true},
                                                        {"\"de la\"*", 0, false}, {"foi -", 0, false}};
    for (const auto& [text, longest, excluding] : cases) {
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(text));
        EXPECT_EQ(query.longestPrefix, longest) << text;
        EXPECT_EQ(query.excluding, excluding) << text;
    }
}
