// The outputs step of the first-run set-up: the display choice of each role and what choosing one writes.
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/setup/setup_outputs.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Builds an output that differs from a default one in name and size, so a kept output can be told
// from a newly added one. The display id is stored for any kind, which lets a test show that the
// kind, not the id, decides.
OutputScreen output(const char* id, ScreenRole role, OutputKind kind, const char* display)
{
    OutputScreen screen;
    screen.id = QString::fromUtf8(id);
    screen.name = u"Sortie "_s + screen.id;
    screen.role = role;
    screen.kind = kind;
    screen.displayId = QString::fromUtf8(display);
    screen.ndiName = u"Culte"_s;
    screen.width = 1280;
    screen.height = 720;
    return screen;
}

} // namespace

TEST(SetupOutputs, theChoiceOfARoleIsItsFirstDisplayOutputWhileTheRoleIsOn)
{
    struct Case {
        const char* what;
        ScreenSetup setup;
        QString audience;
        QString stage;
    };
    ScreenSetup both;
    // Two audience displays: the first in the list wins, so the choice is "HDMI-2" and not "DP-3".
    both.screens = {output("a", ScreenRole::audience, OutputKind::display, "HDMI-2"),
                    output("s", ScreenRole::stage, OutputKind::display, "DP-1"),
                    output("a2", ScreenRole::audience, OutputKind::display, "DP-3")};
    both.stageEnabled = true;
    // The outputs are left alone and only the role's switch changes, so an empty stage choice can
    // only come from that switch.
    ScreenSetup stageOff = both;
    stageOff.stageEnabled = false;
    ScreenSetup ndi;
    // Carries a display id although it is a stream; the id must not be reported as the choice.
    ndi.screens = {output("a", ScreenRole::audience, OutputKind::ndi, "HDMI-2")};
    ScreenSetup none;
    none.screens = {output("a", ScreenRole::audience, OutputKind::none, "HDMI-2")};
    const Case cases[] = {
        {"both on", both, u"HDMI-2"_s, u"DP-1"_s},
        {"stage switched off", stageOff, u"HDMI-2"_s, u""_s},
        {"NDI output", ndi, u""_s, u""_s},
        {"kind none", none, u""_s, u""_s},
        {"no outputs", ScreenSetup{}, u""_s, u""_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayChoiceOf(c.setup, ScreenRole::audience), c.audience) << c.what;
        EXPECT_EQ(displayChoiceOf(c.setup, ScreenRole::stage), c.stage) << c.what;
    }
}

TEST(SetupOutputs, choosingADisplayKeepsTheOutputOrAddsTheRolesDefault)
{
    // "Aucun" for a stage the setup lacks adds "scene-1" switched off.
    ScreenSetup noStage;
    noStage.screens = {output("a", ScreenRole::audience, OutputKind::display, "HDMI-2")};
    // On beforehand, so that finding it off afterwards shows the call did it.
    noStage.stageEnabled = true;
    // An empty display id stands for "no display".
    const ScreenSetup stageNone = withDisplayChoice(noStage, ScreenRole::stage, QString());
    ASSERT_EQ(stageNone.screens.size(), 2u);
    EXPECT_EQ(stageNone.screens[1].id, u"scene-1"_s);
    EXPECT_EQ(stageNone.screens[1].name, u"Scène 1"_s);
    EXPECT_EQ(stageNone.screens[1].kind, OutputKind::none);
    // The added output gets the default width and does not copy the 1280 of the audience output.
    EXPECT_EQ(stageNone.screens[1].width, 1920);
    EXPECT_FALSE(stageNone.stageEnabled);
    EXPECT_EQ(displayChoiceOf(stageNone, ScreenRole::stage), QString());

    // An NDI audience output becomes a display output, same id, name and format.
    ScreenSetup ndi;
    ndi.screens = {output("a", ScreenRole::audience, OutputKind::ndi, "")};
    // Off beforehand: choosing a display for a role also switches the role on.
    ndi.audienceEnabled = false;
    const ScreenSetup onDisplay = withDisplayChoice(ndi, ScreenRole::audience, u"DP-1"_s);
    ASSERT_EQ(onDisplay.screens.size(), 1u);
    EXPECT_EQ(onDisplay.screens[0].id, u"a"_s);
    EXPECT_EQ(onDisplay.screens[0].name, u"Sortie a"_s);
    EXPECT_EQ(onDisplay.screens[0].width, 1280);
    EXPECT_EQ(onDisplay.screens[0].kind, OutputKind::display);
    EXPECT_TRUE(onDisplay.audienceEnabled);
    EXPECT_EQ(displayChoiceOf(onDisplay, ScreenRole::audience), u"DP-1"_s);

    // Switching it off again keeps its display.
    const ScreenSetup off = withDisplayChoice(onDisplay, ScreenRole::audience, QString());
    // Both the kind and the role's switch are turned off, but the id stays stored, so the output
    // still knows its last display.
    EXPECT_EQ(off.screens[0].kind, OutputKind::none);
    EXPECT_EQ(off.screens[0].displayId, u"DP-1"_s);
    EXPECT_FALSE(off.audienceEnabled);
}

TEST(SetupOutputs, automaticOnAFreshProfileIsSavedInTheOutputsFile)
{
    QTemporaryDir profile;
    const QString folder = profile.filePath(u"projection"_s);
    {
        // Store and controller live in an inner scope, so both are gone before the file is read.
        OutputStore store(folder);
        store.preload();
        ScreensController controller(&store, u"none"_s);
        ScreenSetup fresh;
        fresh.audienceEnabled = false;
        // With no outputs left, choosing a display has to add the audience default, "ecran-1",
        // instead of changing an existing output.
        fresh.screens.clear();
        controller.setSetup(fresh);
        // Built from the state left by the call above, so the two calls cannot change places.
        controller.setSetup(withDisplayChoice(controller.state().setup, ScreenRole::audience,
                                              QLatin1String(automaticDisplay)));
        // Hands the pending setup to the store without waiting for the event loop, which this test
        // never turns; waitForAll() below then waits for the file.
        controller.flush();
    }
    FileWriteChain::waitForAll();
    // Read as plain JSON and not through ScreenSetup, so the key names and stored texts are
    // checked themselves and no default filled in by the reader can hide an absent field.
    const Json saved = json::parse(test::readFile(folder + u"/ecrans.json"_s));
    ASSERT_EQ(saved.at("screens").size(), 1u);
    const Json& first = saved.at("screens").at(0);
    EXPECT_EQ(first.value("id", ""), "ecran-1");
    EXPECT_EQ(first.value("name", ""), "Écran 1");
    EXPECT_EQ(first.value("kind", ""), "display");
    EXPECT_EQ(first.value("displayId", ""), "auto");
    // The fallback is false, so an absent key fails here just as a wrong value would.
    EXPECT_EQ(saved.value("audienceEnabled", false), true);
}
