/*
 * Checks text selection across paragraphs, the reporting of selection changes, and the stepping of
 * a projection from keys or code. TextSelection needs its paragraphs set before a drag, and
 * setting them again drops the selection. SelectionReport holds changes back between a press and
 * its release, then passes on only the settled text. For stepping, projectionKeyStep turns a key
 * into a direction, ProjectionKeySteps filters out an event that arrives twice, and
 * ProjectionStepper runs the action of the toolbar registered last.
 */
#include "core/models/reader/projection_stepper.h"
#include "core/models/reader/selection_report.h"
#include "core/models/reader/text_selection.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// "𝄞" is one character in two UTF-16 units.
const QList<QString> kParagraphs{u"Au commencement était"_s, u"la Parole 𝄞 et"_s, u"𝄞la Parole était"_s};

TEST(TextSelection, DragAcrossParagraphsInEitherDirection)
{
    TextSelection selection;
    selection.setParagraphs(kParagraphs);
    // The character pair fills units 0 and 1 of the last paragraph, so an end at 1 moves out to 2.
    // The range lists its start first whichever way the drag went.
    const TextRange expected{{0, 3}, {2, 2}};
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        selection.begin(backwards ? TextPosition{2, 1} : TextPosition{0, 3});
        selection.extend(backwards ? TextPosition{0, 3} : TextPosition{2, 1}); // ends inside the pair: widened
        EXPECT_EQ(selection.range(), expected);
        EXPECT_EQ(selection.text(), u"commencement était\nla Parole 𝄞 et\n𝄞"_s);
        // A paragraph in the middle is covered whole: 10 units before the pair, 2 for it and 3
        // after make 15.
        EXPECT_EQ(selection.spanIn(1), (std::pair<qsizetype, qsizetype>{0, 15}));
        EXPECT_EQ(selection.spanIn(2), (std::pair<qsizetype, qsizetype>{0, 2}));
    }
}

TEST(TextSelection, EdgesAndEmptySelections)
{
    TextSelection selection;
    EXPECT_EQ(selection.text(), QString()) << "no paragraphs";
    selection.setParagraphs(kParagraphs);
    selection.begin({1, 11}); // inside the pair: its start
    // The pair sits at units 10 and 11 and the space at 12, so the selection runs from 10 up to
    // 13.
    selection.extend({1, 13});
    EXPECT_EQ(selection.text(), u"𝄞 "_s);
    selection.begin({1, 4});
    EXPECT_EQ(selection.range(), std::nullopt) << "a click selects nothing";
    // The start stays at {1, 4}. A paragraph index past the end goes to the end of the last
    // paragraph, unit 17, and not to the offset 0 given here.
    selection.extend({9, 0});
    EXPECT_EQ(selection.range(), (TextRange{{1, 4}, {2, 17}})) << "clamped to the last paragraph's end";
    selection.selectAll();
    EXPECT_EQ(selection.text(), kParagraphs.join(u'\n'));
    selection.clear();
    EXPECT_EQ(selection.spanIn(0), std::nullopt);
    // Selects again after the clear, so that there is a selection for setParagraphs to drop.
    selection.selectAll();
    selection.setParagraphs({u"autre"_s});
    EXPECT_EQ(selection.text(), QString()) << "new paragraphs drop the selection";
}

TEST(SelectionReport, ReportsOncePerChangeAndNeverDuringARightClick)
{
    enum Step { PressPrimary, PressSecondary, Release, Change };
    struct Case {
        const char* name;
        std::vector<std::pair<Step, QString>> steps;
        QStringList reported;
    };
    // Without a press each change is reported at once; during a primary press only the text
    // present at release counts. That text is compared with the last one reported, so a second "a"
    // is silent, while an empty text after "a" is reported as a clearing.
    const std::vector<Case> cases{
        {"drag reported at release",
         {{PressPrimary, {}}, {Change, u"a"_s}, {Change, u"ab"_s}, {Change, u"abc"_s}, {Release, {}}},
         {u"abc"_s}},
        {"keyboard selection at once", {{Change, u"a"_s}, {Change, u"ab"_s}}, {u"a"_s, u"ab"_s}},
        {"same text again is not reported",
         {{PressPrimary, {}}, {Change, u"a"_s}, {Release, {}}, {PressPrimary, {}}, {Change, u"a"_s}, {Release, {}}},
         {u"a"_s}},
        {"click elsewhere clears at release",
         {{Change, u"a"_s}, {PressPrimary, {}}, {Change, {}}, {Release, {}}},
         {u"a"_s, QString()}},
        {"right click never reports", {{PressSecondary, {}}, {Change, u"mot"_s}, {Release, {}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList reported;
        SelectionReport report([&](const QString& t) { reported.append(t); });
        for (const auto& [step, text] : c.steps) {
            switch (step) {
            case PressPrimary: report.pressed(true, false); break;
            case PressSecondary: report.pressed(false, true); break;
            case Release: report.released(); break;
            case Change: report.selectionChanged(text); break;
            }
        }
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(SelectionReport, NothingAfterDetach)
{
    int calls = 0;
    SelectionReport report([&](const QString&) { ++calls; });
    // Leaves a change pending, which the release would report if detach came after it.
    report.pressed(true, false);
    report.selectionChanged(u"a"_s);
    report.detach();
    report.released();
    EXPECT_EQ(calls, 0);
}

TEST(ProjectionStepper, StepsTheLatestToolbarWhileItIsOnScreen)
{
    ProjectionStepper stepper;
    EXPECT_FALSE(stepper.step(1)) << "no toolbar yet";
    QStringList ran;
    // Shared with the registered callback, so the test can take the toolbar off screen after
    // registering it.
    auto onScreen = std::make_shared<bool>(true);
    // This toolbar also claims to be on screen, so an "old" in the list would show that a replaced
    // toolbar still runs.
    stepper.registerToolbar([] { return true; }, [&] { ran << u"old"_s; }, [&] { ran << u"old"_s; });
    stepper.registerToolbar([onScreen] { return *onScreen; }, [&] { ran << u"prev"_s; }, [&] { ran << u"next"_s; });
    EXPECT_TRUE(stepper.step(1));
    EXPECT_TRUE(stepper.step(-1));
    // A step of 0 runs the previous action.
    EXPECT_TRUE(stepper.step(0));
    EXPECT_EQ(ran, (QStringList{u"next"_s, u"prev"_s, u"prev"_s}));
    *onScreen = false;
    // With the latest toolbar off screen nothing runs; there is no return to the earlier one.
    EXPECT_FALSE(stepper.step(1));
    stepper.registerToolbar([] { return true; }, nullptr, [] {});
    EXPECT_FALSE(stepper.step(-1)) << "absent action";
}

TEST(ProjectionStepper, KeyStepsOnlyWhileLiveAndOutsideTextFields)
{
    using K = ProjectionKey;
    struct Case {
        const char* name;
        K key;
        bool live;
        int step;
    };
    // A step of 0 means the key is left alone. The two optional flags of a key are a held modifier
    // and typing in a text field, and either one blocks the step.
    const std::vector<Case> cases{
        {"down", {K::Kind::Press, K::Arrow::Down}, true, 1},
        {"space", {K::Kind::Press, K::Arrow::Space}, true, 1},
        {"up", {K::Kind::Press, K::Arrow::Up}, true, -1},
        {"right", {K::Kind::Press, K::Arrow::Right}, true, 1},
        {"left", {K::Kind::Press, K::Arrow::Left}, true, -1},
        {"left with a modifier", {K::Kind::Press, K::Arrow::Left, true}, true, 0},
        {"auto-repeat counts", {K::Kind::AutoRepeat, K::Arrow::Down}, true, 1},
        {"release", {K::Kind::Release, K::Arrow::Down}, true, 0},
        {"not live", {K::Kind::Press, K::Arrow::Down}, false, 0},
        {"shift, ctrl or alt", {K::Kind::Press, K::Arrow::Down, true}, true, 0},
        {"typing in a search field", {K::Kind::Press, K::Arrow::Space, false, true}, true, 0},
        {"other key", {K::Kind::Press, K::Arrow::Other}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(projectionKeyStep(c.key, c.live, true), c.step);
    }
    EXPECT_EQ(projectionKeyStep({K::Kind::Press, K::Arrow::Down}, true, false), 0) << "shell off screen";
}

TEST(ProjectionStepper, OneKeyEventOnTwoPathsStepsOnce)
{
    ProjectionStepper stepper;
    int steps = 0;
    stepper.registerToolbar([] { return true; }, [] {}, [&] { ++steps; });
    ProjectionKeySteps keys(stepper);
    // The first argument identifies the event: the second call with 100 is accepted without
    // stepping, while 130 counts as a new event, giving two steps for three calls.
    EXPECT_TRUE(keys.handle(100, 1));
    EXPECT_TRUE(keys.handle(100, 1)) << "the other path";
    EXPECT_TRUE(keys.handle(130, 1)) << "auto-repeat";
    EXPECT_EQ(steps, 2);
}

} // namespace
