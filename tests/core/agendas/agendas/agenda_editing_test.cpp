#include "core/models/agendas/agenda_editing.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

StyledText plain(const QString& text)
{
    return StyledText{text, QList<MarkStyle>(text.size())};
}

} // namespace

TEST(AgendaPaging, PagerOffersTheEndsAndTheNeighboursWithGaps)
{
    constexpr int gap = agendaPageGap;
    const struct {
        int current, pages;
        QList<int> numbers;
    } cases[] = {
        {0, 1, {0}},
        {3, 7, {0, 1, 2, 3, 4, 5, 6}},
        {5, 10, {0, gap, 4, 5, 6, gap, 9}},
        {0, 10, {0, 1, gap, 9}},
        {9, 10, {0, gap, 8, 9}},
        {9, 20, {0, gap, 8, 9, 10, gap, 19}},
        {2, 10, {0, 1, 2, 3, gap, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agendaPageNumbers(c.current, c.pages), c.numbers) << c.current << "/" << c.pages;
}

TEST(AgendaPaging, RangeOfThePageShown)
{
    const struct {
        int items, size, page;
        AgendaPageRange range;
    } cases[] = {
        {25, 10, 2, {2, 3, 20, 25}},
        {25, 20, 0, {0, 2, 0, 20}},
        // A page left beyond the last one after items were removed shows the last page.
        {12, 10, 7, {1, 2, 10, 12}},
        {0, 10, 3, {0, 1, 0, 0}},
        {100, 5, 9, {9, 20, 45, 50}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agendaPageRange(c.items, c.size, c.page), c.range) << c.items << " " << c.size << " " << c.page;
}

TEST(AgendaText, BlankLinesSeparateItemsAndLinesInsideStay)
{
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        {u"Un\n\n\n\nDeux"_s, {u"Un"_s, u"Deux"_s}},
        {u"Un\n \t \nDeux"_s, {u"Un"_s, u"Deux"_s}},
        {u"\n\n  Un\n\n  \n"_s, {u"Un"_s}},
        {u"Un\nsuite\n\nDeux"_s, {u"Un\nsuite"_s, u"Deux"_s}},
        {u"   \n\n  "_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agendaTextItems(plain(c.text)), c.items) << c.text.toStdString();
}

TEST(AgendaText, StylesComeBackAsMarkupAndReadBackTheSame)
{
    Agenda agenda;
    agenda.items = {AgendaItem{u"Un <b>mot</b> gras"_s}, AgendaItem{u"Deux"_s}};
    const QString joined = agendaJoinedText(agenda);
    EXPECT_EQ(joined, u"Un <b>mot</b> gras\n\nDeux"_s);
    const StyledText styled = styledFromMarkup(joined);
    EXPECT_EQ(styled.text, u"Un mot gras\n\nDeux"_s);
    EXPECT_EQ(agendaTextItems(styled), (QStringList{u"Un <b>mot</b> gras"_s, u"Deux"_s}));
}

TEST(AgendaBlocks, ANewBlockTakesTheFirstFreeTitleNumber)
{
    EXPECT_EQ(nextAgendaBlockName({}), u"Titre 1"_s);
    EXPECT_EQ(nextAgendaBlockName({{u"Titre 1"_s, {}}, {u"Titre 3"_s, {}}}), u"Titre 2"_s);
    EXPECT_EQ(nextAgendaBlockName({{u"Intro"_s, {}}, {u"Titre 2"_s, {}}}), u"Titre 1"_s);
    // Names are compared by their field name: "titre_1" is taken whatever the spelling.
    EXPECT_EQ(nextAgendaBlockName({{u"TITRE  1"_s, {}}}), u"Titre 2"_s);
}

TEST(AgendaFormats, APlaceholderGoesOverTheSelectionOrAtTheEnd)
{
    const struct {
        QString format;
        int start, end;
        QString name;
        FieldInsertion result;
    } cases[] = {
        {u"{livre} "_s, 8, 8, u"chapitre"_s, {u"{livre} {chapitre}"_s, 18}},
        {u"{livre} ({version})"_s, 9, 18, u"abreviation"_s, {u"{livre} ({abreviation})"_s, 22}},
        {u"{livre} ({version})"_s, 18, 9, u"abreviation"_s, {u"{livre} ({abreviation})"_s, 22}},
        {u"{livre}"_s, -1, -1, u"versets"_s, {u"{livre}{versets}"_s, 16}},
        {u"{livre}"_s, 0, 40, u"versets"_s, {u"{livre}{versets}"_s, 16}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(insertAgendaField(c.format, c.start, c.end, c.name), c.result) << c.format.toStdString();
}
