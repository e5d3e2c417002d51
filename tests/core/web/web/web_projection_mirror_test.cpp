// An output's copy of the projected page over a fake view: zoom, pointer, serialised scrolls, replayed state.
#include "core/controllers/web/web_projection_mirror.h"
#include "core/models/web/page_scripts.h"

#include "tests/core/web/web/web_fakes.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorel {
namespace {

using test::FakeWebView;

// The fixture keeps one mirror at a time, with the fake clock and counter it depends on. Members
// are destroyed in reverse order, so the mirror and the view it owns go before time_ and alive_,
// which they were built with. view_ only observes: the mirror owns the view, so the pointer is
// good until the next make().
class WebMirrorTest : public ::testing::Test {
protected:
    // A mirror of `page` with its view attached.
    WebProjectionMirror& make(ProjectedWeb page)
    {
        // Assigning a new mirror destroys the one of an earlier make(), which is how the case
        // tables start afresh in a single test. The raw pointer is taken before the move into
        // attach(), because the moved-from unique_ptr is empty afterwards.
        mirror_ = std::make_unique<WebProjectionMirror>(std::move(page), time_.factory());
        auto view = std::make_unique<FakeWebView>(1, &alive_);
        view_ = view.get();
        mirror_->attach(std::move(view));
        return *mirror_;
    }
    static ProjectedWeb page(double w, bool fitWidth = true, double zoom = 1.0)
    {
        ProjectedWeb projected;
        projected.url = QStringLiteral("https://a.fr/");
        projected.w = w;
        projected.fitWidth = fitWidth;
        projected.zoom = zoom;
        projected.pointer = true;
        return projected;
    }
    // Lets the queued work of a layout change run.
    void settle() { QCoreApplication::processEvents(); }
    // Counts exact text matches, so a test has to build the expected script with the same
    // arguments as the mirror, down to the boolean of scrollScript().
    int runs(const QString& script) const { return int(view_->scripts.count(script)); }

    int alive_ = 0;
    test::VirtualTime time_;
    std::unique_ptr<WebProjectionMirror> mirror_;
    FakeWebView* view_ = nullptr;
};

TEST_F(WebMirrorTest, AttachingMutesAddsThePageScriptAndLoads)
{
    make(page(1280));
    EXPECT_TRUE(view_->muted);
    EXPECT_EQ(view_->documentScripts, QStringList{projectionPageScript()});
    EXPECT_FALSE(projectionPageScript().isEmpty());
    EXPECT_EQ(view_->loads, QStringList{QStringLiteral("https://a.fr/")});
}

TEST_F(WebMirrorTest, ZoomFitsTheOperatorsWidthWithinItsLimits)
{
    struct Case {
        const char* name;
        ProjectedWeb page;
        double viewWidth;
        double zoom;
    };
    // With a known width and fitting on, the zoom is view width over page width: 1920 / 1280 =
    // 1.5. Otherwise the page's own zoom is used. Either result is held between 0.25 and 5: 100 /
    // 1280 is about 0.08 and becomes 0.25, while a requested 10 becomes 5.
    const Case cases[] = {
        {"1280 on 1920", page(1280), 1920, 1.5},
        {"not fitting", page(1280, false, 1.25), 1920, 1.25},
        {"width unknown", page(0, true, 0.75), 1920, 0.75},
        {"10", page(0, false, 10), 1920, 5},
        {"0.1", page(0, false, 0.1), 1920, 0.25},
        {"very narrow output", page(1280), 100, 0.25},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        make(entry.page);
        mirror_->setViewWidth(entry.viewWidth);
        settle();
        // wantedZoom() is the computed value and view_->zoom the one applied to the view; the
        // second is read after settle() because the change goes through queued work.
        EXPECT_DOUBLE_EQ(mirror_->wantedZoom(), entry.zoom);
        EXPECT_DOUBLE_EQ(view_->zoom, entry.zoom);
    }
}

TEST_F(WebMirrorTest, ThePointerDotMapsCssPixelsOrFractions)
{
    make(page(1280));
    mirror_->setViewWidth(1920);
    settle();
    EXPECT_FALSE(mirror_->pointerAt(1080)) << "no pointer message yet";
    // The message carries both forms of the position. The known width selects the pixels, scaled
    // by the zoom of 1.5: 100 becomes 150 and 40 becomes 60.
    mirror_->handle(Json{{"t", "pointer"}, {"x", 100}, {"y", 40}, {"fx", 0.5}, {"fy", 0.25}});
    EXPECT_EQ(mirror_->pointerAt(1080), QPointF(150, 60));

    // The operator's width unknown: the fractions of the view.
    ProjectedWeb fractions = page(0);
    // No new pointer message is sent here: the position already received is kept across setPage()
    // and reread as fractions, 0.5 x 1920 = 960 and 0.25 x 1080 = 270.
    mirror_->setPage(fractions);
    EXPECT_EQ(mirror_->pointerAt(1080), QPointF(960, 270));

    fractions.pointer = false;
    mirror_->setPage(fractions);
    EXPECT_FALSE(mirror_->pointerAt(1080)) << "the page shows no pointer";
    fractions.pointer = true;
    mirror_->setPage(fractions);
    mirror_->handle(Json{{"t", "pointer"}, {"out", true}});
    EXPECT_FALSE(mirror_->pointerAt(1080)) << "the pointer left the page";
}

TEST_F(WebMirrorTest, ScrollsDuringARunningScriptGiveOneMoreRunWithTheLast)
{
    make(page(1280));
    const auto scroll = [](double y) { return Json{{"t", "scroll"}, {"s", ""}, {"x", 0}, {"y", y}, {"fy", 0.1}}; };
    // The first scroll runs at once and stays unanswered, which keeps the mirror busy while 20, 30
    // and 40 arrive. Each of these replaces the one before it, so a slow page never has to work
    // through a queue of stale positions.
    mirror_->handle(scroll(10));
    ASSERT_EQ(view_->waiting.size(), 1u);
    mirror_->handle(scroll(20));
    mirror_->handle(scroll(30));
    mirror_->handle(scroll(40));
    EXPECT_EQ(view_->waiting.size(), 1u) << "one scroll script at a time";
    // An answer without a value still ends the run. If it did not, a script that gives no result
    // would block every later scroll.
    view_->answerScript(std::nullopt);
    ASSERT_EQ(view_->waiting.size(), 1u);
    EXPECT_EQ(view_->waiting.front().first, scrollScript(scroll(40), true));
    EXPECT_EQ(runs(scrollScript(scroll(20), true)), 0);
    view_->answerScript(Json(true));
    EXPECT_TRUE(view_->waiting.empty());

    // Without the operator's width the fractions place it.
    mirror_->setPage(page(0));
    // Changing the page replays the last scroll, 40, although no new message came. The false
    // argument is the only difference from the earlier script, and it follows from the width of 0.
    EXPECT_EQ(view_->waiting.front().first, scrollScript(scroll(40), false));
    view_->answerScript(std::nullopt);

    // A scroll with a new operator width comes inside the page: the output goes there too.
    ProjectedWeb wider = page(1600);
    wider.scroll = scroll(70);
    mirror_->setPage(wider);
    ASSERT_EQ(view_->waiting.size(), 1u);
    EXPECT_EQ(view_->waiting.front().first, scrollScript(scroll(70), true));
}

TEST_F(WebMirrorTest, ALoadReplaysTheStateAndTheScrollThreeTimesMore)
{
    ProjectedWeb projected = page(1280);
    projected.invert = true;
    projected.scroll = Json{{"t", "scroll"}, {"y", 300}};
    make(projected);
    const Json video{{"t", "media"}, {"i", 1}, {"s", "#film"}, {"p", true}, {"c", 42.0}};
    const Json third{{"t", "media"}, {"i", 2}, {"p", false}};
    const Json ignored{{"t", "media"}, {"i", -1}, {"s", ""}};
    const Json fullScreen{{"t", "fs"}, {"on", true}, {"f", "#lecteur"}, {"v", "#film"}, {"i", 1}};
    mirror_->handle(video);
    mirror_->handle(third);
    mirror_->handle(ignored);
    mirror_->handle(fullScreen);
    EXPECT_EQ(runs(mediaScript(ignored)), 0) << "no path and no position";
    EXPECT_EQ(runs(fullscreenScript(fullScreen)), 1);
    // Both lists are emptied so that what follows shows only what the navigation itself replays,
    // not the scripts already run when the messages arrived.
    view_->scripts.clear();
    view_->waiting.clear();

    view_->navigate(QStringLiteral("https://a.fr/"));
    const QString scroll = scrollScript(*projected.scroll, true);
    // The order is part of the check: inversion, full screen, media, then the scroll. The two
    // media states do not come back in order of arrival, since `video` was handled before `third`.
    EXPECT_EQ(view_->scripts, (QStringList{invertScript(true), fullscreenScript(fullScreen), mediaScript(third),
                                           mediaScript(video), scroll}));
    // Five rounds for three expected repeats, so a fourth repeat would be noticed. Each round
    // answers a script before moving the clock, because a scroll still running would hold back the
    // next one.
    for (int tick = 0; tick < 5; ++tick) {
        view_->answerScript(std::nullopt);
        time_.advance(WebProjectionMirror::reapplyMs);
    }
    EXPECT_EQ(runs(scroll), 4) << "at the load, then at 500, 1000 and 1500 ms";

    // The same address reloaded keeps the state; a new one keeps only its own scroll.
    ProjectedWeb again = projected;
    // A raised revision on an unchanged address means reload. With a new address the load is
    // enough, so the reload count stays at 1 below even though `other` carries the same revision.
    again.rev = 1;
    mirror_->setPage(again);
    EXPECT_EQ(view_->reloads, 1);
    ProjectedWeb other = again;
    other.url = QStringLiteral("https://b.fr/");
    other.scroll.reset();
    mirror_->setPage(other);
    EXPECT_EQ(view_->loads.last(), QStringLiteral("https://b.fr/"));
    EXPECT_EQ(view_->reloads, 1);
    view_->scripts.clear();
    view_->navigate(QStringLiteral("https://b.fr/"));
    // Only the inversion remains because it belongs to the page description. The media and
    // full-screen states came from the former address and must not be applied to elements of the
    // new one.
    EXPECT_EQ(view_->scripts, QStringList{invertScript(true)});
}

TEST_F(WebMirrorTest, FullScreenMessagesSetOrClearTheState)
{
    make(page(1280));
    struct Case {
        const char* name;
        Json message;
        std::optional<Json> state;
    };
    // Without an "on" key the index decides: 2 names an element and counts as full screen, while
    // -1 names none and clears the state. Clearing also runs a script, built from nullopt, so the
    // page really leaves full screen.
    const Json byIndex{{"t", "fs"}, {"i", 2}};
    const Json on{{"t", "fs"}, {"on", true}, {"f", "#x"}};
    const Case cases[] = {
        {"on", on, on},
        {"off", Json{{"t", "fs"}, {"on", false}, {"i", -1}}, std::nullopt},
        {"no on, index 2", byIndex, byIndex},
        {"no on, index -1", Json{{"t", "fs"}, {"i", -1}}, std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        view_->scripts.clear();
        mirror_->handle(entry.message);
        EXPECT_EQ(view_->scripts, QStringList{fullscreenScript(entry.state)});
    }
}

TEST_F(WebMirrorTest, ALoadErrorBlacksTheLayerUntilTheNextLoadStarts)
{
    make(page(1280));
    // The cancelled load is tried first, while failed() is still false; after a real error the
    // check could not tell an ignored signal from a repeated one.
    emit view_->loadFailed(WebErrorStatus::operationCanceled, QString());
    EXPECT_FALSE(mirror_->failed()) << "an aborted navigation is no failure";
    emit view_->loadFailed(WebErrorStatus::cannotConnect, QString());
    EXPECT_TRUE(mirror_->failed());
    emit view_->loadingChanged(WebLoading::started);
    EXPECT_FALSE(mirror_->failed());
}

TEST_F(WebMirrorTest, AStreamReachesItsMirrorsWithCheckedMessagesOnly)
{
    make(page(1280));
    // The mirror from make() is given no stream and listens to the shared instance. Of three
    // messages one gets through, without its unknown "x" key; the NaN index and the "audible" kind
    // are dropped whole.
    WebMirror::instance().add(Json{{"t", "media"}, {"i", 0}, {"p", true}, {"x", "ignored"}});
    WebMirror::instance().add(Json{{"t", "media"}, {"i", std::nan("")}});
    WebMirror::instance().add(Json{{"t", "audible"}, {"p", true}});
    EXPECT_EQ(view_->scripts, QStringList{mediaScript(Json{{"t", "media"}, {"i", 0}, {"p", true}})});
}

TEST_F(WebMirrorTest, EachOutputEngineHasItsOwnStream)
{
    // Every output window of the process gets each event once: two windows must not replay it twice.
    QObject first;
    QObject second;
    ASSERT_EQ(&WebMirror::of(&first), &WebMirror::of(&first));
    ASSERT_NE(&WebMirror::of(&first), &WebMirror::of(&second));
    EXPECT_EQ(&WebMirror::of(nullptr), &WebMirror::instance());

    // make() cannot serve here, as it holds a single mirror on the shared stream. This helper
    // names the stream explicitly and hands back the view through its reference parameter.
    const auto mirrorOf = [&](QObject& engine, FakeWebView*& view) {
        auto mirror = std::make_unique<WebProjectionMirror>(page(1280), time_.factory(), WebMirror::of(&engine));
        auto made = std::make_unique<FakeWebView>(1, &alive_);
        view = made.get();
        mirror->attach(std::move(made));
        return mirror;
    };
    FakeWebView* firstView = nullptr;
    FakeWebView* secondView = nullptr;
    const auto firstMirror = mirrorOf(first, firstView);
    const auto secondMirror = mirrorOf(second, secondView);
    const Json media{{"t", "media"}, {"i", 1}, {"p", false}};
    WebMirror::of(&first).add(media);
    EXPECT_EQ(firstView->scripts, QStringList{mediaScript(media)});
    EXPECT_TRUE(secondView->scripts.isEmpty());
}

} // namespace
} // namespace sorel
