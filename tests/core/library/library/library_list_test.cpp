// The labels, filter values, orders and choices the library sidebar applies to messages.
#include "core/services/library/library_list.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Builds messages, speakers and categories in memory and passes them to the free functions of
// library_list.h, without a database or a controller. message() fills in the id, title and
// language, and each test then sets the further fields its function reads. The functions build on
// each other: a filter value is the text of a label, the panels collect those values, and passes()
// compares a message with them, so a changed label also shifts the filter expectations. ids()
// reduces a list to its ids, which checks content and order in one comparison.
MessageSummary message(QString id, QString title)
{
    MessageSummary m;
    m.id = std::move(id);
    m.title = std::move(title);
    // The language is what precedes the first colon, "fr" for "fr:63-0317"; an id without a colon
    // would become the language as a whole.
    m.language = m.id.section(u':', 0, 0);
    return m;
}

QStringList ids(const QList<MessageSummary>& messages)
{
    QStringList out;
    for (const MessageSummary& m : messages)
        out << m.id;
    return out;
}

} // namespace

TEST(LibraryList, durationLabelsRoundToTheNearestMinute)
{
    // The cases sit on the rounding edges: 29'999 ms is just under half a minute and gives 0,
    // 30'000 ms gives 1. 3'570'000 ms is 59.5 minutes, which rounds to 60 and so already takes the
    // hour form. Minutes after the hour keep two digits: 3'900'000 ms is 65 minutes, "1 h 05".
    const std::pair<qint64, const char*> cases[] = {
        {29'999, "0 min"},   {30'000, "1 min"},    {3'569'999, "59 min"},
        {3'570'000, "1 h 00"}, {5'700'000, "1 h 35"}, {3'900'000, "1 h 05"},
    };
    for (const auto& [ms, label] : cases)
        EXPECT_EQ(durationLabel(ms), QString::fromUtf8(label)) << ms;
}

TEST(LibraryList, placeLabelsJoinCityAndCountryCode)
{
    struct Case {
        const char* city;
        const char* country;
        const char* label;
    };
    // The country is matched after trimming and without regard to case, so " RD Congo " gives CD
    // and "CÔTE D'IVOIRE" gives CI. The code appears only beside a city: "Brésil" alone keeps its
    // name, with no dash. A country the table does not know is shown as written.
    const Case cases[] = {
        {"Kinshasa", " RD Congo ", "Kinshasa - CD"},
        {"", "Brésil", "Brésil"},
        {"", "", ""},
        {"Abidjan", "CÔTE D'IVOIRE", "Abidjan - CI"},
        // Accents are not folded: only the table's own spellings match.
        {"Cotonou", "benin", "Cotonou - benin"},
        {"Dallas", "Etats-Unis", "Dallas - US"},
    };
    for (const Case& c : cases) {
        MessageSummary m = message(u"fr:1"_s, u"Titre"_s);
        m.location.city = QString::fromUtf8(c.city);
        m.location.country = QString::fromUtf8(c.country);
        EXPECT_EQ(placeLabel(m.location), QString::fromUtf8(c.label)) << c.country;
        const std::optional<QString> value = filterValue(m, LibraryFilter::place);
        // The filter offers exactly the label, except that an empty label must give no value at
        // all. The marker text keeps a missing value apart from an empty string, which would show
        // up as a blank choice.
        EXPECT_EQ(value.value_or(u"<aucune>"_s), *c.label ? QString::fromUtf8(c.label) : u"<aucune>"_s);
    }
}

TEST(LibraryList, filterValuesOfAMessage)
{
    MessageSummary m = message(u"fr:63-0317"_s, u"Élus"_s);
    m.dateCode = u"63-0317"_s;
    m.durationMs = 3'900'000;
    m.seriesName = u"  Les sept sceaux "_s;
    // The test sets no stored year, so the year has to come from the date code: "63-0317" gives
    // 1963.
    EXPECT_EQ(filterValue(m, LibraryFilter::year), u"1963"_s);
    EXPECT_EQ(filterValue(m, LibraryFilter::title), u"E"_s);
    EXPECT_EQ(filterValue(m, LibraryFilter::duration), u"1 h 05"_s);
    EXPECT_EQ(filterValue(m, LibraryFilter::series), u"Les sept sceaux"_s);

    // Nothing to offer: no year, no initial, no duration, a blank series.
    MessageSummary bare = message(u"fr:x"_s, u"« Citation »"_s);
    bare.seriesName = u"  "_s;
    for (const LibraryFilter filter : allLibraryFilters)
        EXPECT_FALSE(filterValue(bare, filter)) << libraryFilterName(filter).toStdString();

    // Leading spaces are skipped, accents dropped and the letter put in upper case; "œ" counts as
    // O. The first character after the spaces decides: "7 âges" has no initial rather than A. An
    // empty string in the table stands for no initial.
    const std::pair<const char*, const char*> initials[] = {
        {"Élus", "E"}, {"  œuvre", "O"}, {"7 âges", ""}, {"\"Le signe\"", ""}, {"zèle", "Z"}, {"", ""},
    };
    for (const auto& [title, initial] : initials)
        EXPECT_EQ(titleInitial(QString::fromUtf8(title)).value_or(QString()), QString::fromUtf8(initial)) << title;
}

TEST(LibraryList, filterPanelsOfferTheirValuesInTheirOrders)
{
    QList<MessageSummary> messages;
    // Year 0 and a null series mean that the field stays unset, and a length of 0 offers no
    // duration. The third row therefore adds a year and a place but nothing to the other two
    // panels.
    const struct {
        int year;
        qint64 ms;
        const char* series;
        const char* city;
    } rows[] = {
        {1963, 3'600'000, "Église", "Zurich"},
        {1965, 600'000, "eden", "Anvers"},
        {1964, 0, nullptr, "Kinshasa"},
        {1965, 3'590'000, "Église", ""}, // 60 minutes again, after 10 minutes
        {0, 610'000, "Alpha", "Abidjan"}, // 10 minutes again: the label keeps its first length
    };
    int n = 0;
    for (const auto& row : rows) {
        ++n;
        MessageSummary m = message(u"fr:%1"_s.arg(n), u"Titre %1"_s.arg(n));
        m.storedYear = row.year ? std::optional<int>(row.year) : std::nullopt;
        m.durationMs = row.ms;
        if (row.series)
            m.seriesName = QString::fromUtf8(row.series);
        m.location.city = QString::fromUtf8(row.city);
        messages << m;
    }
    // Newest year first, and 1965 is offered once although two rows carry it.
    EXPECT_EQ(filterValues(messages, LibraryFilter::year), (QStringList{u"1965"_s, u"1964"_s, u"1963"_s}));
    // Durations follow their length, not their text, in which "1 h 00" would come before "10 min".
    // Lengths with the same label merge: 3'590'000 ms rounds to 60 minutes like 3'600'000 ms.
    EXPECT_EQ(filterValues(messages, LibraryFilter::duration), (QStringList{u"10 min"_s, u"1 h 00"_s}));
    EXPECT_EQ(filterValues(messages, LibraryFilter::series), (QStringList{u"Alpha"_s, u"eden"_s, u"Église"_s}));
    EXPECT_EQ(filterValues(messages, LibraryFilter::place),
              (QStringList{u"Abidjan"_s, u"Anvers"_s, u"Kinshasa"_s, u"Zurich"_s}));
    // The title panel is the whole alphabet even for an empty list; it does not depend on the
    // initials present.
    const QStringList letters = filterValues({}, LibraryFilter::title);
    ASSERT_EQ(letters.size(), 26);
    EXPECT_EQ(letters.front(), u"A"_s);
    EXPECT_EQ(letters.back(), u"Z"_s);
}

TEST(LibraryList, sortingComparesTextKeysByCodeUnits)
{
    MessageSummary a = message(u"fr:a"_s, u"Zacharie"_s);
    a.dateCode = u"65-0101"_s;
    a.location.city = u"Bruxelles"_s;
    MessageSummary b = message(u"fr:b"_s, u"abraham"_s);
    b.dateCode = u"47-0412"_s;
    b.firstDate = u"1965-03-01"_s; // a first date wins over the date code, compared as plain text
    b.location.city = u"anvers"_s;
    MessageSummary c = message(u"fr:c"_s, u"Élie"_s);
    c.dateCode = u"1950-0101"_s;
    c.location.city = u"Bruxelles"_s;
    const QList<MessageSummary> messages = {a, b, c};

    // Case is ignored, otherwise "Zacharie" would precede "abraham". Accents are not folded, so
    // "Élie" comes after Z.
    EXPECT_EQ(ids(sortMessages(messages, LibrarySort::title)), (QStringList{u"fr:b"_s, u"fr:a"_s, u"fr:c"_s}));
    // The dates are compared as text: "1950-0101", then "1965-03-01", then "65-0101", because "6"
    // sorts after "1".
    EXPECT_EQ(ids(sortMessages(messages, LibrarySort::date)), (QStringList{u"fr:c"_s, u"fr:b"_s, u"fr:a"_s}));
    // The two messages from Bruxelles tie on the place and come out in the order they had in the
    // list.
    EXPECT_EQ(ids(sortMessages(messages, LibrarySort::place)), (QStringList{u"fr:b"_s, u"fr:a"_s, u"fr:c"_s}));
    // Sorting returns a new list; the one passed in keeps its order.
    EXPECT_EQ(ids(messages), (QStringList{u"fr:a"_s, u"fr:b"_s, u"fr:c"_s}));
}

TEST(LibraryList, typedWordsAndFiltersNarrowTheList)
{
    MessageSummary church = message(u"fr:1"_s, u"L'Âge de l'Église"_s);
    church.seriesName = u"Les Sept Âges"_s;
    church.location = {u""_s, u"Kinshasa"_s, u"RD Congo"_s};
    church.storedYear = 1960;
    MessageSummary other = message(u"fr:2"_s, u"7 sceaux"_s);
    other.storedYear = 1963;

    // Every word and every filter must hold for a message to stay, so "eglise sceaux" keeps
    // neither: each message has just one of the two words. No words and no filters keep
    // everything.
    const struct {
        const char* text;
        std::map<LibraryFilter, QString> filters;
        bool church;
        bool other;
    } cases[] = {
        {"", {}, true, true},
        {"  EGLISE   âges  ", {}, true, false},
        {"kinshasa cd", {}, true, false}, // the place label is searched, with its country code
        {"sept kinshasa", {}, true, false}, // a word may be in the series, another in the place
        {"congo", {}, false, false},        // the country text itself is not searched, only its code
        {"sceaux", {}, false, true},
        {"eglise sceaux", {}, false, false},
        {"", {{LibraryFilter::year, u"1963"_s}}, false, true},
        // A title starting with a digit has no initial: never kept under a title filter.
        {"", {{LibraryFilter::title, u"L"_s}}, true, false},
        {"", {{LibraryFilter::title, u"S"_s}}, false, false},
        {"age", {{LibraryFilter::year, u"1960"_s}, {LibraryFilter::place, u"Kinshasa - CD"_s}}, true, false},
    };
    for (const auto& c : cases) {
        // searchWords drops case, accents and extra spaces, and messageSearchText has to fold the
        // message the same way, or "EGLISE" would not find "Église".
        const QStringList words = searchWords(QString::fromUtf8(c.text));
        EXPECT_EQ(passes(church, messageSearchText(church), c.filters, words), c.church) << c.text;
        EXPECT_EQ(passes(other, messageSearchText(other), c.filters, words), c.other) << c.text;
    }
    EXPECT_EQ(searchWords(u"  Éden   ÂGE "_s), (QStringList{u"eden"_s, u"age"_s}));
}

TEST(LibraryList, tabsOfASpeakerAndTheCodesListedUnderATab)
{
    auto category = [](const char* code, const char* parent, CategoryKind kind, int order) {
        ContentCategory c;
        c.code = QString::fromUtf8(code);
        c.name = c.code;
        if (parent)
            c.parent = QString::fromUtf8(parent);
        c.kind = kind;
        c.order = order;
        return c;
    };
    // Sermon and book categories are tabs at any depth. "annexes-audio" is one although its parent
    // "annexes" is not, and "la-notes" is none although its parent is.
    const CategoryTree tree({
        category("sermons", nullptr, CategoryKind::sermons, 1),
        category("sermons-la", "sermons", CategoryKind::sermons, 1),
        category("la-notes", "sermons-la", CategoryKind::cantiques, 1),
        category("annexes", "sermons", CategoryKind::cantiques, 2),
        category("annexes-audio", "annexes", CategoryKind::sermons, 1),
        category("bibles", nullptr, CategoryKind::bibles, 2),
        category("ouvrages", nullptr, CategoryKind::ouvrages, 3),
        category("lettres", "ouvrages", CategoryKind::ouvrages, 1),
    });
    auto codes = [](const std::vector<ContentCategory>& tabs) {
        QStringList out;
        for (const ContentCategory& tab : tabs)
            out << tab.code;
        return out;
    };
    // Tabs follow the tree depth first: "annexes-audio" comes before the root "ouvrages".
    const QStringList all = {u"sermons"_s, u"sermons-la"_s, u"annexes-audio"_s, u"ouvrages"_s, u"lettres"_s};
    EXPECT_EQ(codes(speakerTabs(tree, nullptr)), all);
    // The speaker's categories select tabs but do not order them: "lettres" is named first and
    // still comes second. "bibles" is dropped as it is no tab, and "sermons-la" is absent because
    // naming the parent does not bring in the child.
    const Speaker preacher{u"A"_s, std::nullopt, {u"lettres"_s, u"sermons"_s, u"bibles"_s}};
    EXPECT_EQ(codes(speakerTabs(tree, &preacher)), (QStringList{u"sermons"_s, u"lettres"_s}));
    // None of the speaker's categories is a tab: every sermon and book tab.
    const Speaker stranger{u"B"_s, std::nullopt, {u"bibles"_s, u"inconnue"_s}};
    EXPECT_EQ(codes(speakerTabs(tree, &stranger)), all);

    // Under "sermons", the tab "sermons-la" is left out but its child that is no tab stays; so does the other
    // child, and its child that is a tab of its own goes.
    QStringList listed = listedCategoryCodes(tree, u"sermons"_s, speakerTabs(tree, nullptr));
    // Sorted so that the check does not depend on the order in which the codes are collected.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{u"annexes"_s, u"la-notes"_s, u"sermons"_s}));
    // What is left out depends on the tabs passed in, not on the kind alone. "sermons-la" and
    // "annexes-audio" are not among this speaker's tabs, so they are listed under "sermons";
    // otherwise no tab would show their messages.
    listed = listedCategoryCodes(tree, u"sermons"_s, speakerTabs(tree, &preacher));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{u"annexes"_s, u"annexes-audio"_s, u"la-notes"_s, u"sermons"_s, u"sermons-la"_s}));
}

TEST(LibraryList, speakersAndOfferedFilters)
{
    const QList<Speaker> speakers = {{u"Autres"_s, {}, {}}, {u"B"_s, {}, {}}, {u"A"_s, {}, {}}};
    QStringList names;
    // This is no alphabetical sort: B stays ahead of A as given, and just "Autres" moves to the
    // end.
    for (const Speaker& s : orderedSpeakers(speakers))
        names << s.name;
    EXPECT_EQ(names, (QStringList{u"B"_s, u"A"_s, u"Autres"_s}));

    ContentCategory books;
    books.filters = {u"place"_s, u"title"_s, u"inconnu"_s};
    // Unknown names are skipped, and the filters come in their own fixed order, title before
    // place, whatever order the category gives.
    EXPECT_EQ(offeredFilters(&books), (QList<LibraryFilter>{LibraryFilter::title, LibraryFilter::place}));
    // Without a category the full set of filters is offered.
    EXPECT_EQ(offeredFilters(nullptr).size(), 5);
}

TEST(LibraryList, languageOfAnIdAndTheLastMessageRead)
{
    // Each row holds an id, the language asked for and the answer. Ids with no language, "47-0412"
    // and ":47-0412", are accepted for "en". A region does not matter, so "fr-CA:1" counts as
    // "fr".
    const std::tuple<const char*, const char*, bool> languages[] = {
        {"fr:47-0412", "fr", true}, {"en:47-0412", "fr", false}, {"47-0412", "en", true},
        {":47-0412", "en", true},   {"fr-CA:1", "fr", true},      {"xyz:1", "fr", false},
    };
    for (const auto& [id, code, in] : languages)
        EXPECT_EQ(isInLanguage(QString::fromUtf8(id), QString::fromUtf8(code)), in) << id;

    QHash<QString, MessageSummary> summaries;
    for (const MessageSummary& m : {message(u"en:1"_s, u"One"_s), message(u"fr:2"_s, u"Deux"_s),
                                    message(u"fr:3"_s, u"Trois"_s)})
        summaries.insert(m.id, m);
    summaries[u"fr:2"_s].category = u"ouvrages"_s;
    const QStringList history = {u"fr:gone"_s, u"en:1"_s, u"fr:2"_s, u"fr:3"_s};
    // The history is read from the front and the first match wins. "fr:gone" has no summary and is
    // passed over, "en:1" is in the wrong language, so "fr:2" is returned before "fr:3" is
    // reached. No category set means no restriction.
    EXPECT_EQ(lastReadIn(history, summaries, std::nullopt, u"fr"_s), u"fr:2"_s);
    // "fr:2" is now refused for its category. "fr:3" passes as "sermons" although the test never
    // gives it a category, so this check relies on the default.
    EXPECT_EQ(lastReadIn(history, summaries, QSet<QString>{u"sermons"_s}, u"fr"_s), u"fr:3"_s);
    EXPECT_EQ(lastReadIn(history, summaries, std::nullopt, u"en"_s), u"en:1"_s);
    EXPECT_EQ(lastReadIn(history, summaries, QSet<QString>{u"lettres"_s}, u"fr"_s), std::nullopt);
}
