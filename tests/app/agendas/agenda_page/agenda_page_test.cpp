// The agenda page in the real main window on a new data folder: an agenda made through the page for next Sunday,
// a song, a passage and a free text in it, reordered by dragging, each item projected to a real output window,
// and the same agenda found again after a restart.
#include "app/app/la_sorel_app.h"
#include "app/app/output_window_app.h"
#include "app/controllers/agendas/agenda_page_model.h"
#include "core/app/router.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/agendas/agenda_projection.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/json/json.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/services/songbooks/songbook_store.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

QByteArray feastBook()
{
    const Json songs = Json::array({
        Json{{"ID", 7}, {"Guid", "grace"}, {"Text", "Grâce infinie"},
             {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Grâce infinie\nQui m'a sauvé"}}})}},
    });
    return VideoPsalm::encodeBytes(Json{{"Text", "Chants de fête"}, {"Songs", songs}});
}

VerseOrigin john3()
{
    VerseOrigin o;
    o.bible = u"lsg"_s;
    o.version = u"Louis Segond"_s;
    o.abbreviation = u"LSG"_s;
    o.book = 43;
    o.bookName = u"Jean"_s;
    o.chapter = 3;
    o.verses = {16, 17};
    return o;
}

QDate nextSunday()
{
    const QDate today = QDate::currentDate();
    const int ahead = 7 - today.dayOfWeek();
    return today.addDays(ahead == 0 ? 7 : ahead);
}

class AgendaPage : public test::MainWindowTest {
protected:
    AgendaPageModel* page() const
    {
        QQuickItem* view = item(u"agendaView"_s);
        return view ? qobject_cast<AgendaPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    std::shared_ptr<AgendaController> agendas() const { return scope()->read(agendaControllerProvider()); }

    void type(const QString& text)
    {
        for (const QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(window_, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::KeyAction::Click, window_, Qt::Key_unknown, c, Qt::NoModifier);
        }
    }
    void openThePage()
    {
        router()->go(u"/agenda"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
    }
    // Waits until an output window shows `key` on `layer` and draws light text on its dark background.
    bool projected(ProjectionLayer layer, const QString& key, const char* shot)
    {
        ProjectorApp* output = nullptr;
        if (!test::processEventsUntil([&] { return (output = outputShowing(layer, key)) != nullptr; }))
            return false;
        QQuickWindow* outputWindow = windowOf(output);
        if (!outputWindow)
            return false;
        const bool drawn = test::waitForBrightPicture(outputWindow);
        shoot(outputWindow, shot);
        return drawn;
    }
};

QStringList itemTexts(const Agenda& agenda)
{
    QStringList texts;
    for (const AgendaItem& item : agenda.items)
        texts << item.text;
    return texts;
}

} // namespace

TEST_F(AgendaPage, AnAgendaForNextSundayIsFilledReorderedProjectedItemByItemAndFoundAgainAfterARestart)
{
    SongbookStore::InstallOptions options;
    options.category = u"cantiques"_s;
    test::await(scope()->read(songbookStoreProvider())->install(u"fete"_s, feastBook(), options));
    openThePage();
    shoot(window_, "agenda-empty.png");

    // A new agenda through the page's own dialog.
    click(u"emptyNewAgenda"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"newAgendaTitle"_s) && item(u"newAgendaTitle"_s)->hasActiveFocus(); }));
    type(u"Culte de dimanche"_s);
    click(u"newAgendaCreate"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return agendas()->state().agendas.size() == 1; }));
    const QString id = agendas()->state().agendas.front().id;
    EXPECT_EQ(agendas()->state().agendas.front().title, u"Culte de dimanche"_s);
    EXPECT_EQ(agendas()->state().agendas.front().kind, AgendaKind::autre);

    // Next Sunday, picked in the month grid.
    const QDate sunday = nextSunday();
    click(u"agendaDate"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"datePickerTitle"_s) && item(u"datePickerTitle"_s)->isVisible(); }));
    if (sunday.month() != QDate::currentDate().month())
        click(u"datePickerNext"_s);
    click(u"day:"_s + QString::number(sunday.day()));
    ASSERT_TRUE(test::processEventsUntil([&] { return agendas()->state().find(id)->date.date() == sunday; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return !item(u"datePickerTitle"_s) || !item(u"datePickerTitle"_s)->isVisible(); }));

    // A song and a passage, as the songbook's and the Bible's menus add them, then a free text typed at the end.
    agendas()->add(id, SongOrigin{u"fete"_s, u"Chants de fête"_s, 7, u"Grâce infinie"_s, {}});
    agendas()->add(id, john3());
    click(u"agendaEditText"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !page()->preview(); })) << "preview " << page()->preview();
    click(u"agendaText"_s);
    QTest::keyClick(window_, Qt::Key_End, Qt::ControlModifier);
    type(u"\n\nBienvenue à tous"_s);
    click(u"agendaPreview"_s);
    ASSERT_EQ(agendas()->state().find(id)->items.size(), 3);
    EXPECT_EQ(agendas()->state().find(id)->items[2].text, u"Bienvenue à tous"_s);
    EXPECT_TRUE(agendas()->state().find(id)->items[0].origin.has_value());
    EXPECT_TRUE(agendas()->state().find(id)->items[1].origin.has_value());

    // The free text is dragged by its handle above the song.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"dragHandle:2"_s) != nullptr; }));
    const QPoint from = centreOf(u"dragHandle:2"_s);
    const QPoint to = centreOf(u"dragHandle:0"_s);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window_, from + (to - from) * step / 10);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(test::processEventsUntil([&] { return agendas()->state().find(id)->items[0].text == u"Bienvenue à tous"_s; }));
    const Agenda reordered = *agendas()->state().find(id);
    EXPECT_TRUE(std::holds_alternative<SongOrigin>(*reordered.items[1].origin));
    EXPECT_TRUE(std::holds_alternative<VerseOrigin>(*reordered.items[2].origin));
    shoot(window_, "agenda-page.png");
    // The column titles follow the kind: any item here, songs in an ensemble's agenda.
    const auto columns = [&] {
        QStringList titles;
        for (int i = 0; item(u"agendaColumn:"_s + QString::number(i)); ++i)
            titles << item(u"agendaColumn:"_s + QString::number(i))->property("text").toString();
        return titles.join(u" / "_s);
    };
    EXPECT_EQ(columns(), u"N° / Élément / Recueil / Projeté"_s);
    agendas()->setKind(id, AgendaKind::ensemble);
    EXPECT_TRUE(test::processEventsUntil([&] { return columns() == u"N° / Cantique / Recueil / Projeté"_s; })) << columns().toStdString();
    agendas()->setKind(id, AgendaKind::autre);
    ASSERT_TRUE(test::processEventsUntil([&] { return columns() == u"N° / Élément / Recueil / Projeté"_s; }));

    // Each item on the real output window: the free text and the passage as agenda slides, the song as its own
    // first slide from its songbook.
    ASSERT_NO_FATAL_FAILURE(test::audienceToTheFirstDisplay(*scope()));
    scope()->read(projectionControllerProvider())->start();
    click(u"projectItem:0"_s);
    ASSERT_TRUE(projected(ProjectionLayer::agenda, agendaKey(reordered, 0), "agenda-output-text.png"));
    click(u"projectItem:2"_s);
    ASSERT_TRUE(projected(ProjectionLayer::agenda, agendaKey(reordered, 2), "agenda-output-passage.png"));
    EXPECT_TRUE(page()->rows()[2].toMap().value(u"onScreen"_s).toBool());
    click(u"projectItem:1"_s);
    ASSERT_TRUE(projected(ProjectionLayer::cantiques, u"fete:grace:0"_s, "agenda-output-song.png"));
    // The song went on screen from its songbook: its row counts it, and this agenda's slide left the agenda layer.
    ASSERT_TRUE(test::processEventsUntil([&] { return agendas()->state().find(id)->items[1].history.size() == 1; }));
    EXPECT_FALSE(scope()->read(projectionControllerProvider())->state().contentOf(ProjectionLayer::agenda));

    const Agenda before = *agendas()->state().find(id);
    stop();
    start();
    const Agenda* after = agendas()->state().find(id);
    ASSERT_TRUE(after);
    // The stored form keeps the day of an agenda, not its time.
    EXPECT_EQ(agendajson::toJson(*after), agendajson::toJson(before));
    EXPECT_EQ(after->date.date(), sunday);
    EXPECT_EQ(itemTexts(*after), itemTexts(reordered));
    openThePage();
    EXPECT_EQ(page()->agenda().value(u"date"_s).toString(), sunday.toString(u"dd/MM/yyyy"_s));
}

TEST_F(AgendaPage, AVersesAgendaShowsItsReferencesAsCardsAndAPressShowsACard)
{
    const Agenda created = agendas()->create(u"Lectures"_s, AgendaKind::versets, false);
    VerseOrigin second = john3();
    second.book = 45;
    second.bookName = u"Romains"_s;
    second.chapter = 8;
    second.verses = {28};
    agendas()->add(created.id, john3());
    agendas()->add(created.id, second);
    agendas()->select(created.id);
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"card:0"_s) != nullptr; }));
    EXPECT_EQ(page()->cards().size(), 1);
    // Two references on the first card, one of them moved to a second card through the count field.
    click(u"cardCount:0"_s);
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    type(u"1"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->cards().size() == 2; }));
    click(u"toggleCard:1"_s);
    shoot(window_, "agenda-cards.png");

    ASSERT_NO_FATAL_FAILURE(test::audienceToTheFirstDisplay(*scope()));
    scope()->read(projectionControllerProvider())->start();
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, centreOf(u"cardPicture:1"_s));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, centreOf(u"cardPicture:1"_s));
    const Agenda shown = *agendas()->state().find(created.id);
    ASSERT_TRUE(projected(ProjectionLayer::agenda, agendaKey(shown, 1), "agenda-output-card.png"));
    EXPECT_TRUE(page()->cards()[1].toMap().value(u"onScreen"_s).toBool());
}

namespace {

// The characters of the text field's document drawn bold, as the field lays them out.
QString boldShown(QQuickItem* field)
{
    auto* document = field ? field->property("textDocument").value<QQuickTextDocument*>() : nullptr;
    QString bold;
    if (!document)
        return bold;
    for (QTextBlock block = document->textDocument()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.fontWeight() >= QFont::Bold)
                bold += block.text().mid(range.start, range.length);
    return bold;
}

} // namespace

TEST_F(AgendaPage, TheFreeTextShowsItsStylesWhileTypingAndKeepsEveryTypedItem)
{
    const Agenda created = agendas()->create(u"Culte"_s, AgendaKind::autre, false);
    agendas()->add(created.id, john3());
    agendas()->setBlocks(created.id, {agendas()->state().find(created.id)->items[0].text, u"Un mot <b>fort</b>"_s});
    agendas()->select(created.id);
    openThePage();
    click(u"agendaEditText"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"agendaText"_s) != nullptr; }));
    // Styles stored in the items are drawn as the text is loaded.
    ASSERT_TRUE(test::processEventsUntil([&] { return boldShown(item(u"agendaText"_s)) == u"fort"_s; }))
        << boldShown(item(u"agendaText"_s)).toStdString();

    // Typed one key at a time while the styler redraws, then the last word made bold through the style bar.
    click(u"agendaText"_s);
    QTest::keyClick(window_, Qt::Key_End, Qt::ControlModifier);
    type(u"\n\nBienvenue à tous"_s);
    QTest::keyClick(window_, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    click(u"styleToggle0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return boldShown(item(u"agendaText"_s)) == u"forttous"_s; }))
        << boldShown(item(u"agendaText"_s)).toStdString();
    shoot(window_, "agenda-free-text.png");
    // Typing inside a bold word types bold.
    QTest::keyClick(window_, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Left);
    type(u"x"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return boldShown(item(u"agendaText"_s)) == u"forttouxs"_s; }))
        << boldShown(item(u"agendaText"_s)).toStdString();

    click(u"agendaPreview"_s);
    const Agenda* stored = agendas()->state().find(created.id);
    ASSERT_EQ(stored->items.size(), 3);
    EXPECT_TRUE(std::holds_alternative<VerseOrigin>(*stored->items[0].origin));
    EXPECT_FALSE(stored->items[0].edited);
    EXPECT_EQ(stored->items[1].text, u"Un mot <b>fort</b>"_s);
    EXPECT_EQ(stored->items[2].text, u"Bienvenue à <b>touxs</b>"_s);
}

TEST_F(AgendaPage, AProjectedRowOfAnotherPageGlidesToThirtyPercentOfTheView)
{
    const Agenda created = agendas()->create(u"Chants"_s, AgendaKind::autre, false);
    QStringList texts;
    for (int i = 1; i <= 120; ++i)
        texts << u"Élément %1"_s.arg(i);
    agendas()->setBlocks(created.id, texts);
    agendas()->select(created.id);
    openThePage();
    page()->setPageSize(50);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"élément 49"_s) != nullptr; }));
    EXPECT_EQ(item(u"agendaPreviewScroller"_s)->property("contentY").toDouble(), 0.0);

    // The 71st item is on the second page: the page turns, then the row glides to 30 % of the visible height.
    // Once the editor has staged its first slide.
    const auto projection = scope()->read(projectionControllerProvider());
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().staged.has_value(); }));
    page()->project(70, true);
    QQuickItem* scroller = item(u"agendaPreviewScroller"_s);
    ASSERT_TRUE(scroller);
    const auto rowAt = [&] {
        QQuickItem* row = item(u"élément 70"_s);
        return row ? row->mapToItem(scroller, QPointF(0, 0)).y() : -1.0;
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return std::abs(rowAt() - scroller->height() * 0.3) < 2; }, 10000))
        << rowAt() << " in " << scroller->height();
    EXPECT_EQ(page()->pager().value(u"page"_s).toInt(), 1);
}
