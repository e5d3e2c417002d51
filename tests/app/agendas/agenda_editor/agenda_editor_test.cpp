// The agenda page's editor state without its view: the free text and the items it gives, the timers of the
// title and the text, the card size field, the item menu and what each projection gesture hands the projection;
// the agenda settings page's examples and formats.
#include "app/controllers/agendas/agenda_page_model.h"
#include "app/controllers/agendas/agenda_settings_model.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/agendas/agenda_projection.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/markup/song_text_controller.h"
#include "core/app/router.h"
#include "core/services/projection/output_sync.h"
#include "core/services/database/app_databases.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/scores/score_store.h"
#include "core/services/reader/content_repository.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Output side that does nothing, so the tests read what is staged or live from the projection
// controller's state alone.
class SilentSync : public OutputSync {
public:
    void sync(const ProjectionState&) override { }
    void prepare() override { }
    void hideAll() override { }
};

// Only the numbers 43 and 45 agree with the name given here: any book but 43 is called Romains.
// The version text matters too, as the default verse format prints it.
VerseOrigin passage(int book, int chapter, QList<int> verses)
{
    VerseOrigin o;
    o.bible = u"lsg"_s;
    o.version = u"Louis Segond"_s;
    o.book = book;
    o.bookName = book == 43 ? u"Jean"_s : u"Romains"_s;
    o.chapter = chapter;
    o.verses = std::move(verses);
    return o;
}

// The controllers, provider scope and page model of one test, without a window. Member order
// matters: `outputs` exists before the projection controller that takes it, the three shared
// objects before the scope that overrides providers with them, and `model` comes last so that it
// is destroyed before the scope and router it points to.
struct Editor {
    // `scores` and `content`, when given, are the profile's score store and content library.
    explicit Editor(bool projectionMode = true, std::shared_ptr<ScoreStore> scores = nullptr,
                    std::shared_ptr<ContentRepository> content = nullptr)
        : agendas(std::make_shared<AgendaController>(nullptr, nullptr))
        , projection(std::make_shared<ProjectionController>(ProjectionSettings{}, outputs, [] { return true; }))
        , mode(std::make_shared<StateNotifier<bool>>(projectionMode))
        , scope(overrides(std::move(scores), std::move(content)))
    {
    }
    // Runs from the constructor's initializer list while `scope` is still being built, so it may
    // read only members declared above `scope`.
    std::vector<ProviderOverride> overrides(std::shared_ptr<ScoreStore> scores, std::shared_ptr<ContentRepository> content) const
    {
        std::vector<ProviderOverride> all{agendaControllerProvider().overrideWithValue(agendas),
                                          projectionControllerProvider().overrideWithValue(projection),
                                          projectionModeProvider().overrideWithValue(mode)};
        // Without a store the provider is left as it is, not overridden with null; the same goes
        // for the content library below.
        if (scores)
            all.push_back(scoreStoreProvider().overrideWithValue(std::move(scores)));
        if (content)
            all.push_back(contentRepositoryProvider().overrideWithValue(std::move(content)));
        return all;
    }
    // An agenda of `kind` holding `items`, selected before the page is made.
    QString make(AgendaKind kind, const QList<AgendaItem>& items)
    {
        // Every agenda made here is titled "Culte", which the title test relies on. Calling this
        // twice leaves the second agenda selected.
        const QString id = agendas->create(u"Culte"_s, kind, false).id;
        agendas->setItems(id, items);
        agendas->select(id);
        return id;
    }
    // The model is made on the first call and kept, so make() has to come first for the page to
    // start on the selected agenda.
    AgendaPageModel& page()
    {
        if (!model)
            model = std::make_unique<AgendaPageModel>(&scope, &router);
        return *model;
    }
    // `id` must come from make(): the result of the lookup is dereferenced unchecked.
    const Agenda& agenda(const QString& id) const { return *agendas->state().find(id); }
    std::optional<ProjectedContent> onAgendaLayer() const { return projection->state().contentOf(ProjectionLayer::agenda); }

    SilentSync outputs;
    std::shared_ptr<AgendaController> agendas;
    std::shared_ptr<ProjectionController> projection;
    std::shared_ptr<StateNotifier<bool>> mode;
    ProviderScope scope;
    Router router{u"/agenda"_s, false};
    std::unique_ptr<AgendaPageModel> model;
};

// Without an origin the item is free text, which has nothing to open or to be reformatted from.
AgendaItem itemOf(const QString& text, std::optional<AgendaOrigin> origin = std::nullopt)
{
    AgendaItem item;
    item.text = text;
    item.origin = std::move(origin);
    return item;
}

// The texts count from 1 and the indexes from 0: index 10 holds "Élément 11".
QList<AgendaItem> plainItems(int count)
{
    QList<AgendaItem> items;
    for (int i = 0; i < count; ++i)
        items << itemOf(u"Élément %1"_s.arg(i + 1));
    return items;
}

} // namespace

// A blank line separates items in the text, so the typed paragraph becomes item 0 and the three
// old items move down by one. Each must still be matched to its own origin, not to the one that
// was at its new index.
TEST(AgendaEditor, AParagraphTypedAtTheTopKeepsTheOriginsOfTheOtherItems)
{
    Editor f;
    const SongOrigin song{u"fete"_s, u"Chants de fête"_s, 7, u"Grâce infinie"_s, {}};
    const QString id = f.make(AgendaKind::autre, {itemOf(u"Jean 3:16"_s, passage(43, 3, {16})),
                                                  itemOf(u"7. Grâce infinie"_s, song),
                                                  itemOf(u"Romains 8:28"_s, passage(45, 8, {28}))});
    AgendaPageModel& page = f.page();
    page.showView(false);
    const QString before = page.editorText();
    const QString typed = u"Accueil\n\n"_s + before;
    // 9 is the caret just after the typed part: seven letters and two line breaks.
    page.editText(typed, 9);
    // Stored 500 ms after the last change.
    EXPECT_EQ(f.agenda(id).items.size(), 3);
    // The store happens from a timer, so events have to run; 3000 ms leaves a wide margin over the
    // delay.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.agenda(id).items.size() == 4; }, 3000));
    const Agenda& after = f.agenda(id);
    EXPECT_EQ(after.items[0].text, u"Accueil"_s);
    EXPECT_TRUE(after.items[0].edited);
    EXPECT_FALSE(after.items[0].origin);
    EXPECT_EQ(after.items[1].origin, std::optional<AgendaOrigin>(passage(43, 3, {16})));
    EXPECT_EQ(after.items[2].origin, std::optional<AgendaOrigin>(song));
    EXPECT_EQ(after.items[3].origin, std::optional<AgendaOrigin>(passage(45, 8, {28})));
    // Starts at 1 because item 0 is the typed one. The others must stay unedited, since a change
    // of format rewrites only such items.
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(after.items[i].edited) << i;
    // The text stays what was typed: the store's new version does not reload it.
    EXPECT_EQ(page.editorText(), typed);
}

TEST(AgendaEditor, SwitchingToThePreviewAppliesTypedTextAtOnceAndStylesSurviveTheRoundTrip)
{
    Editor f;
    const QString id = f.make(AgendaKind::autre, {itemOf(u"Un mot"_s)});
    AgendaPageModel& page = f.page();
    page.showView(false);
    page.editText(u"Un mot\n\nDeux"_s, 11);
    // Leaving the text view stores what is pending without waiting for the timer, so the count is
    // checked with no event processing in between.
    page.showView(true);
    ASSERT_EQ(f.agenda(id).items.size(), 2);

    // "mot" made bold through the style bar's controller.
    page.showView(false);
    auto* text = qobject_cast<SongTextController*>(page.textController());
    // The end is exclusive: in "Un mot" the characters 3, 4 and 5 are "mot".
    text->select(3, 6);
    text->toggleFlag(0);
    // The style was changed on the controller and not through editText(), so the page is told
    // separately.
    page.textStyled();
    page.showView(true);
    EXPECT_EQ(f.agenda(id).items[0].text, u"Un <b>mot</b>"_s);
    page.showView(false);
    // The controller gives the whole text with its tags, the two items joined again by a blank
    // line.
    EXPECT_EQ(text->markup(), u"Un <b>mot</b>\n\nDeux"_s);
}

TEST(AgendaEditor, ATitleIsStoredAfterItsDelayOrWhenAnotherAgendaIsSelected)
{
    Editor f;
    // Made first so that `id`, made second, is the selected agenda when the page opens.
    const QString other = f.make(AgendaKind::autre, {});
    const QString id = f.make(AgendaKind::autre, {});
    AgendaPageModel& page = f.page();
    // Created after both agendas, so the wait below is not satisfied by their creation.
    QSignalSpy stored(f.agendas.get(), &StateNotifierBase::stateChanged);
    page.setTitle(u"Culte du soir"_s);
    // Nothing is stored yet: the title still waits for its timer.
    EXPECT_EQ(f.agenda(id).title, u"Culte"_s);
    ASSERT_TRUE(stored.wait(2000));
    EXPECT_EQ(f.agenda(id).title, u"Culte du soir"_s);

    // Within the delay: the title goes to the agenda it was typed for.
    page.setTitle(u"Veillée"_s);
    // The selection stores the pending title at once, under the agenda being left; without that, a
    // late timer could rename the newly selected one.
    page.select(other);
    EXPECT_EQ(f.agenda(id).title, u"Veillée"_s);
    EXPECT_EQ(f.agenda(other).title, u"Culte"_s);
    EXPECT_EQ(page.titleText(), u"Culte"_s);
}

TEST(AgendaEditor, TheCardCountFieldKeepsTheCountForAnythingButAUsefulNumber)
{
    Editor f;
    const QString id = f.make(AgendaKind::versets, {itemOf(u"Jean 3:16"_s, passage(43, 3, {16})),
                                                    itemOf(u"Jean 4:1"_s, passage(43, 4, {1})),
                                                    itemOf(u"Jean 5:1"_s, passage(43, 5, {1}))});
    AgendaPageModel& page = f.page();
    // The first card starts at item 0, so its end is also the number of references on it. The
    // initial value is read, not assumed.
    const int count = f.agenda(id).cards()[0].end;
    // Zero, a letter, an empty field and the number already shown. For each, the returned text is
    // the current count, which the field can show again in place of what was typed.
    const struct {
        QString typed;
        QString shown;
    } unchanged[] = {{u"0"_s, QString::number(count)}, {u"a"_s, QString::number(count)}, {u""_s, QString::number(count)},
                     {QString::number(count), QString::number(count)}};
    for (const auto& c : unchanged) {
        EXPECT_EQ(page.applyCardCount(0, c.typed), c.shown) << c.typed.toStdString();
        EXPECT_EQ(f.agenda(id).cards()[0].end, count);
    }
    // Spaces around the number are ignored, and the first card then keeps one reference.
    EXPECT_EQ(page.applyCardCount(0, u" 1 "_s), u"1"_s);
    EXPECT_EQ(f.agenda(id).cards()[0].end, 1);
    // More than the remaining references stores the remaining number.
    EXPECT_EQ(page.applyCardCount(0, u"99"_s), u"3"_s);
    // With the three references back on the first card, none is left for a second.
    EXPECT_EQ(f.agenda(id).cards().size(), 1);
}

TEST(AgendaEditor, TheItemMenuOffersWhatTheItemAllows)
{
    // Turns the menu into a list of words that also fixes the order: "-" for a divider, and
    // "(off)" after an action that is present but disabled.
    const auto actions = [](const QVariantList& entries) {
        QStringList out;
        for (const QVariant& e : entries) {
            const QVariantMap m = e.toMap();
            out << (m.value(u"divider"_s).toBool() ? u"-"_s
                                                   : m.value(u"action"_s).toString()
                                                         + (m.value(u"enabled"_s).toBool() ? u""_s : u"(off)"_s));
        }
        return out;
    };
    // Two items show both ends of the list: the first cannot go up, the second cannot go down.
    // Only the second has an origin, hence its "open".
    Editor projecting;
    projecting.make(AgendaKind::autre, {itemOf(u"Libre"_s), itemOf(u"Jean 3:16"_s, passage(43, 3, {16}))});
    EXPECT_EQ(actions(projecting.page().itemMenu(0)),
              (QStringList{u"project"_s, u"copy"_s, u"up(off)"_s, u"down"_s, u"-"_s, u"remove"_s}));
    EXPECT_EQ(actions(projecting.page().itemMenu(1)),
              (QStringList{u"project"_s, u"open"_s, u"copy"_s, u"up"_s, u"down(off)"_s, u"-"_s, u"remove"_s}));
    // Outside projection mode "project" is absent, not disabled. A single item is both first and
    // last, so it can move neither way.
    Editor reading(false);
    reading.make(AgendaKind::autre, {itemOf(u"Libre"_s)});
    EXPECT_EQ(actions(reading.page().itemMenu(0)), (QStringList{u"copy"_s, u"up(off)"_s, u"down(off)"_s, u"-"_s, u"remove"_s}));
}

TEST(AgendaEditor, ProjectionGesturesStageShowOrPresentTheSlideAndThePreviewFollows)
{
    Editor f;
    const QString id = f.make(AgendaKind::autre, plainItems(25));
    AgendaPageModel& page = f.page();
    const Agenda& agenda = f.agenda(id);

    // Showing the editor only stages slide 0; nothing goes live until a gesture asks for it.
    page.editorShown();
    ASSERT_TRUE(f.projection->state().staged);
    EXPECT_EQ(f.projection->state().staged->key, agendaKey(agenda, 0));
    EXPECT_FALSE(f.projection->state().live);

    // The 23rd item from its menu: presented, and the preview turns to the page that holds it.
    QSignalSpy reveal(&page, &AgendaPageModel::revealSlide);
    // 22 counts from 0. At ten rows a page, 22 / 10 gives page index 2, which holds the items 21
    // to 25 as the pager numbers them.
    page.runItemAction(22, u"project"_s);
    EXPECT_TRUE(f.projection->state().live);
    EXPECT_EQ(f.onAgendaLayer()->key, agendaKey(agenda, 22));
    EXPECT_EQ(page.pager().value(u"page"_s).toInt(), 2);
    EXPECT_EQ(page.pager().value(u"range"_s).toString(), u"21–25 sur 25"_s);
    ASSERT_EQ(reveal.count(), 1);
    // The signal carries the index in the whole agenda, not the row on the page.
    EXPECT_EQ(reveal[0][0].toInt(), 22);
    // The rows are those of the current page only: item 22 is row 22 - 20 = 2.
    EXPECT_TRUE(page.rows()[2].toMap().value(u"onScreen"_s).toBool());

    // Next past the last item stays on it; previous from the first stays on it; after the list both go to 0.
    page.project(24, true);
    page.next();
    EXPECT_EQ(f.onAgendaLayer()->key, agendaKey(agenda, 24));
    page.project(0, true);
    page.previous();
    EXPECT_EQ(f.onAgendaLayer()->key, agendaKey(agenda, 0));
    // The whole list has the slide index -1, so next() moves from it to 0, while previous() is
    // held at 0 and does not go below.
    page.projectList();
    EXPECT_EQ(f.onAgendaLayer()->key, agendaKey(agenda, -1));
    EXPECT_EQ(page.currentSlide(), -1);
    page.next();
    EXPECT_EQ(f.onAgendaLayer()->key, agendaKey(agenda, 0));
    page.projectList();
    page.previous();
    EXPECT_EQ(f.onAgendaLayer()->key, agendaKey(agenda, 0));
    // An index beyond the last slide is the last slide.
    page.project(90, true);
    EXPECT_EQ(f.onAgendaLayer()->key, agendaKey(agenda, 24));

    // 20 a page goes back to the first page.
    page.setPageSize(20);
    // The pager was on the page of item 24, the last slide projected, and a new page size starts
    // again from the top.
    EXPECT_EQ(page.pager().value(u"range"_s).toString(), u"1–20 sur 25"_s);
}

// A score item holds only an origin, and the score itself is looked up in the store. One score is
// kept and one is in the trash, so that rows, projection and opening are each tried both ways.
TEST(AgendaEditor, AScoreItemIsProjectedAndOpenedFromTheStoreOrNamedAsGone)
{
    QTemporaryDir folder;
    // The document's title differs from the origin's "Gloire", so the row shows which of the two
    // was used.
    test::writeFile(folder.filePath(u"gloire.json"_s), R"({"id": "gloire", "doc": {"title": "Gloire à Dieu"}})");
    test::writeFile(folder.filePath(u"hosanna.json"_s), R"({"id": "hosanna", "doc": {}, "trashed": true})");
    auto scores = std::make_shared<ScoreStore>(folder.path());
    // The store is loaded before the page exists, as the rows are read right away without waiting.
    test::await(scores->preload());
    Editor f(true, scores);
    const QString id = f.make(AgendaKind::chorale, {itemOf(u"Élément 1"_s), itemOf(u"Gloire"_s, ScoreOrigin{u"gloire"_s, u"Gloire"_s, {}}),
                                                    itemOf(u"Hosanna"_s, ScoreOrigin{u"hosanna"_s, u"Hosanna"_s, {}})});
    AgendaPageModel& page = f.page();
    QSignalSpy snacks(&page, &AgendaPageModel::snack);
    // Rows name a stored score by its document, one in the trash by the origin, marked as gone.
    const QVariantMap kept = page.rows()[1].toMap();
    const QVariantMap binned = page.rows()[2].toMap();
    EXPECT_EQ(kept.value(u"title"_s).toString(), u"Gloire à Dieu"_s);
    EXPECT_EQ(kept.value(u"subtitle"_s).toString(), QString());
    EXPECT_EQ(binned.value(u"title"_s).toString(), u"Hosanna"_s);
    EXPECT_EQ(binned.value(u"subtitle"_s).toString(), u"Partition retirée du répertoire"_s);

    // The stored score goes live as the projected score, and the item counts it; the agenda layer is untouched.
    page.projectItem(1);
    // A score has its own place in the projection state, beside the layers that hold agenda
    // slides.
    ASSERT_TRUE(f.projection->state().score);
    EXPECT_EQ(f.projection->state().score->id, u"gloire"_s);
    EXPECT_EQ(f.projection->state().score->doc->title, u"Gloire à Dieu"_s);
    EXPECT_TRUE(f.projection->state().live);
    EXPECT_FALSE(f.onAgendaLayer());
    // One projection adds one entry to the item's history.
    EXPECT_EQ(f.agenda(id).items[1].history.size(), 1);
    EXPECT_EQ(page.currentSlide(), 1);
    EXPECT_EQ(snacks.count(), 0);

    // A score in the trash: only the message, nothing projected, nothing counted.
    f.projection->clearScore();
    // The first score was cleared just before, so a score found in the state now could only come
    // from this call.
    page.projectItem(2);
    EXPECT_FALSE(f.projection->state().score);
    EXPECT_FALSE(f.onAgendaLayer());
    EXPECT_TRUE(f.agenda(id).items[2].history.isEmpty());
    // The refused item does not become current; the last one really projected stays so.
    EXPECT_EQ(page.currentSlide(), 1);
    ASSERT_EQ(snacks.count(), 1);
    EXPECT_EQ(snacks[0][0].toString(), u"La partition « Hosanna » n'est plus dans le répertoire."_s);

    // Opening leads to the score editor, or tells the same message.
    page.openItem(1);
    // The location changes through the event loop, so it is awaited rather than read straight
    // after the call.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.router.location() == u"/partitions/editeur?id=gloire"_s; }));
    page.runItemAction(2, u"open"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == 2; }));
    EXPECT_EQ(snacks[1][0].toString(), snacks[0][0].toString());
    // The failed opening leaves the router where the first one had led it.
    EXPECT_EQ(f.router.location(), u"/partitions/editeur?id=gloire"_s);
}

TEST(AgendaEditor, AQuotationOpensTheReaderAtItsParagraphOrSaysTheMessageIsGone)
{
    QTemporaryDir folder;
    // A new folder gets an empty content database with its tables, which the inserts below fill.
    // Each step is waited for, as the later rows refer to the earlier ones by number.
    QFuture<std::shared_ptr<SqliteConnection>> opening = AppDatabases::openContent(folder.path());
    opening.waitForFinished();
    const std::shared_ptr<SqliteConnection> database = opening.result();
    // One sermon whose paragraph 4 begins with the sentence 12.
    for (const char* sql : {R"(INSERT INTO "Langue" ("Libelle_langue", "Abrev") VALUES ('Français', 'fr'))",
                            R"(INSERT INTO "Categorie" ("NomCategorie", "Code", "TypeContenu") VALUES ('Prédications', 'predications', 'sermons'))",
                            R"(INSERT INTO "Contenus" ("IDLangue", "IDCategorie", "Titre_Sermon", "Identifiant") VALUES (1, 1, 'Essai', '65-1127'))",
                            R"(INSERT INTO "Contenu_Sermon" ("IDsermon", "IDLangue", "Contenu", "NumPhrase", "NumContenu", "Ordre")
                               VALUES (1, 1, 'Avant.', 11, 3, 1), (1, 1, 'Voici.', 12, 4, 2), (1, 1, 'Encore.', 13, 4, 3))"})
        database->exec(QString::fromUtf8(sql)).waitForFinished();
    Editor f(true, nullptr, std::make_shared<ContentRepository>(database));
    CitationOrigin kept;
    // The language's abbreviation and the message's identifier from the rows above, joined by a
    // colon.
    kept.messageId = u"fr:65-1127"_s;
    kept.title = u"Essai"_s;
    // The first paragraph decides where the reader opens: paragraph 4 has the sentences 12 and 13,
    // so the link carries 12. Paragraph 6 has no row and is not needed for that.
    kept.paragraphs = {4, 6};
    CitationOrigin gone = kept;
    // No row has this identifier, so the lookup finds nothing and the message can only name the
    // title kept in the origin.
    gone.messageId = u"fr:99-0101"_s;
    gone.title = u"Perdu"_s;
    f.make(AgendaKind::citations, {itemOf(u"Essai §4"_s, kept), itemOf(u"Perdu §4"_s, gone)});
    AgendaPageModel& page = f.page();
    QSignalSpy snacks(&page, &AgendaPageModel::snack);

    page.runItemAction(0, u"open"_s);
    // Waits for any move away from the agenda, so that a wrong address fails on the comparison
    // below and is printed.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.router.location() != u"/agenda"_s; }));
    // The colon of the identifier is percent-encoded as %3A in the path.
    EXPECT_EQ(f.router.location(), u"/lecture/fr%3A65-1127?phrase=12"_s);
    page.runItemAction(1, u"open"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_EQ(snacks[0][0].toString(), u"« Perdu » n'est plus dans la bibliothèque."_s);
    EXPECT_EQ(f.router.location(), u"/lecture/fr%3A65-1127?phrase=12"_s);
}

// With no items there is neither a first slide to stage nor a list to show, so each gesture must
// leave the projection state untouched.
TEST(AgendaEditor, AnAgendaWithoutItemsProjectsNothing)
{
    Editor f;
    f.make(AgendaKind::autre, {});
    AgendaPageModel& page = f.page();
    page.editorShown();
    page.projectList();
    page.next();
    page.previous();
    EXPECT_FALSE(f.projection->state().staged);
    EXPECT_FALSE(f.projection->state().live);
    EXPECT_FALSE(f.onAgendaLayer());
}

TEST(AgendaEditor, DraggingTheFirstRowOfPageTwoToItsBottomMovesItemTenToNineteen)
{
    Editor f;
    const QString id = f.make(AgendaKind::autre, plainItems(25));
    AgendaPageModel& page = f.page();
    // Pages count from 0: page 1 is the second, and its first row is item 10.
    page.setPage(1);
    const QVariantMap pager = page.pager();
    EXPECT_EQ(pager.value(u"first"_s).toInt(), 10);
    // The view moves from first + old position to first + new position.
    page.moveItem(pager.value(u"first"_s).toInt() + 0, pager.value(u"first"_s).toInt() + 9);
    // The target is the item's final index: taken from 10, "Élément 11" ends at 19, and the items
    // between move up by one.
    EXPECT_EQ(f.agenda(id).items[19].text, u"Élément 11"_s);
    EXPECT_EQ(f.agenda(id).items[10].text, u"Élément 12"_s);
}

TEST(AgendaSettingsPage, ExamplesFollowTheFormatBeingTypedAndEveryChangeReformatsTheItems)
{
    Editor f;
    const QString id = f.make(AgendaKind::versets, {});
    // The controller writes the item's text from the origin with the verse format in force, so the
    // text is not marked as edited and later formats apply to it.
    f.agendas->add(id, passage(43, 3, {16}));
    AgendaSettingsModel settings(&f.scope);

    const QString today = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
    // The examples come from sample values of the settings page, not from the agenda above. An
    // unknown field such as {inconnu} stays as typed, and separate verse ranges are parted by
    // semicolons.
    const struct {
        QString key, format, example;
    } examples[] = {
        {u"verset"_s, u"{livre} {chapitre}:{versets} ({version})"_s, u"Jean 3:16-18; 10-11; 24 (Louis Segond 1910)"_s},
        {u"verset"_s, u"{livre} {chapitre}"_s, u"Jean 3"_s},
        {u"verset"_s, u"{abreviation} {livre_abrege} {inconnu}"_s, u"LSG Jn {inconnu}"_s},
        {u"citation"_s, u"\"{titre}\" §{paragraphes} {date}"_s, u"\"Essai de citation\" §4; 6-7 27/11/1965"_s},
        {u"chant"_s, u"{numero}. {titre} ({recueil})"_s, u"12. Grâce infinie (Recueil)"_s},
        {u"chant"_s, u"{titre} {aujourdhui}"_s, u"Grâce infinie "_s + today},
    };
    // The format is passed in and not stored, so the item keeps its text during these checks.
    for (const auto& c : examples)
        EXPECT_EQ(settings.example(c.key, c.format), c.example) << c.format.toStdString();

    // A chip at the caret, then the format applied to every item that was not edited.
    const QVariantMap inserted = settings.insertField(u"{livre} "_s, 8, 8, u"chapitre"_s);
    EXPECT_EQ(inserted.value(u"text"_s).toString(), u"{livre} {chapitre}"_s);
    EXPECT_EQ(inserted.value(u"caret"_s).toInt(), 18);
    settings.setFormat(u"verset"_s, inserted.value(u"text"_s).toString());
    EXPECT_EQ(f.agendas->state().settings.verseFormat, u"{livre} {chapitre}"_s);
    // Items are rewritten in the background after the setting is stored; their text is read only
    // once that has ended.
    ASSERT_TRUE(test::processEventsUntil([&] { return !f.agendas->reformatting(); }));
    EXPECT_EQ(f.agenda(id).items[0].text, u"Jean 3"_s);
    // The default format of the card brings the items back.
    const QString byDefault = settings.cards()[0].toMap().value(u"defaultFormat"_s).toString();
    settings.setFormat(u"verset"_s, byDefault);
    ASSERT_TRUE(test::processEventsUntil([&] { return !f.agendas->reformatting(); }));
    // "Jean 3" no longer held the verse, yet 16 is back: the text is built again from the origin,
    // not from the previous text.
    EXPECT_EQ(f.agenda(id).items[0].text, u"Jean 3:16 (Louis Segond)"_s);

    // Created after the format changes, so the single signal counted belongs to the setting below.
    QSignalSpy changed(&settings, &AgendaSettingsModel::changed);
    settings.setRecordProjection(false);
    EXPECT_FALSE(settings.recordProjection());
    EXPECT_EQ(changed.count(), 1);
}
