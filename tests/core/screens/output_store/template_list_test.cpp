/*
 * Exercises the projection template list from seeding a new profile through delayed saving to
 * modeles.json, recovery from a damaged file, lookup and removal. Each test builds a Fixture on
 * its own temporary folder and opens a controller over a freshly preloaded store. Delayed saves
 * run on a virtual clock: a test advances it until the save falls due, then reads the file through
 * onDisk, which first lets pending writes finish. The damaged-file tests place their file before
 * opening, because loading is what reacts to it.
 */
#include "core/controllers/screens/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/models/templates/template_presets.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::VirtualTimer;

namespace {

// Member order matters: folder is computed from profile, so it must be declared after it. Tests
// declare their controller after the fixture, so it is destroyed first and its last write is
// already queued when the destructor waits.
struct Fixture {
    QTemporaryDir profile;
    QString folder = profile.filePath(QStringLiteral("projection"));
    std::shared_ptr<VirtualTimer::Clock> clock = std::make_shared<VirtualTimer::Clock>();
    std::unique_ptr<OutputStore> store;

    // The controller's closing write must land before the folder goes.
    ~Fixture() { FileWriteChain::waitForAll(); }

    // Each call builds a new store on the same folder, so a second call reads what the first left
    // on disk. The controller's timer shares the fixture's clock, which moves by hand.
    std::unique_ptr<ScreensController> open()
    {
        store = std::make_unique<OutputStore>(folder);
        store->preload();
        return std::make_unique<ScreensController>(store.get(), QStringLiteral("auto"), StandardTemplateSettings{},
                                                   std::make_unique<VirtualTimer>(clock));
    }
    QString path() const { return folder + QStringLiteral("/modeles.json"); }
    Json onDisk() const
    {
        // Without this wait the read could find the file as it was before a queued write.
        FileWriteChain::waitForAll();
        return json::parse(test::readFile(path()));
    }
};

// The id doubles as the name, and nullopt gives a template that belongs to no category.
SlideTemplate templateOf(const QString& id, std::optional<QString> category)
{
    SlideTemplate t;
    t.id = id;
    t.name = id;
    t.category = std::move(category);
    return t;
}

std::vector<QString> idsOf(const Json& list)
{
    std::vector<QString> ids;
    for (const auto& item : list)
        ids.push_back(QString::fromStdString(item.at("id").get<std::string>()));
    return ids;
}

std::vector<QString> idsOf(const std::vector<SlideTemplate>& list)
{
    std::vector<QString> ids;
    for (const auto& t : list)
        ids.push_back(t.id);
    return ids;
}

// A template without a category does not match, since an empty optional is unequal to any string.
bool hasCategory(const std::vector<SlideTemplate>& list, const QString& category)
{
    return std::any_of(list.begin(), list.end(), [&](const SlideTemplate& t) { return t.category == category; });
}

} // namespace

TEST(TemplateList, FreshProfileWritesPresetsAndStandardTemplatesAtOnce)
{
    Fixture f;
    const auto controller = f.open();
    const auto& templates = controller->state().templates;
    for (const char* category : {"audio", "agenda", "cantiques", "bible", "citations"})
        EXPECT_TRUE(hasCategory(templates, QString::fromLatin1(category))) << category;
    std::size_t presetsWithElements = 0;
    for (const auto& preset : templatePresets())
        presetsWithElements += preset.elements.empty() ? 0 : 1;
    // Presets without elements are not counted. The list may exceed the count by five at most, as
    // many as the categories checked above: with 3 such presets, 3 to 8 templates pass.
    EXPECT_GE(templates.size(), presetsWithElements);
    EXPECT_LT(templates.size(), presetsWithElements + 6);

    // Written without any template change or delay, in list order.
    EXPECT_EQ(idsOf(f.onDisk()), idsOf(templates));

    // Reopening reads the file back and adds nothing.
    const auto reopened = f.open();
    EXPECT_EQ(idsOf(reopened->state().templates), idsOf(templates));
}

TEST(TemplateList, TemplateChangesAreSavedOnce300MsAfterTheLast)
{
    Fixture f;
    auto controller = f.open();
    const std::vector<QString> seeded = idsOf(f.onDisk());

    controller->saveTemplate(templateOf(QStringLiteral("a"), std::nullopt));
    f.clock->advance(100);
    controller->saveTemplate(templateOf(QStringLiteral("b"), std::nullopt));
    // The second save came at 100 ms, so the write is due at 400 and this stops at 399. Had the
    // first save's delay not been restarted, the file would have changed at 300.
    f.clock->advance(299);
    EXPECT_EQ(idsOf(f.onDisk()), seeded);
    f.clock->advance(1);
    const Json written = f.onDisk();
    EXPECT_EQ(idsOf(written), idsOf(controller->state().templates));
    // A template with a new id goes to the end of the list.
    EXPECT_EQ(written.back().at("id"), "b");
    EXPECT_LT(f.clock->due, 0); // one write, nothing left pending

    // A change still waiting when the controller closes is written at once.
    SlideTemplate renamed = templateOf(QStringLiteral("a"), std::nullopt);
    // The clock is not advanced after this save, so the new name can reach the disk only through
    // the controller's closing.
    renamed.name = QStringLiteral("Renommé");
    controller->saveTemplate(renamed);
    controller.reset();
    bool found = false;
    for (const auto& item : f.onDisk())
        found = found || (item.at("id") == "a" && item.at("name") == "Renommé");
    EXPECT_TRUE(found);
}

TEST(TemplateList, UnreadableFileIsKeptAndNotOverwritten)
{
    // Two ways to be unreadable: JSON cut off in the middle, and valid JSON whose root is an
    // object instead of a list.
    for (const QByteArray& content : {QByteArray("[{\"id\": "), QByteArray(R"({"modeles": []})")}) {
        SCOPED_TRACE(content.toStdString());
        Fixture f;
        test::writeFile(f.path(), content);
        auto controller = f.open();
        EXPECT_TRUE(hasCategory(controller->state().templates, QStringLiteral("cantiques")));
        // Waiting first gives a wrongly queued write time to land, so the comparison below would
        // catch it.
        FileWriteChain::waitForAll();
        EXPECT_EQ(test::readFile(f.path()), content);
        EXPECT_EQ(test::readFile(f.path() + QStringLiteral(".illisible")), content);

        // The next template change does write, the copy stays.
        controller->saveTemplate(templateOf(QStringLiteral("x"), std::nullopt));
        f.clock->advance(300);
        EXPECT_EQ(idsOf(f.onDisk()), idsOf(controller->state().templates));
        EXPECT_EQ(test::readFile(f.path() + QStringLiteral(".illisible")), content);
    }
}

TEST(TemplateList, BadItemIsSkippedAndTheFileKeptAside)
{
    Fixture f;
    Json list = Json::array();
    // One template for each seeded category, so loading has no gap to fill and the resulting list
    // can be compared exactly.
    for (const char* category : {"audio", "agenda", "cantiques", "bible", "citations"})
        list.push_back(templateOf(QString::fromLatin1(category), QString::fromLatin1(category)).toJson());
    // The bad item, whose name is a number, sits between agenda and cantiques: the items after it
    // must still load, in their order.
    list.insert(list.begin() + 2, Json{{"id", "casse"}, {"name", 5}});
    const QByteArray original = json::dumpIndented(list);
    test::writeFile(f.path(), original);

    const auto controller = f.open();
    EXPECT_EQ(idsOf(controller->state().templates),
              (std::vector<QString>{"audio", "agenda", "cantiques", "bible", "citations"}));
    EXPECT_EQ(test::readFile(f.path() + QStringLiteral(".illisible")), original);
}

TEST(TemplateList, LookupsFallBackAndRemovalKeepsOnePerCategory)
{
    Fixture f;
    auto controller = f.open();
    controller->replaceTemplates({templateOf(QStringLiteral("chant"), QStringLiteral("cantiques")),
                                  templateOf(QStringLiteral("ag1"), QStringLiteral("agenda")),
                                  templateOf(QStringLiteral("ag2"), QStringLiteral("agenda")),
                                  templateOf(QStringLiteral("libre"), std::nullopt)});
    const QString output = controller->state().setup.screens.at(0).id;
    Look look = controller->state().setup.look();
    LookScreen entry = look.of(output);
    LayerChoice agenda = entry.layer(ProjectionLayer::agenda);
    // The layer's own choice is ag2. On top of it, the kind culte points to an existing template
    // and fete to an id that is not in the list.
    agenda.templateId = QStringLiteral("ag2");
    agenda = agenda.withKind(QStringLiteral("culte"), QStringLiteral("libre"));
    agenda = agenda.withKind(QStringLiteral("fete"), QStringLiteral("disparu"));
    entry.layers[ProjectionLayer::agenda] = agenda;
    controller->updateLook(look.withScreen(output, entry));

    // Gives an empty string when no template is found, so a failed lookup shows up as a plain
    // mismatch.
    const auto idFor = [&](const std::optional<QString>& kind) {
        const auto t = controller->state().templateFor(output, ProjectionLayer::agenda, kind);
        return t ? t->id : QString();
    };
    EXPECT_EQ(idFor(QStringLiteral("culte")), QStringLiteral("libre"));
    EXPECT_EQ(idFor(QStringLiteral("fete")), QStringLiteral("ag2")); // deleted kind template → layer choice
    EXPECT_EQ(controller->state().primaryTemplate(QStringLiteral("culte"))->id, QStringLiteral("libre"));
    const auto all = controller->state().templatesFor(output, QStringLiteral("culte"));
    ASSERT_EQ(all.size(), 2u); // only agenda and cantiques have templates
    EXPECT_EQ(all.at(ProjectionLayer::cantiques).id, QStringLiteral("chant"));
    // The layer's own category comes first, then the rest, both in list order; chant and libre are
    // still offered.
    EXPECT_EQ(idsOf(controller->state().templatesOf(ProjectionLayer::agenda)),
              (std::vector<QString>{"ag1", "ag2", "chant", "libre"}));

    entry.layers[ProjectionLayer::bible].on = false;
    controller->updateLook(controller->state().setup.look().withScreen(output, entry));
    EXPECT_FALSE(controller->state().primaryLayers().contains(ProjectionLayer::bible));
    EXPECT_EQ(controller->state().primaryLayers().size(), 7u);

    // ag2 can go because ag1 still covers agenda.
    EXPECT_TRUE(controller->removeTemplate(QStringLiteral("ag2")));
    EXPECT_EQ(idFor(std::nullopt), QStringLiteral("ag1")); // deleted choice template → category default
    // ag1 and chant are now each the last of their category, so both removals are refused.
    EXPECT_FALSE(controller->removeTemplate(QStringLiteral("ag1")));
    EXPECT_FALSE(controller->removeTemplate(QStringLiteral("chant")));
    // libre has no category to leave empty, and an id that is not in the list counts as removed.
    EXPECT_TRUE(controller->removeTemplate(QStringLiteral("libre")));
    EXPECT_TRUE(controller->removeTemplate(QStringLiteral("absent")));
    EXPECT_EQ(idsOf(controller->state().templates), (std::vector<QString>{"chant", "ag1"}));
    // Replacing with an empty list does not empty it either: two templates remain.
    controller->replaceTemplates({});
    EXPECT_EQ(controller->state().templates.size(), 2u);
}
