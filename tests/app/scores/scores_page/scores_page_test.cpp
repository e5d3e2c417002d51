// The scores page in the real main window, on a new profile holding 120 scores of varied languages, keys, times,
// themes and hymn types (made here, one title in ten a "Noël"): the search after its pause on a virtual timer,
// the facets, the place kept across a visit of the editor and a restart, the tiles' pointer, their menu and the
// trash, the empty states and the catalogue side.
#include "app/app/la_sorel_app.h"
#include "app/controllers/scores/scores_page_model.h"
#include "core/app/router.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_list_page.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/settings/app_settings.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/scores/score_store.h"
#include "core/services/settings/settings_controller.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Score i takes entry i mod 4 here, so each language goes to 30 of the 120 scores. As 4 divides
// the 12 keys, a key also settles the language: the "Eb" scores are all in "Anglais".
const QStringList languages{u"Français"_s, u"Lingala"_s, u"Swahili"_s, u"Anglais"_s};
// Twelve keys over 120 scores give ten scores a key, which is the 10 the facet test expects for
// "Eb" alone.
const QStringList keys{u"C"_s, u"Db"_s, u"D"_s, u"Eb"_s, u"E"_s, u"F"_s,
                       u"Gb"_s, u"G"_s, u"Ab"_s, u"A"_s, u"Bb"_s, u"B"_s};
// Five times and twelve keys share no factor, so each pair of a key and a time comes once in 60
// scores and twice in 120. Adding or removing an entry in either list changes the counts the facet
// test expects.
const QStringList times{u"4/4"_s, u"3/4"_s, u"6/8"_s, u"2/4"_s, u"12/8"_s};
const QStringList types{u"Chœur mixte"_s, u"Solo"_s, u"Duo"_s};

// Score i: key i mod 12, time i mod 5, so "Eb" and "6/8" together are i = 27 and 87.
std::shared_ptr<SolfaDoc> scoreDoc(int i)
{
    // Titles count from 0 and the multiples of ten become "Noël": 0, 10, up to 110, twelve in all.
    // So there is no "Cantique 0", and "Cantique 1" comes first when sorted by title.
    std::shared_ptr<SolfaDoc> doc = SolfaDoc::empty(i % 10 == 0 ? u"Noël n° %1"_s.arg(i) : u"Cantique %1"_s.arg(i),
                                                    times[i % times.size()], 4);
    doc->number = QString::number(i + 1);
    doc->key = keys[i % keys.size()];
    doc->language = languages[i % languages.size()];
    doc->hymnType = types[i % types.size()];
    // The one theme also comes round in turn, so the number of scores whose theme is "Noël" hangs
    // on the length of the built-in list. A theme added there can change the 20 results the search
    // test expects.
    doc->themes = {ScoresController::builtInThemes()[i % ScoresController::builtInThemes().size()]};
    return doc;
}

// Helpers shared by both groups of tests. This class adds no score itself, so tests run on it
// directly see the page of an empty profile. The helpers look up the controller, the model and the
// items at each call and keep none of them, so they can still be used after the application is
// stopped and started again.
class ScoresPageTest : public MainWindowTest {
protected:
    std::shared_ptr<ScoresController> scores() const { return scope()->read(scoresControllerProvider()); }
    // Null while the view is not in the window or holds no page model. Only openPage allows for
    // that; the other helpers and the tests use the result directly, so openPage has to succeed
    // first.
    app::ScoresPageModel* page() const
    {
        QQuickItem* view = item(u"scoresView"_s);
        return view ? qobject_cast<app::ScoresPageModel*>(view->property("page").value<QObject*>()) : nullptr;
    }
    void openPage()
    {
        router()->go(u"/partitions"_s);
        // Three steps have to be over: the model exists, it has loaded, and the switch is in the
        // window. A failure here ends this function but not its caller, hence
        // ASSERT_NO_FATAL_FAILURE where a caller must stop too.
        ASSERT_TRUE(processEventsUntil([&] { return page() && page()->loaded() && item(u"scoresViewSwitch"_s); }));
    }
    // The tiles built, by score id.
    QQuickItem* tileOf(const QString& id) const
    {
        // A score in the catalogue may have no tile yet, or none at all while it is far from the
        // view. The result is then null, which is why callers wait for a tile before they use it.
        for (QQuickItem* tile : visibleItemsNamed(window_->contentItem(), u"scoreTile"_s))
            if (tile->property("scoreId").toString() == id)
                return tile;
        return nullptr;
    }
    QStringList titles() const
    {
        // The whole catalogue in its sorted order, not just the page shown: entries holds all the
        // results, and entry 50 is the first of page 2 at 50 a page.
        QStringList shown;
        for (const auto& entry : page()->catalog().entries)
            shown.append(entry->doc->title);
        return shown;
    }
    QQuickItem* list() const { return item(u"scoreList"_s); }
    // A tile's top edge in the list's viewport.
    double viewportTop(QQuickItem* tile) const { return tile->mapToItem(list(), QPointF(0, 0)).y(); }
    // A point of `target` in the window once it rests there (the page slides in when shown).
    QPoint restingAt(QQuickItem* target, std::optional<QPointF> local = std::nullopt) const
    {
        // Waits for the target to stop moving, since a point taken during the slide would send the
        // click elsewhere. If no resting point is found the result is (0, 0), with no failure
        // reported here.
        return restingPoint(window_, [target] { return target; }, local).value_or(QPoint());
    }
    // The tile fully in view nearest the middle of the list.
    QQuickItem* middleTile() const
    {
        // In a list 600 high, a tile 100 high at 180 has its centre at 230, 70 from the middle;
        // one at 290 has its centre at 340, 40 away, and wins. On a tie the first one met stays.
        QQuickItem* best = nullptr;
        double distance = 1e9;
        for (QQuickItem* tile : visibleItemsNamed(window_->contentItem(), u"scoreTile"_s)) {
            const double top = viewportTop(tile);
            // A tile cut by an edge is passed over, so the one chosen can be clicked at its
            // centre. If no tile fits whole the result is null.
            if (top < 0 || top + tile->height() > list()->height())
                continue;
            const double d = std::abs(top + tile->height() / 2 - list()->height() / 2);
            if (d < distance) {
                distance = d;
                best = tile;
            }
        }
        return best;
    }
    // Brings a named item of the filter panel into its view, then clicks it.
    void clickInPanel(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        QQuickItem* panel = item(u"scoreFilterPanel"_s);
        QQuickItem* flick = panel->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(flick);
        const double inPanel = target->mapToItem(panel, QPointF(0, 0)).y();
        // The panel scrolls just when the row is not wholly in view, and the row then lands a
        // third of the way down. With a panel 600 high at contentY 0 and a row at 900, contentY
        // becomes 0 + 900 - 200 = 700 and the row sits at 200.
        if (inPanel < 0 || inPanel + target->height() > panel->height())
            flick->setProperty("contentY", flick->property("contentY").toDouble() + inPanel - panel->height() / 3);
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, restingAt(target));
    }
};

// The page over 120 scores. They are added before the page is opened, so its first load already
// finds them.
class ScoresPageWindow : public ScoresPageTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the loop below would go on to use a scope that may not be there.
        if (HasFatalFailure())
            return;
        // Added oldest first: the newest change comes first in the list, score 119 at the top.
        for (int i = 0; i < 120; ++i)
            scores()->add(scoreDoc(i));
        openPage();
    }
};

} // namespace

// Time moves only when the test advances the clock, and the cache's count of computations tells
// whether a search ran. Each keystroke starts the 180 ms pause afresh.
TEST_F(ScoresPageWindow, TypingSearchesOnceAfterThePause)
{
    auto clock = std::make_shared<VirtualTimer::Clock>();
    page()->setTypingTimer(std::make_unique<VirtualTimer>(clock));
    // The counter belongs to a shared cache and need not start at zero, so the checks compare with
    // the value read here.
    const int before = ScoreCatalogCache::shared().computations();
    click(u"scoreSearch"_s);
    // A letter typed and taken back within the pause searches nothing and keeps the page.
    page()->goTo(2);
    QTest::keyClick(window_, Qt::Key_X);
    clock->advance(100);
    QTest::keyClick(window_, Qt::Key_Backspace);
    // The full pause after the backspace: the timer may fire now, but the text is what it was
    // before the "x", so there is nothing to compute. A search that did run would also send the
    // page back to 0, as the "noel" search does below.
    clock->advance(180);
    EXPECT_EQ(ScoreCatalogCache::shared().computations(), before);
    EXPECT_EQ(page()->page(), 2);

    // Three bursts, each followed by 100 ms. By the end 300 ms have gone by since the first
    // letter, more than the pause, yet only 100 since the last, so nothing has been searched.
    for (const char* keystroke : {"no", "e", "l"}) {
        for (const char* letter = keystroke; *letter; ++letter)
            QTest::keyClick(window_, *letter);
        clock->advance(100);
    }
    // The text typed reaches the model at once; what waits for the pause is the computation of the
    // catalogue.
    EXPECT_EQ(page()->searchText(), u"noel"_s);
    EXPECT_EQ(ScoreCatalogCache::shared().computations(), before);
    // 100 ms of the last pause are already spent: 79 more make 179, and the next single
    // millisecond completes 180.
    clock->advance(79);
    EXPECT_EQ(ScoreCatalogCache::shared().computations(), before) << "179 ms after the last keystroke";
    clock->advance(1);
    EXPECT_EQ(ScoreCatalogCache::shared().computations(), before + 1);
    // Typed without the accent, the query still has to find "Noël": matching ignores the
    // diaeresis.
    EXPECT_EQ(page()->filters().query, u"noel"_s);
    EXPECT_EQ(page()->page(), 0);
    // The twelve titled "Noël", and the eight others whose theme is "Noël".
    int titled = 0;
    for (const auto& entry : page()->catalog().entries) {
        titled += entry->doc->title.startsWith(u"Noël"_s) ? 1 : 0;
        EXPECT_TRUE(entry->doc->title.startsWith(u"Noël"_s) || entry->doc->themes.contains(u"Noël"_s))
            << entry->doc->title.toStdString();
    }
    EXPECT_EQ(titled, 12);
    EXPECT_EQ(page()->catalog().entries.size(), 20u);
    EXPECT_TRUE(processEventsUntil([&] { return item(u"scoreCount"_s)->property("text") == u"1 – 20 sur 20 résultats"_s; }));
    // Twenty results fit on one page, so there is nothing to page through.
    EXPECT_FALSE(shown(u"scorePager"_s));

    // Paging, page sizes and selection never compute the catalogue again.
    page()->setPageSize(50);
    page()->goTo(0);
    EXPECT_EQ(ScoreCatalogCache::shared().computations(), before + 1);

    // The clear button: the query goes at once, with no pause.
    click(u"clearScoreSearch"_s);
    // The clock is not advanced here, so a clearing that went through the typing timer would never
    // bring the 120 scores back.
    EXPECT_TRUE(processEventsUntil([&] { return page()->catalog().entries.size() == 120; }));
    EXPECT_EQ(page()->searchText(), QString());

    // Nothing found: the panel and the field stay; "Effacer la recherche et les filtres" keeps the sort.
    page()->setSort(1);
    // A facet is set as well as a query, so that the clear button has both to remove. The value is
    // given in lower case, while the scores themselves hold "Lingala".
    page()->toggleFacet(int(ScoreFacetKind::language), u"lingala"_s);
    click(u"scoreSearch"_s);
    for (const char letter : {'z', 'z', 'z'})
        QTest::keyClick(window_, letter);
    clock->advance(180);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"noScoreResult"_s); }));
    EXPECT_TRUE(shown(u"scoreFilterPanel"_s));
    EXPECT_TRUE(shown(u"scoreSearch"_s));
    EXPECT_EQ(item(u"scoreCount"_s)->property("text").toString(), u"0 résultat"_s);
    click(u"clearSearchAndFilters"_s);
    ASSERT_TRUE(processEventsUntil([&] { return page()->catalog().entries.size() == 120; }));
    EXPECT_EQ(item(u"scoreSearch"_s)->property("text").toString(), QString());
    EXPECT_FALSE(page()->hasSelection());
    // The sort chosen before the search is still there, though the query and the facet are gone.
    EXPECT_EQ(page()->sortIndex(), 1);
}

// Choices in different facets narrow each other. "Eb" leaves scores 3, 15, 27 and so on up to 111,
// ten in all; of these only 27 and 87 also have "6/8".
TEST_F(ScoresPageWindow, TwoFacetsNarrowThenClearingKeepsTheSortAndTheView)
{
    page()->setSort(2); // "Titre"
    clickInPanel(u"facetRow:Eb"_s);
    ASSERT_TRUE(processEventsUntil([&] { return page()->hasSelection(); }));
    EXPECT_EQ(page()->catalog().entries.size(), 10u);
    // The row is waited for because clickInPanel fails at once on a name it does not find.
    ASSERT_TRUE(processEventsUntil([&] { return item(u"facetRow:6/8"_s); }));
    clickInPanel(u"facetRow:6/8"_s);
    ASSERT_TRUE(processEventsUntil([&] { return page()->catalog().entries.size() == 2; }));
    // The order matters as much as the content: the default sort, newest change first, would put
    // 87 before 27.
    EXPECT_EQ(titles(), (QStringList{u"Cantique 27"_s, u"Cantique 87"_s}));
    EXPECT_EQ(page()->filters().of(ScoreFacetKind::key), QStringList{u"Eb"_s});
    EXPECT_EQ(page()->filters().of(ScoreFacetKind::time), QStringList{u"6/8"_s});

    clickInPanel(u"clearScoreFilters"_s);
    ASSERT_TRUE(processEventsUntil([&] { return page()->catalog().entries.size() == 120; }));
    EXPECT_FALSE(page()->hasSelection());
    EXPECT_FALSE(shown(u"clearScoreFilters"_s));
    EXPECT_EQ(page()->sortIndex(), 2);
    EXPECT_FALSE(page()->trash());
    // The default sort would have "Cantique 119" first.
    EXPECT_EQ(titles().first(), u"Cantique 1"_s) << "still sorted by title";
}

// The place is made up of the page, its size, the selected score and the height at which its tile
// stands. The first lambda records the last two in id and top on its way to the editor; the second
// comes back and compares, so it must follow a run of the first.
TEST_F(ScoresPageWindow, TheSamePageAndTileAfterTheEditorAndAfterARestart)
{
    // Page 2 of 50, scrolled down, a tile in the middle clicked: the editor opens on it.
    QString id;
    double top = 0;
    const auto openFromPageTwo = [&] {
        page()->setPageSize(50);
        click(u"pageButton:2"_s);
        // Buttons count from 1 and the model from 0: button 2 gives page 1, whose first score at
        // 50 a page is entry 50. Waiting for its tile makes sure that the list already shows the
        // new page before it is scrolled.
        ASSERT_TRUE(processEventsUntil([&] { return page()->page() == 1 && tileOf(page()->catalog().entries[50]->id); }));
        list()->setProperty("contentY", 1500.0);
        QQuickItem* tile = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (tile = middleTile()) != nullptr; }));
        id = tile->property("scoreId").toString();
        // Taken before the click, while the list still stands where the user left it.
        top = viewportTop(tile);
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, restingAt(tile));
        ASSERT_TRUE(processEventsUntil([&] { return router()->location() == Routes::scoreEditor(id); }));
    };
    const auto expectSamePlace = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NO_FATAL_FAILURE(openPage());
        EXPECT_EQ(page()->page(), 1);
        EXPECT_EQ(page()->pageSize(), 50);
        EXPECT_EQ(page()->selectedId(), id);
        QQuickItem* back = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (back = tileOf(id)) != nullptr && list()->height() > 0; }));
        // Called for its wait alone: the page slides in, and a position measured on the way would
        // not be the final one.
        restingAt(back);
        EXPECT_NEAR(viewportTop(back), top, 1.0);
        EXPECT_TRUE(back->property("selected").toBool());
    };
    ASSERT_NO_FATAL_FAILURE(openFromPageTwo());
    expectSamePlace("back from the editor");

    // A sort chosen on this visit is forgotten by a restart; the page, the size and the tile are not. (The date
    // sort orders these scores as the default sort does, so the tile stays where it was.)
    page()->setSort(3);
    // The place is taken again under the new sort, so id and top are those of this last visit when
    // the restart is checked.
    ASSERT_NO_FATAL_FAILURE(openFromPageTwo());
    stop();
    start();
    expectSamePlace("after a restart");
    EXPECT_EQ(page()->filters().query, QString());
    // Sort 3 was chosen just before the restart, so 0 shows that the page went back to its
    // default.
    EXPECT_EQ(page()->sortIndex(), 0);
}

TEST_F(ScoresPageWindow, AClickOpensTheEditorAndASecondaryPressTheMenuAtThePointer)
{
    const std::shared_ptr<ScoreEntry> first = page()->catalog().entries.front();
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (tile = tileOf(first->id)) != nullptr; }));
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, restingAt(tile));
    ASSERT_TRUE(processEventsUntil([&] { return router()->location() == Routes::scoreEditor(first->id); }));

    openPage();
    const std::shared_ptr<ScoreEntry> second = page()->catalog().entries[1];
    ASSERT_TRUE(processEventsUntil([&] { return (tile = tileOf(second->id)) != nullptr; }));
    // A chosen point rather than the tile's centre, so that the menu's position can be compared
    // with the pointer's.
    const QPoint at = restingAt(tile, QPointF(120, 10));
    QTest::mousePress(window_, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window_, Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"scoreMenu:open"_s); }));
    EXPECT_EQ(page()->selectedId(), second->id);
    EXPECT_EQ(router()->location(), u"/partitions"_s) << "a secondary press opens nothing";
    // The first entry stands for the menu's top left corner. The 24 pixels allowed on each axis
    // leave room for the menu's margins; a menu placed at the tile's corner would miss by about
    // 120 across.
    const QPointF corner = item(u"scoreMenu:open"_s)->mapToScene(QPointF(0, 0));
    EXPECT_NEAR(corner.x(), at.x(), 24);
    EXPECT_NEAR(corner.y(), at.y(), 24);
}

TEST_F(ScoresPageWindow, ProjectingFromTheMenuShowsTheScore)
{
    const std::shared_ptr<ScoreEntry> entry = page()->catalog().entries[2];
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (tile = tileOf(entry->id)) != nullptr; }));
    QTest::mouseClick(window_, Qt::RightButton, Qt::NoModifier, restingAt(tile));
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"scoreMenu:project"_s); }));
    click(u"scoreMenu:project"_s);
    const std::shared_ptr<ProjectionController> projection = scope()->read(projectionControllerProvider());
    ASSERT_TRUE(processEventsUntil([&] { return projection->state().score.has_value(); }));
    const ProjectedScore& shownScore = *projection->state().score;
    EXPECT_EQ(shownScore.id, entry->id);
    EXPECT_GT(shownScore.rev, 0);
    // The menu asks for no setting, so these are the values a projection starts with: page mode,
    // full size, light, with the header.
    EXPECT_EQ(shownScore.mode, ScoreProjectionMode::page);
    EXPECT_EQ(shownScore.zoom, 1.0);
    EXPECT_FALSE(shownScore.dark);
    EXPECT_TRUE(shownScore.header);
    EXPECT_EQ(shownScore.doc->title, entry->doc->title);
}

TEST_F(ScoresPageWindow, TheMenuOffersTheChoirAgendasOnlyWhileTheAgendaIsShown)
{
    const std::shared_ptr<AgendaController> agendas = scope()->read(agendaControllerProvider());
    // One agenda of each of three kinds, of which the menu may offer the choir one alone.
    const Agenda choir = agendas->create(u"Répétition"_s, AgendaKind::chorale, false);
    agendas->create(u"Culte"_s, AgendaKind::ensemble, false);
    agendas->create(u"Versets du jour"_s, AgendaKind::versets, false);
    auto settings = scope()->read(settingsControllerProvider());
    const QString id = scores()->state().entries.front()->id;
    // Asks the model for its entries at each call, so the same lambda shows the menu before and
    // after the module is switched on.
    const auto labels = [&] {
        QStringList shownLabels;
        for (const QVariant& entry : page()->menuEntries(id))
            shownLabels.append(entry.toMap().value(u"label"_s).toString());
        return shownLabels;
    };
    const QStringList always{u"Ouvrir"_s, u"Projeter"_s};
    const QStringList after{QString(), u"Dupliquer"_s, u"Mettre à la corbeille"_s};

    settings->setModule(AppModule::agenda, false).waitForFinished();
    // The setting being stored is not enough: the menu is read once the provider that tells
    // whether the module is shown has followed.
    ASSERT_TRUE(processEventsUntil([&] { return !scope()->read(moduleShownProvider(AppModule::agenda))->state(); }));
    EXPECT_EQ(labels(), always + after);

    settings->setModule(AppModule::agenda, true).waitForFinished();
    ASSERT_TRUE(processEventsUntil([&] { return scope()->read(moduleShownProvider(AppModule::agenda))->state(); }));
    // The choir agendas of the profile, in the list's order: those made here and any the profile starts with.
    QStringList offered;
    for (const Agenda& agenda : agendas->state().agendas)
        if (agenda.kind == AgendaKind::chorale)
            offered.append(u"Ajouter à « %1 » (Chorale%2)"_s.arg(agenda.title, agenda.isDefault ? u", par défaut"_s : QString()));
    // Makes sure the list built above is not empty, since the comparison below would otherwise
    // pass without any choir agenda.
    ASSERT_TRUE(offered.contains(u"Ajouter à « Répétition » (Chorale)"_s));
    EXPECT_EQ(labels(), always + QStringList{QString()} + offered + QStringList{u"Ajouter à un nouvel agenda…"_s} + after);

    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    // The action carries the agenda's id after "agenda:". The message is checked right after with
    // no wait, so the whole operation has to be over when runMenu returns.
    page()->runMenu(id, u"agenda:"_s + choir.id);
    ASSERT_EQ(snacks.count(), 1);
    EXPECT_EQ(snacks[0][0].toString(), u"« %1 » ajouté à « Répétition »."_s.arg(scores()->byId(id)->doc->title));
    ASSERT_TRUE(agendas->state().find(choir.id));
    EXPECT_EQ(agendas->state().find(choir.id)->items.size(), 1);
}

// One copy goes through the whole life of a score: duplicated, put in the trash, restored, put
// there again, refused deletion, then deleted. Each stage starts from the state the last one left,
// and the message count runs on through them all.
TEST_F(ScoresPageWindow, DuplicateTrashRestoreAndAFailedDelete)
{
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    const std::shared_ptr<ScoreEntry> original = page()->catalog().entries.front();
    ASSERT_TRUE(processEventsUntil([&] { return tileOf(original->id); }));
    // "Dupliquer": a new score first in the list, without a message.
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, restingAt(findItem(tileOf(original->id), u"duplicateScore"_s)));
    ASSERT_TRUE(processEventsUntil([&] { return page()->catalog().entries.size() == 121; }));
    // The copy is the newest change, so the default sort puts it in front of its original.
    const std::shared_ptr<ScoreEntry> entry = page()->catalog().entries.front();
    EXPECT_EQ(entry->doc->title, original->doc->title + u" (copie)"_s);
    EXPECT_EQ(router()->location(), u"/partitions"_s);
    EXPECT_EQ(snacks.count(), 0);

    const QString title = entry->doc->title;
    ASSERT_TRUE(processEventsUntil([&] { return tileOf(entry->id); }));
    QTest::mouseClick(window_, Qt::RightButton, Qt::NoModifier, restingAt(tileOf(entry->id)));
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"scoreMenu:trash"_s); }));
    click(u"scoreMenu:trash"_s);
    // The controller marks this same entry object, so the pointer taken before the click shows the
    // change.
    ASSERT_TRUE(processEventsUntil([&] { return entry->trashed && snacks.count() == 1; }));
    EXPECT_EQ(snacks[0][0].toString(), u"« %1 » mis à la corbeille."_s.arg(title));
    EXPECT_EQ(page()->catalog().entries.size(), 120u);

    click(u"trashSide"_s);
    ASSERT_TRUE(processEventsUntil([&] { return page()->trash() && tileOf(entry->id); }));
    EXPECT_TRUE(shown(u"emptyTrash"_s));
    EXPECT_FALSE(shown(u"newScore"_s));
    // In the trash the tile itself answers neither button.
    const QPoint inTrash = restingAt(tileOf(entry->id), QPointF(90, 14));
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, inTrash);
    QTest::mouseClick(window_, Qt::RightButton, Qt::NoModifier, inTrash);
    // The point is not used: waiting on the tile gives an editor or a menu opened by those clicks
    // time to appear before the checks that there is none.
    restingAt(tileOf(entry->id));
    EXPECT_EQ(router()->location(), u"/partitions"_s);
    EXPECT_FALSE(shown(u"scoreMenu:open"_s));
    click(u"restoreScore"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !entry->trashed; }));
    EXPECT_EQ(snacks.count(), 1) << "restoring says nothing";
    // The copy was the only score in the trash, so restoring it leaves that side empty.
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"emptyRepertoire"_s); }));
    EXPECT_EQ(findItem(item(u"emptyRepertoire"_s), u"emptyTitle"_s)->property("text"), u"Corbeille vide"_s);
    EXPECT_FALSE(shown(u"emptyTrash"_s));

    // A score whose file cannot be deleted (a folder stands in its place) stays in the trash, and the page says why.
    click(u"activeSide"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !page()->trash() && tileOf(entry->id); }));
    // The store keeps a score in its folder under the id, and the steps below read and replace
    // that file directly.
    const QString file = QDir(scope()->read(scoreStoreProvider())->folder()).filePath(entry->id + u".json"_s);
    // The restore's write landed first: the file then shows the trash only once the last write has landed (an
    // earlier trash's write showed it too, with the restore's still queued behind it on a loaded machine).
    ASSERT_TRUE(processEventsUntil([&] { return readFile(file).contains("\"trashed\": false"); }));
    scores()->trash(entry);
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(file) && readFile(file).contains("\"trashed\": true"); }));
    ASSERT_TRUE(QFile::remove(file));
    // The path makes two levels: a folder with the file's own name, and "dans" inside it. Not
    // being empty, the outer folder cannot be removed by a plain delete.
    ASSERT_TRUE(QDir().mkpath(QDir(file).filePath(u"dans"_s)));
    click(u"trashSide"_s);
    ASSERT_TRUE(processEventsUntil([&] { return tileOf(entry->id); }));
    click(u"deleteScore"_s);
    ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 2; })) << snacks.count();
    EXPECT_TRUE(snacks[1][0].toString().startsWith(u"Partition non supprimée : La partition « "_s))
        << snacks[1][0].toString().toStdString();
    // The refusal has to leave the score in all three places: the controller, the page and the
    // store.
    EXPECT_TRUE(scores()->byId(entry->id));
    EXPECT_TRUE(processEventsUntil([&] { return tileOf(entry->id); })) << "the tile is still in the trash";
    EXPECT_TRUE(scope()->read(scoreStoreProvider())->find(entry->id));

    // Once the file can go, the bin deletes the score for good, at once.
    ASSERT_TRUE(QDir(file).removeRecursively());
    click(u"deleteScore"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !scores()->byId(entry->id) && shown(u"emptyRepertoire"_s); }));
    // The count is still that of the failed attempt: a deletion that succeeds says nothing.
    EXPECT_EQ(snacks.count(), 2);
}

TEST_F(ScoresPageWindow, TheSwitchShowsTheListOrTheCatalogue)
{
    EXPECT_TRUE(shown(u"scoreList"_s));
    EXPECT_TRUE(shown(u"scoreFilterPanel"_s));
    // Waits for the list to come to rest, so that the picture is not taken during the slide.
    restingCentre(window_, u"scoreList"_s);
    shoot(window_, "scores_page.png");
    click(u"catalogueSide"_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"scoresCatalogue"_s); }));
    // The catalogue takes the place of the local side as a whole, its switch between list and
    // trash included.
    EXPECT_FALSE(shown(u"myScores"_s));
    EXPECT_FALSE(shown(u"scoresViewSwitch"_s));
    click(u"localSide"_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"scoreList"_s) && !shown(u"scoresCatalogue"_s); }));
}

using EmptyScoresPage = ScoresPageTest;

TEST_F(EmptyScoresPage, AnEmptyProfileShowsItsEmptyStates)
{
    openPage();
    // Reads the title and message of the empty state as a user sees them: a message that is hidden
    // counts as none, even if its item still holds a text.
    const auto emptyTexts = [&] {
        QQuickItem* empty = item(u"emptyRepertoire"_s);
        return std::pair(findItem(empty, u"emptyTitle"_s)->property("text").toString(),
                         findItem(empty, u"emptyMessage"_s)->property("visible").toBool()
                             ? findItem(empty, u"emptyMessage"_s)->property("text").toString()
                             : QString());
    };
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"emptyRepertoire"_s); }));
    EXPECT_EQ(emptyTexts().first, u"Aucune partition"_s);
    EXPECT_TRUE(emptyTexts().second.startsWith(u"Saisissez un cantique en tonic sol-fa, ou importez-le"_s));
    EXPECT_TRUE(shown(u"emptyImportScore"_s));
    EXPECT_TRUE(shown(u"emptyNewScore"_s));
    EXPECT_FALSE(shown(u"scoreFilterPanel"_s));

    click(u"trashSide"_s);
    ASSERT_TRUE(processEventsUntil([&] { return page()->trash(); }));
    // The same item serves both sides, so it is the texts that tell an empty trash from an empty
    // repertoire.
    EXPECT_EQ(emptyTexts(), std::pair(u"Corbeille vide"_s, QString()));
    EXPECT_FALSE(shown(u"emptyImportScore"_s));
    // With nothing in the trash there is nothing to empty, so the button stays away.
    EXPECT_FALSE(shown(u"emptyTrash"_s));
}

} // namespace sorel::test
