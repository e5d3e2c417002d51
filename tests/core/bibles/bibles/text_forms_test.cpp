// The search syntax, the prefix marking of suggestions and the verse-list text.
#include "core/models/bibles/bible.h"
#include "core/models/search/search_query.h"
#include "core/services/bibles/bible_search_index.h"

#include <gtest/gtest.h>

using namespace sorel;

// Checks, through tables of inputs and expected outputs, how text typed for a verse search and
// lists of verse numbers are rewritten. The parser turns French or English operators into a
// full-text expression, the suggestion helper stars the word still being typed, and the verse
// formatter folds numbers into runs. The functions are called directly on strings, with no search
// index opened, and a failing table row prints its input.
TEST(SearchQueryTest, CompilesTheUsersSyntax)
{
    // An operator without both operands is dropped, so "OU foi" and "~5 foi" leave just foi. An
    // exclusion needs a word to subtract from: "-moisson" alone gives an empty expression. The
    // distance is read as a number, ~05 becoming 5, while ~123 falls back to the word 123.
    const struct {
        const char* text;
        const char* expression;
    } cases[] = {
        {"foi grâce", "\"foi\" AND \"grâce\""},
        {"\"pain quotidien\"", "\"pain quotidien\""},
        {"sem*", "\"sem\"*"},
        {"foi OU espérance", "(\"foi\" OR \"espérance\")"},
        {"foi ou espérance ou charité", "((\"foi\" OR \"espérance\") OR \"charité\")"},
        {"lampe ~5 huile", "NEAR(\"lampe\" \"huile\", 5)"},
        {"lampe ~05 huile", "NEAR(\"lampe\" \"huile\", 5)"},
        {"foi ~123 huile", "\"foi\" AND \"123\" AND \"huile\""},
        {"foi -moisson", "\"foi\" NOT \"moisson\""},
        {"-moisson foi", "\"foi\" NOT \"moisson\""},
        {"-moisson", ""},
        {"foi OR -grâce espérance", "\"foi\" AND \"espérance\" NOT \"grâce\""},
        {"OU foi", "\"foi\""},
        {"~5 foi", "\"foi\""},
        {"foi OU", "\"foi\""},
        {"foi, grâce!", "\"foi\" AND \"grâce\""},
        {"l'amour Jean-Baptiste", "\"l'amour\" AND \"Jean-Baptiste\""},
        {"\"grace de Dieu", "\"grace de Dieu\""},
        {"\"  pain  \"", "\"pain\""},
        {"a*b", "\"ab\""},
        {"x* OU y*", "(\"x\"* OR \"y\"*)"},
        {"*", ""},
        {"-", "\"-\""},
        {"\"a%1\" ~5 b", "NEAR(\"a%1\" \"b\", 5)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchQuery::parse(QString::fromUtf8(c.text)).expression, QString::fromUtf8(c.expression)) << c.text;
}

TEST(BibleTextFormsTest, MarksTheLastBareWordAsAPrefix)
{
    const struct {
        const char* text;
        const char* marked;
    } cases[] = {
        {"berger", "berger*"},      {"bon berg", "bon berg*"}, {"berger ", "berger "},
        {"\"bon berger\"", "\"bon berger\""}, {"foi -moi", "foi -moi"}, {"foi ~5", "foi ~5"},
        {"foi ou", "foi ou"},       {"foi OR", "foi OR"},       {"foi Ou", "foi Ou"},
        {"sem*", "sem*"},           {"", ""},                   {"l'Éter", "l'Éter*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BibleSearchIndex::asPrefix(QString::fromUtf8(c.text)), QString::fromUtf8(c.marked)) << c.text;
}

TEST(BibleTextFormsTest, WritesVerseListsAsRuns)
{
    EXPECT_EQ(formatVerses({1, 2, 3, 5, 7, 8}), "1-3,5,7-8");
    // The input may be unsorted and hold repeats: it reads as 1, 7, 8, and two neighbours already
    // make a run.
    EXPECT_EQ(formatVerses({8, 7, 7, 1}), "1,7-8");
    EXPECT_EQ(formatVerses({4}), "4");
    EXPECT_EQ(formatVerses({}), "");
}
