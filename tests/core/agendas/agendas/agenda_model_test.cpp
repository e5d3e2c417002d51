#include "core/json/json.h"
#include "core/models/agendas/agenda.h"
#include "core/models/agendas/agenda_settings.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

VerseOrigin john3(QList<int> verses)
{
    VerseOrigin o;
    o.bible = u"lsg"_s;
    o.version = u"Louis Segond"_s;
    o.abbreviation = u"LSG"_s;
    o.book = 43;
    o.bookName = u"Jean"_s;
    o.chapter = 3;
    o.verses = std::move(verses);
    o.details = {{u"livre_abrege"_s, u"Jn"_s}, {u"testament"_s, u"Nouveau Testament"_s}};
    return o;
}

CitationOrigin quotation()
{
    CitationOrigin o;
    o.messageId = u"fr:65-1127"_s;
    o.title = u"La maison"_s;
    o.date = u"27/11/1965"_s;
    o.speaker = u"Orateur"_s;
    o.place = u"Salle, Ville"_s;
    o.paragraphs = {4, 6, 7};
    o.details = {{u"code"_s, u"65-1127"_s}};
    return o;
}

Agenda sample()
{
    Agenda a;
    a.id = u"k2"_s;
    a.title = u"Culte"_s;
    a.date = QDateTime(QDate(2025, 3, 2), QTime(0, 0));
    a.kind = AgendaKind::versets;
    a.isDefault = true;
    AgendaItem verse{u"Jean 3:16"_s, john3({16}), false, {}};
    verse.history.append({john3({16}), QDateTime(QDate(2025, 3, 2), QTime(10, 5, 7, 42)), 9});
    a.items = {verse, AgendaItem{u"<b>Libre</b>"_s, std::nullopt, true, {}},
               AgendaItem{u"12. Grâce"_s, SongOrigin{u"ch"_s, u"Chants"_s, 12, u"Grâce"_s, {{u"auteur"_s, u"X"_s}}}, false, {}},
               AgendaItem{u"Partition"_s, ScoreOrigin{u"p1"_s, u"Partition"_s, {}}, false, {}}};
    a.blocks = {{u"Prédicateur"_s, u"Jean"_s}};
    a.cardSizes = {2};
    a.suiteFormat = u"Partie {n}"_s;
    return a;
}

} // namespace

TEST(AgendaModel, KindsAndDerivedTexts)
{
    EXPECT_EQ(parseAgendaKind(u"Chorale"_s), AgendaKind::autre);
    EXPECT_EQ(parseAgendaKind(QString()), AgendaKind::autre);
    EXPECT_EQ(parseAgendaKind(u"citations"_s), AgendaKind::citations);
    EXPECT_EQ(agendaKindLabel(AgendaKind::ensemble), u"Chant d'ensemble"_s);

    const struct {
        QList<int> numbers;
        const char* runs;
    } runs[] = {{{16, 17, 18, 10, 11, 24}, "16-18; 10-11; 24"}, {{4, 6, 7}, "4; 6-7"}, {{1, 2}, "1-2"},
                {{5, 5}, "5; 5"}, {{3, 2}, "3; 2"}, {{}, ""}};
    for (const auto& c : runs)
        EXPECT_EQ(agendaNumberRuns(c.numbers), QString::fromUtf8(c.runs)) << c.runs;

    const struct {
        const char* label;
        const char* field;
    } names[] = {{"Prédicateur du jour", "predicateur_du_jour"}, {"Titre", "bloc_titre"},
                 {"Références", "bloc_references"}, {"2e lecture", "bloc_2e_lecture"}, {"!!!", "bloc"},
                 {"Œuvre & Cœur", "oeuvre_coeur"}, {"Thème de la prédication du dimanche matin", "theme_de_la_predication"}};
    for (const auto& c : names)
        EXPECT_EQ(agendaFieldName(QString::fromUtf8(c.label)), QString::fromUtf8(c.field)) << c.label;

    EXPECT_EQ(agendaDateKey(QDate(987, 3, 2)), u"0987-03-02"_s);
    EXPECT_EQ(agendaDateLabel(QDate(2025, 3, 2)), u"02/03/2025"_s);
}

TEST(AgendaModel, CardsSuitesBlocksAndCopies)
{
    Agenda a;
    const auto itemsOf = [](int n) { return QList<AgendaItem>(n, AgendaItem{u"x"_s, std::nullopt, false, {}}); };
    const struct {
        int items;
        QList<int> sizes;
        QList<AgendaCard> cards;
    } cases[] = {{4, {2, 0, 5}, {{0, 2}, {2, 3}, {3, 4}}}, {5, {}, {{0, 5}}}, {3, {10}, {{0, 3}}}, {0, {2}, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(a.withItems(itemsOf(c.items)).withCardSizes(c.sizes).cards(), c.cards) << c.items;

    EXPECT_EQ(a.suiteOf(0), QString());
    EXPECT_EQ(a.suiteOf(1), u"Suite 1"_s);
    EXPECT_EQ(a.withSuiteFormat(u"Partie {n}"_s).suiteOf(2), u"Partie 2"_s);
    EXPECT_EQ(a.withSuiteFormat(u"   "_s).suiteOf(3), QString());

    const Agenda withBlocks = a.withBlocks({{u"Prédicateur"_s, u"A"_s}, {u"  "_s, u"ignoré"_s}, {u"prédicateur"_s, u"B"_s}});
    EXPECT_EQ(withBlocks.blockFields(), (QMap<QString, QString>{{u"predicateur"_s, u"B"_s}}));

    const Agenda defaultVerses = a.withKind(AgendaKind::versets).withDefault(true);
    EXPECT_TRUE(defaultVerses.isDefault);
    EXPECT_FALSE(defaultVerses.withKind(AgendaKind::chorale).isDefault);
    EXPECT_FALSE(a.withKind(AgendaKind::autre).withDefault(true).isDefault);

    AgendaState state;
    state.agendas = {sample(), a.withKind(AgendaKind::versets)};
    state.agendas[1].id = u"z"_s;
    state.selected = u"deleted"_s;
    EXPECT_EQ(state.current()->id, u"k2"_s);
    EXPECT_EQ(state.withSelected(u"z"_s).current()->id, u"z"_s);
    EXPECT_EQ(state.defaultOf(AgendaKind::versets)->id, u"k2"_s);
    EXPECT_EQ(state.defaultOf(AgendaKind::citations), nullptr);
    EXPECT_EQ(AgendaState().current(), nullptr);
}

TEST(AgendaModel, EntryKeysAndLabels)
{
    const QDateTime at(QDate(2025, 3, 2), QTime(9, 7));
    const struct {
        AgendaOrigin origin;
        const char* label;
        const char* key;
    } cases[] = {
        {john3({16, 17, 18}), "3:16-18", "verset:lsg:43:3:3:16-18"},
        {quotation(), "§4; 6-7", "citation:fr:65-1127:§4; 6-7"},
        {SongOrigin{u"ch"_s, u"Chants"_s, 12, u"T"_s, {}}, "12", ":12"},
        {ScoreOrigin{u"p"_s, u"Ma partition"_s, {}}, "Ma partition", ":Ma partition"},
    };
    for (const auto& c : cases) {
        const AgendaEntry entry{c.origin, at, 0};
        EXPECT_EQ(entry.shortLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(entry.key(), QString::fromUtf8(c.key));
        EXPECT_EQ(entry.time(), u"09:07"_s);
    }
    EXPECT_EQ(john3({16}).withVerses({1, 2}).details, john3({}).details);
    EXPECT_EQ(makeAgendaId(QDateTime::fromMSecsSinceEpoch(1765800000000)).size(), 10);
}

TEST(AgendaModel, GoldenJsonKeepsKeyOrderAndNumberForms)
{
    const QByteArray golden = R"({"id":"k2","title":"Culte","date":"2025-03-02","kind":"versets","default":true,)"
        R"("items":[{"text":"Jean 3:16","origin":{"details":{"livre_abrege":"Jn","testament":"Nouveau Testament"},)"
        R"("type":"verset","bible":"lsg","version":"Louis Segond","abbreviation":"LSG","book":43,"bookName":"Jean",)"
        R"("chapter":3,"verses":[16]},"history":[{"at":"2025-03-02T10:05:07.042009","origin":{"details":)"
        R"({"livre_abrege":"Jn","testament":"Nouveau Testament"},"type":"verset","bible":"lsg","version":"Louis Segond",)"
        R"("abbreviation":"LSG","book":43,"bookName":"Jean","chapter":3,"verses":[16]}}]},)"
        R"({"text":"<b>Libre</b>","edited":true},{"text":"12. Grâce","origin":{"details":{"auteur":"X"},"type":"chant",)"
        R"("songbook":"ch","songbookName":"Chants","number":12,"title":"Grâce"}},{"text":"Partition","origin":)"
        R"({"type":"partition","scoreId":"p1","title":"Partition"}}],"blocks":[{"name":"Prédicateur","text":"Jean"}],)"
        R"("cardSizes":[2],"suite":"Partie {n}"})";
    EXPECT_EQ(json::dump(agendajson::toJson(sample())), golden);
    EXPECT_EQ(agendajson::agendaFromJson(json::parse(golden), QDateTime()), sample());

    Agenda plain;
    plain.id = u"a"_s;
    plain.date = QDateTime(QDate(2025, 1, 5), QTime(18, 30));
    EXPECT_EQ(json::dump(agendajson::toJson(plain)),
              R"({"id":"a","title":"","date":"2025-01-05","kind":"autre","default":false,"items":[]})");
    EXPECT_EQ(json::dump(agendajson::toJson(quotation())),
              R"({"details":{"code":"65-1127"},"type":"citation","messageId":"fr:65-1127","title":"La maison",)"
              R"("date":"27/11/1965","speaker":"Orateur","place":"Salle, Ville","paragraphs":[4,6,7]})");
    EXPECT_EQ(json::dump(agendajson::toJson(AgendaSettings())),
              R"j({"verseFormat":"{livre} {chapitre}:{versets} ({version})","citationFormat":"\"{titre}\" §{paragraphes} {date}",)j"
              R"j("songFormat":"{numero}. {titre} ({recueil})","recordProjection":true})j");
}

TEST(AgendaModel, ReadingToleratesWhatItCanAndRefusesMissingRequiredKeys)
{
    const QDateTime now(QDate(2026, 12, 15), QTime(13, 5));
    const Agenda bare = agendajson::agendaFromJson(json::parse(R"({"id":"x"})"), now);
    EXPECT_EQ(bare.date, now);
    EXPECT_EQ(bare.kind, AgendaKind::autre);
    EXPECT_EQ(bare.suiteFormat, u"Suite {n}"_s);
    EXPECT_EQ(agendajson::agendaFromJson(json::parse(R"({"id":"x","date":"nope"})"), now).date, now);

    const Agenda read = agendajson::agendaFromJson(json::parse(R"({"id":"x","items":[
        {"text":"a","origin":{"type":"video","url":"u"}},
        {"text":"b","origin":{"type":"chant","songbook":"c","number":7.9,"details":{"n":3,"ok":"v"}},
         "history":[{"at":"hier","origin":{"type":"chant","songbook":"c","number":1}},
                    {"at":"2025-03-02T10:00:00.000","origin":{"type":"inconnu"}},
                    {"at":"2025-03-02T10:00:00.000","origin":{"type":"chant","songbook":"c","number":1}}]}],
        "blocks":[{"name":"B"}], "cardSizes":[2.7]})"), now);
    ASSERT_EQ(read.items.size(), 2);
    EXPECT_FALSE(read.items[0].origin);
    EXPECT_EQ(read.items[0].text, u"a"_s);
    const auto& song = std::get<SongOrigin>(*read.items[1].origin);
    EXPECT_EQ(song.number, 7);
    EXPECT_EQ(song.details, (OriginDetails{{u"n"_s, u"3"_s}, {u"ok"_s, u"v"_s}}));
    EXPECT_EQ(read.items[1].history.size(), 1);
    EXPECT_EQ(read.blocks, (QList<AgendaBlock>{{u"B"_s, QString()}}));
    EXPECT_EQ(read.cardSizes, QList<int>{2});

    const char* unreadable[] = {
        R"({"title":"sans id"})",
        R"({"id":"x","items":[{"origin":{"type":"verset","bible":"b","chapter":3}}]})",
        R"({"id":"x","items":[{"origin":{"type":"verset","bible":"b","book":43}}]})",
        R"({"id":"x","items":[{"origin":{"type":"citation"}}]})",
        R"({"id":"x","items":[{"origin":{"type":"partition","scoreId":3}}]})",
        R"({"id":"x","items":[{"origin":"texte"}]})",
        R"({"id":"x","items":[{"text":"a","history":[{"at":"2025-03-02T10:00:00.000","origin":{"type":"chant"}}]}]})",
    };
    for (const char* text : unreadable)
        EXPECT_THROW(agendajson::agendaFromJson(json::parse(text), now), JsonReadError) << text;
}

TEST(AgendaFormats, FillsPlaceholdersAndCleansWhatEmptyValuesLeave)
{
    const QDate today(2026, 12, 15);
    const AgendaSettings defaults;
    EXPECT_EQ(defaults.format(john3({16, 17, 18, 10, 11, 24}), today), u"Jean 3:16-18; 10-11; 24 (Louis Segond)"_s);
    EXPECT_EQ(defaults.format(SongOrigin{u"c"_s, QString(), 12, u"Grâce infinie"_s, {}}, today), u"12. Grâce infinie"_s);
    EXPECT_EQ(defaults.format(quotation(), today), u"\"La maison\" §4; 6-7 27/11/1965"_s);
    CitationOrigin untitled = quotation();
    untitled.title.clear();
    EXPECT_EQ(defaults.format(untitled, today), u"§4; 6-7 27/11/1965"_s);
    VerseOrigin noVersion = john3({16});
    noVersion.version.clear();
    EXPECT_EQ(defaults.format(noVersion, today), u"Jean 3:16"_s);
    EXPECT_EQ(defaults.format(ScoreOrigin{u"p"_s, u"Ma partition"_s, {}}, today), u"Ma partition"_s);

    CitationOrigin noDate = quotation();
    noDate.date.clear();
    noDate.place.clear();
    noDate.details.append({u"extra"_s, u"E"_s});
    const auto quotationFields = AgendaSettings::fieldsOf(noDate, today);
    const auto verseFieldsOf = AgendaSettings::fieldsOf(john3({16}), today);
    const struct {
        const char* format;
        QMap<QString, QString> values;
        const char* text;
    } cases[] = {
        {"{titre} ; {date}", quotationFields, "La maison"},
        {"{titre}, {lieu}", quotationFields, "La maison"},
        {"{livre} , {chapitre}", verseFieldsOf, "Jean, 3"},
        {"{livre} {foo}", verseFieldsOf, "Jean {foo}"},
        {"{livre} {orateur}", verseFieldsOf, "Jean"},
        {"({version}) - {titre}", quotationFields, "- La maison"},
        {"{extra} {code}", quotationFields, "E 65-1127"},
        {"{reference} · {livre_abrege} {testament}", verseFieldsOf, "Jean 3:16 · Jn Nouveau Testament"},
        {"{aujourdhui}", verseFieldsOf, "15/12/2026"},
        {"", verseFieldsOf, ""},
        {" — Texte  fixe ; ", verseFieldsOf, "Texte fixe"},
        {"« {date} » {titre}", quotationFields, "La maison"},
        {"{{livre}} {livre {} {Livre}", verseFieldsOf, "{Jean} {livre {} {Livre}"},
        {"(( ))x \"\"\"y «»", verseFieldsOf, "()x \"y"},
        {"{livre}\t\u00a0, {chapitre}\u2003;", verseFieldsOf, "Jean, 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgendaSettings::fill(QString::fromUtf8(c.format), c.values), QString::fromUtf8(c.text)) << c.format;
    EXPECT_EQ(AgendaSettings::knownNames().size(), 28);
    EXPECT_EQ(verseFields().size() + citationFields().size() + songFields().size(), 31);
}

TEST(AgendaFormats, SettingsJson)
{
    EXPECT_EQ(agendajson::settingsFromJson(Json()), AgendaSettings());
    const AgendaSettings read = agendajson::settingsFromJson(json::parse(R"({"songFormat":"{numero}"})"));
    EXPECT_TRUE(read.recordProjection);
    EXPECT_EQ(read.songFormat, u"{numero}"_s);
    EXPECT_EQ(read.verseFormat, AgendaSettings().verseFormat);
    const AgendaSettings changed = AgendaSettings().withRecordProjection(false).withVerseFormat(u"{reference}"_s);
    EXPECT_EQ(agendajson::settingsFromJson(agendajson::toJson(changed)), changed);
    EXPECT_THROW(agendajson::settingsFromJson(json::parse(R"({"songFormat":3})")), JsonReadError);
    EXPECT_THROW(agendajson::settingsFromJson(json::parse(R"([])")), JsonReadError);
}
