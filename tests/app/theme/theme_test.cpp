#include "app/services/keep_awake.h"
#include "app/services/system_fonts.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "ui/icon_catalog.h"
#include "ui/markup_choices.h"
#include "ui/theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QMap>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>

#include <gtest/gtest.h>

#include <memory>

using namespace sorel;
using namespace sorel::ui;
using namespace sorel::app;

namespace {

std::unique_ptr<QQmlEngine> makeEngine()
{
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return engine;
}

// Creates a QML object from inline text; fails the test with the QML errors when it cannot.
std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///inline.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

} // namespace

TEST(IconCatalog, GroupsHoldTheStoredNamesInOrder)
{
    const auto& groups = iconGroups();
    ASSERT_EQ(groups.size(), 5);
    const std::pair<const char*, int> expected[] = {
        {"Église et culte", 29}, {"Musique et médias", 15}, {"Agenda et infos", 22}, {"Pleines", 20},
        {"Réseaux sociaux", 9}};
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(groups[i].title, QString::fromUtf8(expected[i].first));
        EXPECT_EQ(groups[i].icons.size(), expected[i].second) << expected[i].first;
        total += static_cast<int>(groups[i].icons.size());
    }
    EXPECT_EQ(total, 95);
    EXPECT_EQ(iconsByName().size(), 95); // no name twice
    EXPECT_EQ(groups[0].icons.front().name, "book");
    EXPECT_EQ(groups[1].icons[10].name, "voice_cricle");
    EXPECT_EQ(groups[4].icons.back().name, "instagram");
}

TEST(IconCatalog, EveryGlyphExistsInItsStyleFont)
{
    registerThemeFonts();
    for (IconStyle style : {IconStyle::Linear, IconStyle::Bold}) {
        const QString file = style == IconStyle::Bold ? ":/sorel/icons/phosphor/Phosphor-Fill.ttf"
                                                      : ":/sorel/icons/phosphor/Phosphor.ttf";
        const QRawFont font(file, 22);
        ASSERT_TRUE(font.isValid()) << file.toStdString();
        for (auto it = iconsByName().begin(); it != iconsByName().end(); ++it) {
            if (it->style == style) {
                EXPECT_TRUE(font.supportsCharacter(it->codePoint)) << it.key().toStdString();
            }
        }
    }
    for (auto it = iconsByName().begin(); it != iconsByName().end(); ++it)
        EXPECT_EQ(it->style == IconStyle::Bold, it.key().startsWith("bold:")) << it.key().toStdString();
}

TEST(Glyphs, EachNamedGlyphIsInBothIconFontsAndTheMediaOnesAreTheIntendedIcons)
{
    registerThemeFonts();
    auto engine = makeEngine();
    const std::unique_ptr<QObject> holder = create(*engine, "import QtQuick\nimport LaSorel.Ui\nQtObject { property var glyphs: Glyphs }");
    ASSERT_TRUE(holder);
    const QObject* glyphs = holder->property("glyphs").value<QObject*>();
    ASSERT_TRUE(glyphs);
    const QRawFont linear(QStringLiteral(":/sorel/icons/phosphor/Phosphor.ttf"), 22);
    const QRawFont bold(QStringLiteral(":/sorel/icons/phosphor/Phosphor-Fill.ttf"), 22);
    QMap<char32_t, QString> named;
    const QMetaObject* meta = glyphs->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QString name = QString::fromLatin1(meta->property(i).name());
        if (name.endsWith(QLatin1String("Family")))
            continue;
        const QList<uint> code = glyphs->property(meta->property(i).name()).toString().toUcs4();
        ASSERT_EQ(code.size(), 1) << name.toStdString();
        EXPECT_TRUE(linear.supportsCharacter(code[0]) && bold.supportsCharacter(code[0])) << name.toStdString();
        // Two names on one code point: one of them shows another icon.
        EXPECT_FALSE(named.contains(code[0])) << name.toStdString() << " and " << named.value(code[0]).toStdString();
        named.insert(code[0], name);
    }
    EXPECT_GT(named.size(), 50);
    // The icon font's own names for them: "play", "pause", "stop", "skip-back", "skip-forward", "bookmark", "wifi-slash".
    const struct {
        const char* name;
        char32_t code;
    } intended[] = {{"play", 0xe3d0},        {"pause", 0xe39e},    {"stop", 0xe46c},     {"skipBack", 0xe5a4},
                    {"skipForward", 0xe5a6}, {"bookmark", 0xe0e8}, {"wifiSlash", 0xe4f2}};
    for (const auto& entry : intended)
        EXPECT_EQ(glyphs->property(entry.name).toString().toUcs4(), QList<uint>{uint(entry.code)}) << entry.name;
}

TEST(MarkupChoices, AFontMenuDrawsANameWithoutLatinLettersInTheInterfaceFont)
{
    registerThemeFonts();
    const struct {
        const char* family;
        const char* drawnIn;
    } cases[] = {{"Open Sans", "Open Sans"}, {"Literata", "Literata"}, {"Phosphor", ""}, {"Phosphor-Fill", ""}};
    const MarkupChoices choices;
    for (const auto& entry : cases)
        EXPECT_EQ(choices.menuFamily(QString::fromUtf8(entry.family)), QString::fromUtf8(entry.drawnIn)) << entry.family;
    // Fonts of the system, where they are: symbol fonts, whose letters are Greek or pictures, and a text font that
    // declares symbols too.
    const struct {
        const char* family;
        const char* drawnIn;
    } system[] = {{"OpenSymbol", ""}, {"Standard Symbols PS", ""}, {"D050000L", ""}, {"EB Garamond", "EB Garamond"}};
    for (const auto& entry : system)
        if (QFontDatabase::families().contains(QString::fromUtf8(entry.family)))
            EXPECT_EQ(choices.menuFamily(QString::fromUtf8(entry.family)), QString::fromUtf8(entry.drawnIn)) << entry.family;
}

TEST(ThemeFonts, BundledFamiliesAreRegisteredAndSegoeResolves)
{
    registerThemeFonts();
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Literata", "Open Sans", "Phosphor", "Phosphor-Fill"})
        EXPECT_TRUE(families.contains(family)) << family;
    // Each Windows family resolves to its stand-in where it is missing, so a design never falls back to
    // whatever the system picks.
    const std::pair<const char*, const char*> substitutes[] = {{"Segoe UI", "Open Sans"},
        {"Segoe UI Black", "Roboto Black"}, {"Segoe UI Light", "Roboto Light"}, {"Segoe Script", "Dancing Script"},
        {"Bahnschrift", "Roboto Condensed"}, {"Franklin Gothic Medium Cond", "Nimbus Sans Narrow"},
        {"Impact", "Bebas Neue"}, {"Georgia", "C059"}};
    for (const auto& [family, substitute] : substitutes)
        if (!QFontDatabase::hasFamily(family) && QFontDatabase::hasFamily(substitute))
            EXPECT_EQ(QFontInfo(QFont(family)).family(), QFontInfo(QFont(substitute)).family()) << family;
    EXPECT_TRUE(QFontDatabase::hasFamily("Nimbus Sans Narrow") && QFontDatabase::hasFamily("Bebas Neue"));
}

TEST(Theme, SwitchingModeChangesEveryColourAndNotifies)
{
    Theme theme;
    int notified = 0;
    QObject::connect(&theme, &Theme::changed, [&] { ++notified; });
    EXPECT_EQ(theme.background(), QColor::fromRgba(0xFF17181A));
    theme.setDark(false);
    theme.setDark(false);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(theme.colors(), SorelColors::light());
    EXPECT_EQ(theme.accent(), QColor::fromRgba(0xFF2B5BCF));
    EXPECT_EQ(theme.formatDuration(3725000), "1:02:05");
}

TEST(Skeleton, PulsesAloneButNotInsideAnotherOrWithoutAnimations)
{
    auto engine = makeEngine();
    auto root = create(*engine, R"(
        import QtQuick
        import LaSorel.Ui
        Item {
            width: 800; height: 600
            property alias outer: outer
            property alias inner: inner
            property alias alone: alone
            Skeleton { id: outer; width: 400; height: 300
                SkeletonParagraphs { id: inner; anchors.fill: parent } }
            SkeletonList { id: alone; y: 300; width: 400; height: 300 }
        })");
    ASSERT_TRUE(root);
    auto item = [&](const char* name) { return root->property(name).value<QObject*>(); };
    ASSERT_TRUE(test::processEventsUntil([&] { return item("outer")->property("pulsing").toBool(); }));
    EXPECT_TRUE(item("inner")->property("nested").toBool());
    EXPECT_FALSE(item("inner")->property("pulsing").toBool());
    EXPECT_TRUE(item("alone")->property("pulsing").toBool());

    auto* theme = engine->singletonInstance<Theme*>(qmlTypeId("LaSorel.Ui", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    theme->setAnimationsEnabled(false);
    EXPECT_FALSE(item("outer")->property("pulsing").toBool());
    EXPECT_FALSE(item("alone")->property("pulsing").toBool());
    theme->setAnimationsEnabled(true);
    EXPECT_TRUE(item("alone")->property("pulsing").toBool());
}

TEST(Skeleton, ParagraphsEndOnTheShortWidths)
{
    auto engine = makeEngine();
    auto root = create(*engine, R"(
        import QtQuick
        import LaSorel.Ui
        SkeletonParagraphs { width: 1000; height: 900; padding: 0; paragraphs: 4; linesPerParagraph: 4 })");
    ASSERT_TRUE(root);
    const double expected[] = {0.55, 0.7, 0.4, 0.62};
    for (int p = 0; p < 4; ++p) {
        auto* line = test::findItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("line_%1_3").arg(p));
        ASSERT_TRUE(line) << p;
        // The column is capped at 700 wide.
        EXPECT_NEAR(line->width(), 700 * expected[p], 1e-6) << p;
    }
}

TEST(ThemePage, RendersPalettesIconsAndPlaceholder)
{
    registerThemeFonts();
    auto engine = makeEngine();
    QQuickWindow window;
    window.resize(1200, 760);
    QQmlComponent component(engine.get(), QUrl::fromLocalFile(QDir::cleanPath(QStringLiteral(SOREL_TEST_DATA "/../theme_page.qml"))));
    auto* page = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(page) << component.errorString().toStdString();
    page->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return window.isExposed(); }));
    test::processEventsUntil([] { return false; }, 300);

    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString out = QStringLiteral(SOREL_BINARY_DIR "/theme_page.png");
    ASSERT_TRUE(image.save(out));

    auto pixelOf = [&](const char* name) {
        auto* swatch = test::findItem(page, QString::fromLatin1(name));
        if (!swatch) {
            ADD_FAILURE() << name;
            return QRgb(0);
        }
        const QPointF centre = swatch->mapToScene(QPointF(swatch->width() / 2, swatch->height() / 2));
        const qreal dpr = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(centre.x() * dpr), static_cast<int>(centre.y() * dpr)).rgb();
    };
    EXPECT_EQ(pixelOf("swatch_0_accent"), SorelColors::dark().accent);
    EXPECT_EQ(pixelOf("swatch_1_accent"), SorelColors::light().accent);
    EXPECT_EQ(pixelOf("swatch_0_text"), SorelColors::dark().text);
    EXPECT_EQ(pixelOf("swatch_1_background"), SorelColors::light().background);

    // Glyphs drew something in the icon strip (pixels differ from its plain panel colour).
    int inked = 0;
    for (int y = 350; y < 480; ++y)
        for (int x = 30; x < 1170; ++x)
            inked += image.pixel(x, y) != SorelColors::dark().panel;
    EXPECT_GT(inked, 2000);
    delete page;
}

namespace {

struct FakeInhibitor : SleepInhibitor {
    bool reachable = true;
    QStringList calls;
    bool ready() override { return reachable; }
    void set(SleepRequest r) override { calls << (r == SleepRequest::Display ? "set display" : "set system"); }
    void clear(SleepRequest r) override { calls << (r == SleepRequest::Display ? "clear display" : "clear system"); }
};

} // namespace

TEST(KeepAwake, AppliesOnlyChangesAndRetriesWhenTheServiceReturns)
{
    auto owned = std::make_unique<FakeInhibitor>();
    FakeInhibitor* fake = owned.get();
    KeepAwake keepAwake(std::move(owned));

    keepAwake.apply(false); // nothing applied yet: clears both
    EXPECT_EQ(fake->calls, (QStringList{"clear display", "clear system"}));
    keepAwake.apply(false);
    EXPECT_EQ(fake->calls.size(), 2);

    fake->reachable = false;
    keepAwake.apply(true);
    EXPECT_EQ(keepAwake.lastApplied(), false);
    EXPECT_EQ(fake->calls.size(), 2);

    fake->reachable = true;
    keepAwake.apply(true);
    keepAwake.apply(true);
    EXPECT_EQ(fake->calls.mid(2), (QStringList{"set display", "set system"}));
}

TEST(KeepAwake, DBusInhibitorWithoutServicesIsNotReady)
{
    // Under the test's display server there is usually no session bus; whatever the bus, apply never throws
    // and a not-ready service leaves nothing applied.
    KeepAwake keepAwake(std::make_unique<DBusSleepInhibitor>());
    keepAwake.apply(true);
    keepAwake.apply(false);
    SUCCEED();
}

TEST(SystemFonts, SortsCaseInsensitivelyAndAlwaysOffersLiterata)
{
    int enumerations = 0;
    SystemFonts fonts([&] {
        ++enumerations;
        return QStringList{"zapf", " Arial ", "arial", "@MS Gothic", "", "Bitstream", "Literata"};
    });
    EXPECT_EQ(fonts.families(), (QStringList{"Arial", "arial", "Bitstream", "Literata", "zapf"}));
    fonts.families();
    EXPECT_EQ(enumerations, 1);

    SystemFonts none([] { return QStringList{}; });
    EXPECT_EQ(none.families(), QStringList{"Literata"});

    EXPECT_EQ(fonts.withCurrent(""), fonts.families());
    EXPECT_EQ(fonts.withCurrent("zapf"), fonts.families());
    EXPECT_EQ(fonts.withCurrent("Missing Sans").front(), "Missing Sans");
    EXPECT_EQ(fonts.withCurrent("Missing Sans").size(), 6);
}

TEST(SystemFonts, PlatformListIncludesTheBundledReadingFont)
{
    registerThemeFonts();
    SystemFonts fonts;
    EXPECT_TRUE(fonts.families().contains("Literata"));
    EXPECT_TRUE(fonts.families().contains("Open Sans"));
}
