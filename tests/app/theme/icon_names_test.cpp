// The icon tables against their users: every name a view writes or a controller gives is held by the catalogue or
// the interface's table (an unknown one draws an empty box), and every interface icon is a glyph of both styles of
// the bundled font.
#include "core/app/settings_pages.h"
#include "core/app/shell_navigation.h"
#include "core/models/library/category_tree.h"
#include "core/models/settings/app_settings.h"
#include "tests/support/quick_support.h"
#include "ui/guided_tour.h"
#include "ui/icon_catalog.h"

#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::ui;

namespace {

// The index just past the brace that closes the one at `open`.
qsizetype closingBrace(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == u'{')
            ++depth;
        else if (text[i] == u'}' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// The string literals of the bindings of QML text that name icons: `icon`, `iconName` and `selectedIcon` anywhere
// (delegates' model entries and rows), and `name` inside a `SorelIcon`.
QStringList iconNamesWritten(const QString& text)
{
    static const QRegularExpression anywhere(
        QStringLiteral("\\b(?:icon|iconName|selectedIcon)\\s*:\\s*([^;\\n,}]*(?:\\?[^;\\n}]*)?)"));
    static const QRegularExpression iconBlock(QStringLiteral("\\bSorelIcon\\s*\\{"));
    static const QRegularExpression nameBinding(QStringLiteral("\\bname\\s*:\\s*([^;\\n}]*)"));
    static const QRegularExpression literal(QStringLiteral("\"([^\"]*)\""));
    QStringList values;
    // A literal compared with (`kind === "ndi" ? …`) is no icon.
    static const QRegularExpression compared(QStringLiteral("[!=]==?\\s*\"[^\"]*\"|\"[^\"]*\"\\s*[!=]=="));
    auto literalsOf = [&](QString expression) {
        expression.remove(compared);
        for (const QRegularExpressionMatch& m : literal.globalMatch(expression))
            values << m.captured(1);
    };
    for (const QRegularExpressionMatch& m : anywhere.globalMatch(text))
        literalsOf(m.captured(1));
    for (const QRegularExpressionMatch& block : iconBlock.globalMatch(text)) {
        const qsizetype open = block.capturedEnd() - 1;
        const QString body = text.mid(open, closingBrace(text, open) - open);
        for (const QRegularExpressionMatch& m : nameBinding.globalMatch(body))
            literalsOf(m.captured(1));
    }
    values.removeAll(QString());
    return values;
}

ContentCategory root(const QString& code, CategoryKind kind, const QString& icon)
{
    ContentCategory c;
    c.code = code;
    c.name = code;
    c.kind = kind;
    c.iconName = icon;
    return c;
}

} // namespace

TEST(IconTables, EveryInterfaceIconIsAGlyphOfBothStylesAndNoneIsACatalogueName)
{
    auto fontOf = [](const char* path) {
        QFile file(QString::fromLatin1(path));
        return file.open(QIODevice::ReadOnly) ? QRawFont(file.readAll(), 20) : QRawFont();
    };
    const QRawFont linear = fontOf(":/sorel/icons/phosphor/Phosphor.ttf");
    const QRawFont filled = fontOf(":/sorel/icons/phosphor/Phosphor-Fill.ttf");
    ASSERT_TRUE(linear.isValid() && filled.isValid());
    ASSERT_GT(interfaceIcons().size(), 40);
    QSet<QString> names;
    for (const InterfaceIcon& icon : interfaceIcons()) {
        const std::string name = icon.name.toStdString();
        EXPECT_TRUE(linear.supportsCharacter(icon.codePoint)) << name;
        EXPECT_TRUE(filled.supportsCharacter(icon.codePoint)) << name;
        EXPECT_FALSE(iconsByName().contains(icon.name)) << name << " is also a catalogue name";
        EXPECT_FALSE(names.contains(icon.name)) << name << " twice";
        names.insert(icon.name);
        EXPECT_EQ(iconNamed(icon.name), (IconGlyph{icon.codePoint, IconStyle::Linear})) << name;
        EXPECT_EQ(iconNamed(QStringLiteral("bold:") + icon.name), (IconGlyph{icon.codePoint, IconStyle::Bold})) << name;
    }
}

TEST(IconTables, AnUnknownNameIsAnEmptyBoxAndADocumentsUnknownIconTheStar)
{
    const IconGlyph star = iconsByName().value(QStringLiteral("star_1"));
    const IconGlyph box = iconNamed(QStringLiteral("nope"));
    EXPECT_NE(box, star);
    EXPECT_FALSE(findIcon(QStringLiteral("nope")));
    for (const char* unknown : {"", "Settings", "bold:", "bold:nope", "bold:bold:settings", "bold:book"})
        EXPECT_EQ(iconNamed(QString::fromUtf8(unknown)), box) << unknown;
    EXPECT_EQ(documentIconNamed(QStringLiteral("nope")), star);
    EXPECT_EQ(documentIconNamed(QStringLiteral("settings")), star) << "documents name catalogue icons only";
    EXPECT_EQ(documentIconNamed(QStringLiteral("bold:heart")), iconNamed(QStringLiteral("bold:heart")));
}

TEST(IconTables, EveryNameAViewWritesIsInTheTables)
{
    // The scan finds the names it is meant to find.
    EXPECT_EQ(iconNamesWritten(QStringLiteral("SorelIcon { size: 3; name: a === \"u\" ? \"x\" : \"y\" }\nText { name: \"z\" }\n"
                                              "Row { icon: \"w\"; Item { iconName: \"v\" } }")),
              (QStringList{QStringLiteral("w"), QStringLiteral("v"), QStringLiteral("x"), QStringLiteral("y")}));

    int found = 0;
    QStringList unknown;
    for (const auto& [path, text] : test::programQmlSources()) {
        for (const QString& name : iconNamesWritten(text)) {
            ++found;
            if (!findIcon(name))
                unknown << path + QStringLiteral(": ") + name;
        }
    }
    EXPECT_GT(found, 40);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(u'\n').toStdString();
}

TEST(IconTables, EveryNameTheControllersGiveIsInTheTables)
{
    QStringList given;
    auto give = [&](const QString& what, const QString& name) {
        if (!name.isEmpty() && !findIcon(name))
            given << what + QStringLiteral(": ") + name;
    };

    // The rail in both modes, every page selected in turn, over roots of every kind and every category icon.
    std::vector<ContentCategory> roots{root(QStringLiteral("sermons"), CategoryKind::sermons, QStringLiteral("mic")),
                                       root(QStringLiteral("bibles"), CategoryKind::bibles, QStringLiteral("bible")),
                                       root(QStringLiteral("cantiques"), CategoryKind::cantiques,
                                            QStringLiteral("music"))};
    for (const char* key : {"folder", "book", "library", "bible", "music", "mail", "article", "person", "school", "mic",
                            "inconnu"}) {
        ContentCategory c = root(QStringLiteral("c-") + QString::fromLatin1(key), CategoryKind::ouvrages,
                                 QString::fromLatin1(key));
        c.parent = QStringLiteral("sermons");
        give(c.code, c.icon());
        give(c.code, c.selectedIcon());
        roots.push_back(c);
    }
    const CategoryTree tree(roots);
    for (AppMode mode : {AppMode::projection, AppMode::lecture}) {
        AppSettings settings;
        settings.mode = mode;
        for (const char* path : {"/", "/categorie/bibles", "/categorie/cantiques", "/partitions", "/agenda",
                                 "/recherche", "/mediatheque", "/modeles", "/parametres"}) {
            const NavRail rail = navRailFor(QString::fromLatin1(path), settings, &tree, true);
            std::vector<RailButton> buttons = rail.sections;
            buttons.push_back(rail.settings);
            for (const RailButton& button : buttons) {
                give(button.label, button.icon);
                give(button.label, button.selectedIcon);
            }
            for (const RailMenuEntry& entry : rail.menu)
                give(entry.label, entry.icon);
        }
    }
    for (const TourStep& step : tourSteps())
        give(step.title, step.icon);
    for (const SettingsPage& page : settingsPageTable())
        give(page.key, page.icon);
    EXPECT_TRUE(given.isEmpty()) << given.join(u'\n').toStdString();
}
