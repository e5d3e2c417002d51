// The started program under the pointer and the keys: a press acts at once also while a popup shows, the quit
// confirmation answers Enter, the hidden-module redirects and the menu bar follow the library's categories, the
// menu entries reach the pages' dialogs, the projection menu follows what its entries show and not the slides, and
// names holding markup are drawn as plain text.
#include "tests/app/shell/shell_fixture.h"

#include "app/app/app_actions.h"
#include "core/app/app_menu.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/session/projection_providers.h"
#include "core/session/profile_host.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "tests/support/projected_verse.h"
#include "tests/support/test_support.h"
#include "ui/instant_press.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace sorel;
using namespace sorel::app;
using sorel::test::Shell;

namespace {

// The first entry whose label is exactly `label`, or an empty map. A lookup can be chained on that
// empty map: its "children" read as an empty list, so a missing menu shows up as missing entries
// and not as a crash.
QVariantMap entryNamed(const QVariantList& entries, const QString& label)
{
    for (const QVariant& entry : entries)
        if (entry.toMap().value(QStringLiteral("label")).toString() == label)
            return entry.toMap();
    return {};
}

// Keeps the order of the entries, so a test can check a label by its place. An entry without a
// label gives an empty string.
QStringList labelsOf(const QVariantList& entries)
{
    QStringList labels;
    for (const QVariant& entry : entries)
        labels << entry.toMap().value(QStringLiteral("label")).toString();
    return labels;
}

// The overlay that holds the popups is a direct child of the content item. Its class is compared
// by name, as Qt has no public header for it.
bool popupOverlayShown(QQuickWindow* window)
{
    for (QQuickItem* child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay") && child->isVisible())
            return true;
    return false;
}

// Whether the popup (a dialog, a menu, a file dialog) named `name` shows in `window`.
bool popupShown(QQuickWindow* window, const QString& name)
{
    // The tree of QObject parents and the tree of items differ: an item can be shown in the window
    // without being its QObject descendant. So the search also starts from each top item. An
    // object found twice does no harm, as one match is enough.
    QList<QObject*> found = window->findChildren<QObject*>(name);
    for (QQuickItem* top : window->contentItem()->childItems())
        found << top->findChildren<QObject*>(name);
    // A popup is opened; a file dialog, which is none, is visible.
    return std::any_of(found.begin(), found.end(), [](QObject* popup) {
        // A property an object does not have reads as false, so one test serves both kinds. A
        // popup stays visible while it fades out, so the answer turns false only once the closing
        // has ended.
        return popup->property("opened").toBool() || popup->property("visible").toBool();
    });
}


} // namespace

TEST_F(Shell, APressActsBeforeItsReleaseWhileATooltipShowsAndInTheQuitConfirmation)
{
    router()->go(QStringLiteral("/agenda"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("rail:/partitions")); }));
    // Hovering the panel button shows its tooltip, and with it the popup overlay.
    // A move while the frame still lays itself out may land on something else: the pointer moves over the
    // button again every few hundred turns until the tooltip shows.
    QQuickItem* panel = item(QStringLiteral("panelButton"));
    // The first turn moves the pointer at once, then every 200th turn does. The x position
    // alternates between the centre and one pixel beside it, (turns / 200) % 2 giving 0, 1, 0, so
    // that each is a real move and not a repeat of the same point.
    int turns = 0;
    ASSERT_TRUE(test::processEventsUntil([&] {
        if (popupOverlayShown(window_))
            return true;
        if (turns++ % 200 == 0)
            QTest::mouseMove(window_, panel->mapToScene(QPointF(panel->width() / 2 + (turns / 200) % 2, panel->height() / 2)).toPoint());
        return false;
    }, 20000));
    shoot("press-with-tooltip.png");

    QQuickItem* scores = item(QStringLiteral("rail:/partitions"));
    // Kept for the whole test: the same point is pressed again later, under the confirmation,
    // where the rail's button lies below the dialog.
    const QPoint at = scores->mapToScene(QPointF(scores->width() / 2, scores->height() / 2)).toPoint();
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, at);
    // Checked between the press and the release, so a button that acts on a click fails here.
    EXPECT_EQ(router()->location(), QStringLiteral("/partitions")) << "the press did not act";
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(ui::InstantPress::instance().isHeld());

    // In the modal confirmation a press acts at once too; a press outside it reaches nothing below.
    auto pressIn = [&](const QString& name) {
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(name); }));
        // The dialog fades in: the press waits for it to stand still.
        QQuickItem* button = item(name);
        ASSERT_TRUE(test::processEventsUntil([&] {
            // An item's own opacity stays 1 while its dialog fades, so the opacities of all its
            // ancestors are multiplied: a button at 1 in a dialog at 0.4 gives 0.4. Comparing with
            // 1.0 is exact, as a product of ones has no rounding.
            qreal opacity = 1;
            for (QQuickItem* up = button; up; up = up->parentItem())
                opacity *= up->opacity();
            return opacity == 1.0;
        }));
        QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    };
    // The release falls in the window's corner, away from the dialog's buttons, so it cannot
    // complete a click on one of them: what happened came from the press.
    auto release = [&] { QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1)); };
    // Closing the window does not end the program here; it raises the confirmation, which each of
    // the three parts below answers in its own way.
    window_->close();
    ASSERT_TRUE(test::processEventsUntil([&] { return app()->confirmingClose(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("cancelQuit")); }));
    // The page shown is still the one the rail's button leads to, so a press that went through
    // would change nothing and pass unseen. From /agenda it would show as a move to /partitions.
    router()->go(QStringLiteral("/agenda"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/agenda"); }));
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(router()->location(), QStringLiteral("/agenda")) << "a press went through the confirmation";
    // That press outside dismissed it, as Escape would.
    ASSERT_TRUE(test::processEventsUntil([&] { return !app()->confirmingClose(); }));

    window_->close();
    ASSERT_TRUE(test::processEventsUntil([&] { return app()->confirmingClose(); }));
    pressIn(QStringLiteral("cancelQuit"));
    EXPECT_FALSE(app()->confirmingClose()) << "« Annuler » waited for the release";
    release();

    window_->close();
    ASSERT_TRUE(test::processEventsUntil([&] { return app()->confirmingClose(); }));
    // The choice is taken on the press, but the window stays until the button is up: `quitting` is
    // already true while the window is still visible, and the window is gone only after the
    // release.
    pressIn(QStringLiteral("confirmQuit"));
    EXPECT_TRUE(app()->quitting()) << "« Quitter » waited for the release";
    EXPECT_TRUE(window_->isVisible()) << "the window closes once the button is up";
    release();
    EXPECT_TRUE(test::processEventsUntil([&] { return !window_->isVisible(); }, 10000));
}

TEST_F(Shell, EnterConfirmsTheQuitConfirmation)
{
    router()->go(QStringLiteral("/agenda"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    window_->close();
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("confirmQuit")) != nullptr; }));
    // The button exists before it has the focus. A key sent in between would go to another item,
    // so the focus is waited for separately.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("confirmQuit"))->hasActiveFocus(); }));
    shoot("quit-confirmation.png");
    QTest::keyClick(window_, Qt::Key_Return);
    EXPECT_TRUE(test::processEventsUntil([&] { return app()->quitting(); }));
    EXPECT_TRUE(test::processEventsUntil([&] { return !window_->isVisible(); }, 10000));
}

TEST_F(Shell, TheHiddenModuleRedirectsAndTheMenuBarFollowTheLibrarysCategories)
{
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    // The redirects and the menu entries checked below come from the categories, so nothing is
    // read before the tree is known.
    ASSERT_TRUE(test::processEventsUntil([&] { return app()->categoriesKnown(); }));

    // "Aller à" lists the Bible and songbook roots by name once the tree is read.
    auto goTo = [&] {
        const QVariantMap window = entryNamed(app()->menus(), QStringLiteral("Fenêtre"));
        return entryNamed(window.value(QStringLiteral("children")).toList(), QStringLiteral("Aller à"))
            .value(QStringLiteral("children"))
            .toList();
    };
    const QStringList labels = labelsOf(goTo());
    // The size is asserted because the places 0, 1 and 2 are read next: the sermons, then the
    // Bible root, then the songbook root.
    ASSERT_GE(labels.size(), 3) << labels.join(u',').toStdString();
    EXPECT_EQ(labels.at(0), QStringLiteral("Sermons et ouvrages"));
    // Kept as a copy because its label is needed after the entry has left the menu.
    const QVariantMap bibles = goTo().at(1).toMap();
    EXPECT_EQ(bibles.value(QStringLiteral("argument")).toString(), QStringLiteral("/categorie/bibles"));
    EXPECT_EQ(goTo().at(2).toMap().value(QStringLiteral("argument")).toString(), QStringLiteral("/categorie/cantiques"));

    // Bibles switched off while a Bible category shows: the frame moves away, and the menu drops the category.
    router()->go(QStringLiteral("/categorie/bibles"));
    // The Bible page has to be up before the module goes off: this part tests the page already
    // shown, and the part on the sermons tests a route opened afterwards.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("bibleView")) != nullptr; }));
    settings->setModule(AppModule::bible, false).waitForFinished();
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }))
        << router()->location().toStdString();
    // Not waited for: once the frame has moved away, the menu must have dropped the entry too.
    EXPECT_FALSE(labelsOf(goTo()).contains(bibles.value(QStringLiteral("label")).toString()));
    // Switched on again, as the redirect of "/" below needs a Bible category to lead to.
    settings->setModule(AppModule::bible, true).waitForFinished();

    // Sermons switched off: "/" leads to the first Bible category.
    settings->setModule(AppModule::sermons, false).waitForFinished();
    router()->go(QStringLiteral("/"));
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/categorie/bibles"); }))
        << router()->location().toStdString();
}

TEST_F(Shell, TheLanguageMenuNamesPackageLanguagesAndTheFileEntriesOpenThePagesDialogs)
{
    // Asks for the database of the session open at the time of the call and does not hold on to
    // it, since a restart opens the session anew.
    auto content = [&] { return application_->profileHost()->session()->databases().content(); };
    // The abbreviation 'kg' ties the two rows: this one gives the language its name, the next one
    // is a package in that language. Both are written before the restart, so the program finds
    // them at its start.
    content()->exec(QStringLiteral(R"(INSERT INTO "Langue" ("Libelle_langue", "Abrev") VALUES ('Kikongo', 'kg'))")).waitForFinished();
    content()->exec(QStringLiteral(R"(INSERT INTO "Paquet" VALUES ('sermons', 'kg', 1, 0))")).waitForFinished();
    restart();
    ASSERT_TRUE(test::processEventsUntil([&] { return app()->categoriesKnown(); }));
    // Without a submenu, the entries of the menu itself; with one, the entries of that submenu.
    auto entries = [&](const QString& menu, const QString& submenu = {}) {
        QVariantList list = entryNamed(app()->menus(), menu).value(QStringLiteral("children")).toList();
        return submenu.isEmpty() ? list : entryNamed(list, submenu).value(QStringLiteral("children")).toList();
    };
    EXPECT_TRUE(test::processEventsUntil([&] {
        return labelsOf(entries(QStringLiteral("Fenêtre"), QStringLiteral("Langue"))).contains(QStringLiteral("Kikongo"));
    })) << labelsOf(entries(QStringLiteral("Fenêtre"), QStringLiteral("Langue"))).join(u',').toStdString();

    // Each entry is enabled and opens the dialog of its page, on that page.
    struct Case {
        const char* menu;
        const char* submenu;
        const char* label;
        const char* location;
        const char* dialog; // empty: the page's own file picker, which the page took
    };
    const Case cases[] = {
        {"Fichier", "", "Nouveau recueil de cantiques…", "/categorie/cantiques", "newSongbookDialog"},
        {"Fichier", "Importer", "Des cantiques ou un recueil…", "/categorie/cantiques", ""},
        {"Fichier", "Importer", "Une Bible…", "/categorie/bibles", ""},
        {"Outils", "", "Nouvel agenda…", "/agenda", "newAgendaDialog"},
        {"Fichier", "Importer", "Des images ou des vidéos…", "/mediatheque", "importDialog"},
    };
    for (const Case& c : cases) {
        // Each case starts from a page that no case leads to, so reaching `location` shows that
        // the entry itself made the move.
        router()->go(QStringLiteral("/partitions"));
        ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/partitions"); }));
        const QVariantMap entry = entryNamed(entries(QString::fromUtf8(c.menu), QString::fromUtf8(c.submenu)),
                                             QString::fromUtf8(c.label));
        ASSERT_TRUE(entry.value(QStringLiteral("enabled")).toBool()) << c.label;
        // The command and its argument are taken from the entry and not written out here, so a
        // wrong pair in the menu fails the case.
        app()->actions()->run(entry.value(QStringLiteral("command")).toString(),
                              entry.value(QStringLiteral("argument")).toString());
        EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QString::fromUtf8(c.location); }))
            << c.label;
        // The last part of the route names the page: "/categorie/cantiques" gives "cantiques", and
        // "/agenda" gives "agenda".
        const QString page = router()->location().section(u'/', -1);
        EXPECT_TRUE(test::processEventsUntil([&] {
            return app()->actions()->takePageAction(page).isEmpty()
                && (*c.dialog == 0 || popupShown(window_, QString::fromUtf8(c.dialog)));
        })) << c.label;
        if (*c.dialog) {
            shoot(qPrintable(QStringLiteral("menu-") + QString::fromUtf8(c.dialog) + QStringLiteral(".png")));
            // The dialog is closed before the next case, which would otherwise open its page under
            // it.
            QTest::keyClick(window_, Qt::Key_Escape);
            EXPECT_TRUE(test::processEventsUntil([&] { return !popupShown(window_, QString::fromUtf8(c.dialog)); })) << c.label;
        }
    }
}

// The menus are rebuilt when what their projection entries show changes, and left alone by a change of slide: a
// slide change keeps the menus' view of the projection as it was, and each check entry follows its toggle.
TEST_F(Shell, TheProjectionMenuFollowsItsTogglesAndNotTheSlides)
{
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    // The projection menu is looked for only after this change of mode, and it is waited for below
    // before an entry is read.
    settings->setMode(AppMode::projection).waitForFinished();
    // A missing menu or entry also reads as not checked, which is why the menu's presence is
    // asserted first.
    auto checked = [&](const char* label) {
        const QVariantList entries
            = entryNamed(app()->menus(), QStringLiteral("Projection")).value(QStringLiteral("children")).toList();
        return entryNamed(entries, QString::fromUtf8(label)).value(QStringLiteral("checked")).toBool();
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return !entryNamed(app()->menus(), QStringLiteral("Projection")).isEmpty(); }));
    auto projection = application_->profileHost()->scope()->read(projectionControllerProvider());
    projection->start();
    projection->show(test::verse());
    // `content()` is dereferenced in the loop below, so there must be a content before the slides
    // start.
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live && projection->state().content(); }));
    // A condition that is never true makes this a plain pause of 100 ms: rebuilds still pending
    // from the start of the projection pass before the spy begins to count.
    test::processEventsUntil([] { return false; }, 100);

    QSignalSpy rebuilt(app(), &app::LaSorelApp::menusChanged);
    const MenuProjection before = MenuProjection::of(projection->state());
    for (int slide = 1; slide <= 5; ++slide) {
        ProjectedContent next = test::verse();
        // The keys run from jn3-17 to jn3-21. Each differs from the one before, so the wait below
        // can tell that the new slide has been taken. The text starts from a fresh verse each
        // time, so the numbers do not pile up.
        next.key = QStringLiteral("jn3-%1").arg(16 + slide);
        next.bands.front().text += QStringLiteral(" %1").arg(slide);
        projection->show(next);
        ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().content()->key == next.key; }));
        EXPECT_EQ(MenuProjection::of(projection->state()), before) << "slide " << slide;
    }
    // A second pause, so that a rebuild arriving late is still counted before the zero is checked.
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(rebuilt.count(), 0);

    struct Toggle {
        const char* label;
        void (ProjectionController::*toggle)();
    };
    // Each entry starts unchecked, is checked after one toggle and unchecked after the second, so
    // a case leaves the projection as it found it for the next. The member pointer is applied to
    // the plain pointer from `get()`.
    for (const Toggle& t : {Toggle{"Écran noir", &ProjectionController::toggleBlack},
                            Toggle{"Figer l'écran", &ProjectionController::toggleFreeze},
                            Toggle{"Fond seul", &ProjectionController::toggleTextHidden}}) {
        ASSERT_FALSE(checked(t.label)) << t.label;
        (projection.get()->*t.toggle)();
        EXPECT_TRUE(test::processEventsUntil([&] { return checked(t.label); })) << t.label;
        (projection.get()->*t.toggle)();
        EXPECT_TRUE(test::processEventsUntil([&] { return !checked(t.label); })) << t.label;
    }
    projection->stop();
}

TEST_F(Shell, NamesHoldingMarkupAreDrawnAsTheyAreAndFetchNothing)
{
    test::RequestCounter server;
    ASSERT_TRUE(server.isListening());
    // The markup holds an image on the test's own server: drawing the name as rich text would ask
    // for /donnee, and the server would have that path in its list.
    const QString name = QStringLiteral("<b>Gras</b><img src=\"%1\">").arg(server.url("donnee"));
    auto content = [&] { return application_->profileHost()->session()->databases().content(); };
    // The name is bound as ?1 and not pasted into the statement, so its quotes need no escaping.
    content()->exec(QStringLiteral(R"(UPDATE "Categorie" SET "NomCategorie" = ?1 WHERE "Code" = 'sermons')"), {name}).waitForFinished();
    // Replaces a row with the same key if there is one, so the test does not depend on which
    // packages the data starts with.
    content()->exec(QStringLiteral(R"(INSERT OR REPLACE INTO "Paquet" VALUES ('sermons', 'fr', 4, 0))")).waitForFinished();
    restart();
    router()->go(QStringLiteral("/parametres?page=contenu"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("libraryRow")); }));
    QQuickItem* row = item(QStringLiteral("libraryRow"));
    // Only the start is compared, as the title can go on after the name.
    ASSERT_TRUE(row->property("title").toString().startsWith(name)) << row->property("title").toString().toStdString();
    QQuickItem* drawn = itemWithText(row, name);
    ASSERT_TRUE(drawn);
    // The text property holds the same string whatever the format, so the format is checked as
    // well. The default of a Text is AutoText, which would take this name for markup.
    EXPECT_EQ(drawn->property("textFormat").toInt(), 0) << "Text.PlainText";

    // A rich text beside it that does fetch shows the server is reached: the name's image never was.
    QQmlComponent probe(&engine_);
    probe.setData(QStringLiteral("import QtQuick\nText { textFormat: Text.RichText; text: '<img src=\"%1\">' }")
                      .arg(server.url("temoin")).toUtf8(), QUrl());
    std::unique_ptr<QObject> witness(probe.create());
    ASSERT_TRUE(witness);
    // The witness joins the window's scene to be laid out like the row. Its visual parent does not
    // own it: `witness` deletes it at the end of the test.
    qobject_cast<QQuickItem*>(witness.get())->setParentItem(window_->contentItem());
    EXPECT_TRUE(test::processEventsUntil([&] { return server.paths.contains(QStringLiteral("/temoin")); }, 20000));
    shoot("settings-row-markup.png");
    // Checked only after the witness was fetched: before that, a missing request could just mean
    // that no fetch had got through yet.
    EXPECT_FALSE(server.paths.contains(QStringLiteral("/donnee"))) << server.paths.join(u',').toStdString();
}

TEST_F(Shell, ASetUpInEnglishListsTheOutputsInEnglishAndOpensTheFullScreensSetup)
{
    ASSERT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    waitForSetUpPage(QStringLiteral("welcome0"));
    click(QStringLiteral("language_en"));
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    ASSERT_TRUE(test::processEventsUntil([&] { return settings->state().language == QStringLiteral("en"); }));
    // The pages in the order the set-up shows them: the click on one opens the next, so the last
    // click, on usage0, leads to screens0.
    for (const char* key : {"welcome0", "discover0", "discover1", "discover2", "account0", "usage0"}) {
        waitForSetUpPage(QString::fromLatin1(key));
        // Looked up again on each page. The button can be disabled for a while, and a click made
        // then would be lost, so it is waited for.
        QQuickItem* next = item(QStringLiteral("continueButton"));
        ASSERT_TRUE(test::processEventsUntil([&] { return next->isEnabled(); }, 30000)) << key;
        click(QStringLiteral("continueButton"));
    }
    waitForSetUpPage(QStringLiteral("screens0"));
    const QVariantList choices = item(QStringLiteral("display_audience"))->property("model").toList();
    // The first two choices do not depend on the computer; the screens follow from place 2. With
    // no screen listed the size is 2 and the loop below checks nothing.
    ASSERT_GE(choices.size(), 2);
    EXPECT_EQ(choices.at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("None"));
    EXPECT_EQ(choices.at(1).toMap().value(QStringLiteral("label")).toString(),
              QStringLiteral("Automatic (the first secondary screen)"));
    for (qsizetype i = 2; i < choices.size(); ++i)
        EXPECT_TRUE(choices.at(i).toMap().value(QStringLiteral("label")).toString().startsWith(QStringLiteral("Screen ")))
            << choices.at(i).toMap().value(QStringLiteral("label")).toString().toStdString();
    EXPECT_EQ(item(QStringLiteral("fullScreensSetup"))->property("text").toString(), QStringLiteral("Full screen setup ›"));
    shoot("setup-screens-english.png");
    click(QStringLiteral("fullScreensSetup"));
    EXPECT_TRUE(test::processEventsUntil([&] { return popupShown(window_, QStringLiteral("screensDialog")); }));
}

TEST_F(Shell, TheStyleBarsAreOfferedTheInstalledFontFamilies)
{
    router()->go(QStringLiteral("/parametres?page=agenda"));
    // The text stands for the page being built: the picture and the families are taken only once
    // it is there.
    ASSERT_TRUE(test::processEventsUntil([&] { return itemWithText(window_->contentItem(), QStringLiteral("Par défaut")) != nullptr; }));
    test::processEventsUntil([] { return false; }, 200);
    shoot("agenda-settings-default-buttons.png");
    const QStringList families = app()->fontFamilies();
    EXPECT_TRUE(families.contains(QStringLiteral("Literata")));
    // Literata alone would satisfy the check above, so a second family is asked for to show that
    // the list goes beyond it.
    EXPECT_GT(families.size(), 1) << "only the reading typeface";
}
