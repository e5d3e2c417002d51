// The score dialogs' shared fields in the real main window, on a new profile with two installed songbooks: "mien",
// the user's own (40 songs), and "serveur", from the server and unchanged. The choice fields store French values
// under an English interface, the themes field refuses a folded duplicate, the link field lets a later songbook
// choice win over a slower load and finds songs by number and accent-free title, the linked-song button and
// `openLinkedSong` follow the songbook's songs, and the new-score dialog creates a linked score and opens the
// editor, or nothing on Escape.
#include "app/app/la_sorel_app.h"
#include "app/controllers/scores/score_dialogs.h"
#include "app/controllers/scores/score_song_link_model.h"
#include "core/app/router.h"
#include "core/app/signal_wait.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/scores/score_song_link.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/songbook_meta.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/session/profile_providers.h"
#include "core/session/shell_providers.h"
#include "core/session/songbook_link_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Songs numbered 1 to 40, "Chant n" by "Auteur n", except 12, "Grâce infinie" by "Paul Dupont", and 35, "Psaume 12".
QByteArray ownBook()
{
    Json songs = Json::array();
    for (int n = 1; n <= 40; ++n) {
        std::string title = "Chant " + std::to_string(n);
        std::string author = "Auteur " + std::to_string(n);
        // Both 12 and 35 answer a search for "12", one by its number and the other by its title
        // "Psaume 12". "Grâce" gives the accent-free search something to fold, and song 12's own
        // author lets the new-score test tell a copied field from a numbered default.
        if (n == 12) {
            title = "Grâce infinie";
            author = "Paul Dupont";
        } else if (n == 35) {
            title = "Psaume 12";
        }
        // The Guid is what a score's link stores, so tests name a song as "mien-12" and expect
        // that text back in the document.
        songs.push_back(Json{{"ID", n}, {"Guid", "mien-" + std::to_string(n)}, {"Text", title}, {"Author", author},
                             {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Paroles"}}})}});
    }
    return VideoPsalm::encodeBytes(Json{{"Text", "Mes chants"}, {"Songs", songs}});
}

// Three songs, "Hymne 1" to "Hymne 3", without an author. Three against the forty of the other
// book is enough to tell which of the two a field has loaded.
QByteArray serverBook()
{
    Json songs = Json::array();
    for (int n = 1; n <= 3; ++n)
        songs.push_back(Json{{"ID", n}, {"Guid", "serveur-" + std::to_string(n)}, {"Text", "Hymne " + std::to_string(n)},
                             {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Paroles"}}})}});
    return VideoPsalm::encodeBytes(Json{{"Text", "Hymnes du serveur"}, {"Songs", songs}});
}

// Fixture for the controls on their own: the main window of the base class, plus the two songbooks
// installed in the store that the app itself reads.
class ScoreDialogsWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so without this
        // check the lines below would use a scope that may not be ready.
        if (HasFatalFailure())
            return;
        store_ = scope()->read(songbookStoreProvider());
        SongbookStore::InstallOptions own;
        // No server version is given here, while the second book gets version 3. That difference
        // is what makes the first one the user's own and keeps the second out of the editable list
        // until it is changed.
        own.name = u"Mes chants"_s;
        await(store_->install(u"mien"_s, ownBook(), own));
        SongbookStore::InstallOptions server;
        server.name = u"Hymnes du serveur"_s;
        server.serverVersion = 3;
        await(store_->install(u"serveur"_s, serverBook(), server));
    }

    // Gives the tests the dialogs' C++ object, so its lists and `openLinkedSong` can be called
    // directly, without going through QML.
    app::ScoreDialogs* dialogs() const { return qobject_cast<app::ScoreDialogs*>(app()->scoreDialogs()); }
    std::shared_ptr<ScoresController> scores() const { return scope()->read(scoresControllerProvider()); }

    // One of our QML controls over the current page, its properties set before it is completed.
    QQuickItem* place(const QString& type, const QVariantMap& properties)
    {
        QQmlComponent component(engine_.get());
        // The control is compiled from a one-line document, so a test can show a single field
        // without the dialog around it. The URL is just a name for error messages, as the source
        // comes from the data given here.
        component.setData("import LaSorel\n" + type.toUtf8() + " {}\n", QUrl(u"qrc:/test/"_s + type + u".qml"_s));
        QVariantMap given = properties;
        given[u"app"_s] = QVariant::fromValue<QObject*>(app());
        QObject* made = component.createWithInitialProperties(given, engine_->rootContext());
        // An EXPECT and not an ASSERT, because gtest's fatal assertions need a function returning
        // void. A control that fails to build is reported with the QML error and comes back as
        // null, which callers check.
        EXPECT_TRUE(made) << component.errorString().toStdString();
        auto* control = qobject_cast<QQuickItem*>(made);
        if (!control)
            return nullptr;
        // Keeps the QML engine's garbage collector from deleting the control, since tests hold a
        // raw pointer and delete it themselves.
        QQmlEngine::setObjectOwnership(control, QQmlEngine::CppOwnership);
        // The parent item puts the control in the window's scene; the QObject parent below deletes
        // it with the window if a failed assertion leaves the test before its own delete.
        control->setParentItem(window_->contentItem());
        control->setParent(window_->contentItem());
        // Above the page, so clicks reach the control. Each placed control gets the same position,
        // so one that is still there can cover another; a test deletes the ones it is done with
        // before it clicks.
        control->setZ(1000);
        control->setPosition({40, 80});
        control->setWidth(460);
        return control;
    }
    QQuickItem* inside(QQuickItem* root, const QString& name) const { return findItem(root, name); }
    QString lineOf(QQuickItem* field) const
    {
        // An absent line gives an empty string. A wait for "no longer the loading text" therefore
        // also ends when the line is missing, and the exact comparison that follows catches it.
        QQuickItem* line = inside(field, u"songLinkLine"_s);
        return line ? line->property("text").toString() : QString();
    }
    void typeInto(const QString& name, const QString& text)
    {
        click(name);
        // Keys go to whatever has the focus, so typing before the click has moved it would lose
        // the first letters. The item is looked up anew on each turn, as it may be created or
        // replaced meanwhile. Callers wrap this in ASSERT_NO_FATAL_FAILURE to stop when the focus
        // never comes.
        ASSERT_TRUE(processEventsUntil([&] { return item(name) && item(name)->hasActiveFocus(); }));
        type(text);
    }
    // Plain ASCII typed key by key into the focused control.
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window_, c.toLatin1());
    }
    void pressKey(Qt::Key key) { QTest::keyClick(window_, key); }

    // The app's own store, taken from its provider: what a test installs, saves or removes here is
    // what the controls and controllers work on.
    std::shared_ptr<SongbookStore> store_;
};

TEST_F(ScoreDialogsWindow, ChoiceListsAreTheFixedFrenchValuesAndStoreFrenchUnderAnEnglishInterface)
{
    EXPECT_EQ(dialogs()->languages(),
              (QStringList{u"Lingala"_s, u"Swahili"_s, u"Kikongo"_s, u"Français"_s, u"Tshiluba"_s, u"Anglais"_s,
                           u"Portugais"_s, u"Espagnol"_s, u"Autres"_s}));
    EXPECT_EQ(dialogs()->hymnTypes(),
              (QStringList{u"Chœur mixte"_s, u"Chœur d'hommes"_s, u"Chœur de femmes"_s, u"Enfants"_s, u"Chœur + solo"_s,
                           u"Chœur + duo"_s, u"Solo"_s, u"Duo"_s, u"Trio"_s, u"Instrumental"_s}));
    EXPECT_EQ(dialogs()->times(),
              (QStringList{u"2/4"_s, u"3/4"_s, u"4/4"_s, u"6/8"_s, u"9/8"_s, u"12/8"_s, u"2/2"_s, u"3/2"_s}));
    QStringList keys;
    // Each key is a map; the comparison takes its "text", the label shown to the user, and leaves
    // the other entries aside.
    for (const QVariant& key : dialogs()->keys())
        keys.append(key.toMap().value(u"text"_s).toString());
    EXPECT_EQ(keys, (QStringList{u"C (Do)"_s, u"Db (Ré♭)"_s, u"D (Ré)"_s, u"Eb (Mi♭)"_s, u"E (Mi)"_s, u"F (Fa)"_s,
                                 u"Gb (Sol♭)"_s, u"G (Sol)"_s, u"Ab (La♭)"_s, u"A (La)"_s, u"Bb (Si♭)"_s, u"B (Si)"_s}));

    // The controller is a parameter and not a capture, so the coroutine's frame holds its own
    // shared pointer for as long as the setting is being written.
    await([](std::shared_ptr<SettingsController> settings) -> QCoro::Task<void> {
        co_await settings->setLanguage(u"en"_s);
    }(scope()->read(settingsControllerProvider())));
    // The fields below must be made under English, or the check that French values are stored
    // behind English labels would prove nothing.
    ASSERT_EQ(app()->language(), u"en"_s);

    struct Case {
        const char* name;
        QString value;
        QStringList shownFirst;  // the first items
        QString selected;
        int chosenIndex;
        QString reported;
    };
    // Index 0 is the dash for no value and the nine languages follow from 1, so "Français" is 4
    // and "Anglais" is 6. Choosing 6 shows "English" but reports "Anglais"; choosing 0 reports an
    // empty string. The value from elsewhere has spaces around it, which the shown text must not
    // have.
    const Case cases[] = {
        {"empty value", QString(), {u"—"_s, u"Lingala"_s}, u"—"_s, 6, u"Anglais"_s},
        {"a choice", u"Français"_s, {u"—"_s}, u"French"_s, 0, QString()},
        {"a value from elsewhere", u" Kinyarwanda "_s, {u"—"_s}, u"Kinyarwanda"_s, 4, u"Français"_s},
    };
    for (const Case& c : cases) {
        QQuickItem* field = place(u"ScoreChoiceField"_s, {{u"label"_s, u"Langue"_s}, {u"value"_s, c.value},
                                                          {u"choices"_s, dialogs()->languages()}});
        ASSERT_TRUE(field) << c.name;
        QQuickItem* box = inside(field, u"choice:Langue"_s);
        ASSERT_TRUE(box) << c.name;
        QStringList shown;
        const int count = box->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QString text;
            // The combo box is a QML type without a public C++ class, so its methods are called by
            // name through the meta-object.
            QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
            shown.append(text);
        }
        EXPECT_EQ(shown.mid(0, c.shownFirst.size()), c.shownFirst) << c.name;
        // One dash and nine languages make 10 entries. A value outside the list, here
        // "Kinyarwanda", gets an entry of its own and makes 11.
        EXPECT_EQ(shown.size(), c.value.trimmed() == u"Kinyarwanda"_s ? 11 : 10) << c.name;
        // Checked in each case, so an added value may not shift the languages: index 6 stays
        // "English" with 11 entries as with 10.
        EXPECT_EQ(shown.at(6), u"English"_s) << c.name;
        EXPECT_EQ(box->property("displayText").toString(), c.selected) << c.name;
        // The signal is declared in QML and has no C++ member to point to, hence the string form
        // with its exact signature.
        QSignalSpy chosen(field, SIGNAL(chosen(QString)));
        // A combo box emits `activated` for a choice made by the user and not when its index is
        // set from code, so the signal itself is raised here.
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, c.chosenIndex));
        ASSERT_EQ(chosen.count(), 1) << c.name;
        EXPECT_EQ(chosen.at(0).at(0).toString(), c.reported) << c.name;
        delete field;
    }
}

TEST_F(ScoreDialogsWindow, ThemesFieldRefusesAFoldedDuplicateAddsASuggestionAndRemovesChips)
{
    QQuickItem* field = place(u"ScoreThemesField"_s, {{u"themes"_s, QStringList{u"Noël"_s}},
                                                      {u"suggestions"_s, dialogs()->knownThemes()}});
    ASSERT_TRUE(field);
    QSignalSpy edited(field, SIGNAL(edited(QVariant)));
    QObject* model = field->property("model").value<QObject*>();
    ASSERT_TRUE(model);

    ASSERT_NO_FATAL_FAILURE(typeInto(u"themesInput"_s, u"noel"_s));
    EXPECT_TRUE(field->property("offered").toStringList().isEmpty()) << "Noël is already a theme";
    // Return on a refused theme is still handled: the text goes and the focus stays, but no edit
    // is reported. The next theme is typed without a new click and so depends on that focus.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(model->property("themes").toStringList(), QStringList{u"Noël"_s});
    EXPECT_EQ(item(u"themesInput"_s)->property("text").toString(), QString()) << "cleared all the same";
    EXPECT_TRUE(item(u"themesInput"_s)->hasActiveFocus());
    EXPECT_EQ(edited.count(), 0);

    // Three capitals without the accent must find "Pâques", so the suggestions fold case and
    // accents as the duplicate check does.
    type(u"PAQ"_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"themeSuggestion:Pâques"_s); }));
    click(u"themeSuggestion:Pâques"_s);
    ASSERT_TRUE(processEventsUntil([&] { return edited.count() == 1; }));
    // The signal carries the whole new list and not just the change, with the added theme at the
    // end.
    EXPECT_EQ(edited.at(0).at(0).toStringList(), (QStringList{u"Noël"_s, u"Pâques"_s}));
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"themeChip:Pâques"_s); }));

    click(u"removeTheme:Noël"_s);
    ASSERT_TRUE(processEventsUntil([&] { return edited.count() == 2; }));
    EXPECT_EQ(edited.at(1).at(0).toStringList(), QStringList{u"Pâques"_s});
    EXPECT_FALSE(shown(u"themeChip:Noël"_s));
    delete field;
}

TEST_F(ScoreDialogsWindow, EditableSongbooksAreTheOwnAndTheLocallyChangedOnes)
{
    // Lists the store again on each call, so the second use sees the saved change.
    // `editableSongbooks` filters the list and keeps the store's order.
    const auto codes = [&] {
        QStringList list;
        for (const SongbookMeta& meta : editableSongbooks(await(store_->list())))
            list.append(meta.code);
        return list;
    };
    EXPECT_EQ(codes(), QStringList{u"mien"_s});
    // The store lists by name: "Hymnes du serveur" before "Mes chants".
    std::shared_ptr<Songbook> server = await(store_->load(u"serveur"_s));
    server->song(0).setTitle(u"Hymne changé"_s);
    // Saving the changed songs under the server book's code is the local change that makes it
    // editable; nothing else about its installation differs from the first check.
    await(store_->save(u"serveur"_s, *server));
    EXPECT_EQ(codes(), (QStringList{u"serveur"_s, u"mien"_s}));
}

// A gate that holds a load until the test opens it.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

TEST_F(ScoreDialogsWindow, TheLaterSongbookChoiceWinsOverASlowerLoad)
{
    // Gate, counter and loader are declared before the field, so they outlive it. The held load
    // refers to them after it resumes, and the test waits for that load to end before it leaves.
    Gate gate;
    std::shared_ptr<SongbookStore> store = store_;
    int loadsOfMine = 0;
    // Passed to the field in place of the plain store load. `code` is taken by value, so the
    // coroutine still has it after waiting at the gate.
    auto load = [&gate, store, &loadsOfMine](QString code) -> QCoro::Task<std::shared_ptr<Songbook>> {
        if (code == u"mien")
            co_await nextEmission(&gate, &Gate::opened);
        std::shared_ptr<Songbook> book = co_await store->load(code);
        // Counted once the book is read, which tells the test that the late result is about to be
        // handed to the field.
        loadsOfMine += code == u"mien";
        co_return book;
    };
    app::ScoreSongLinkModel field(QString(), QString(), scope()->read(installedSongbooksProvider()), load);
    ASSERT_TRUE(processEventsUntil([&] { return field.songbookCount() == 2; }));

    // The order is the point of the test: "mien" starts first and stops at the gate, then
    // "serveur" loads without waiting, and the gate opens once the second choice is in place.
    field.chooseSongbook(u"mien"_s);
    field.chooseSongbook(u"serveur"_s);
    ASSERT_TRUE(processEventsUntil([&] { return field.loaded(); }));
    emit gate.opened();
    ASSERT_TRUE(processEventsUntil([&] { return loadsOfMine == 1; }));
    // The counter rises just before the coroutine returns its book. One more turn of the event
    // loop lets the field receive it, so the checks below run after the moment a late book could
    // have replaced the chosen one.
    QCoreApplication::processEvents();
    EXPECT_EQ(field.current(), u"serveur"_s);
    // Three songs belong to "serveur"; forty would mean the late load had won.
    EXPECT_EQ(field.songCount(), 3);
    const QVariantList offered = field.suggestions(QString());
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0].toMap().value(u"text"_s).toString(), u"1. Hymne 1"_s);
}

TEST_F(ScoreDialogsWindow, SongSearchOffersTheFirstThirtyTheNumberAndTheAccentedTitle)
{
    app::ScoreSongLinkModel field(u"mien"_s, QString(), scope()->read(installedSongbooksProvider()),
                                  [store = store_](QString code) { return store->load(code); });
    ASSERT_TRUE(processEventsUntil([&] { return field.loaded(); }));
    const auto texts = [&](const QString& typed) {
        QStringList list;
        for (const QVariant& row : field.suggestions(typed))
            list.append(row.toMap().value(u"text"_s).toString());
        return list;
    };
    const QStringList all = texts(QString());
    // An empty search on a book of 40 songs stops at 30, in the book's order.
    ASSERT_EQ(all.size(), 30);
    EXPECT_EQ(all.first(), u"1. Chant 1"_s);
    EXPECT_EQ(all.last(), u"30. Chant 30"_s);
    // The spaces are trimmed. Song 12 matches by number and song 35 by title, and there is no
    // "Chant 12" in the book, so these two are the whole answer.
    EXPECT_EQ(texts(u" 12 "_s), (QStringList{u"12. Grâce infinie"_s, u"35. Psaume 12"_s}));
    EXPECT_EQ(texts(u"grace"_s), QStringList{u"12. Grâce infinie"_s});
    EXPECT_EQ(texts(u"GRÂCE"_s), QStringList{u"12. Grâce infinie"_s});
}

TEST_F(ScoreDialogsWindow, FirstLineSaysWhatTheLinkIsAndDelierRemovesIt)
{
    QQuickItem* none = place(u"ScoreSongLinkField"_s, {{u"songbook"_s, QString()}, {u"songGuid"_s, QString()}});
    ASSERT_TRUE(none);
    EXPECT_EQ(lineOf(none), u"Aucun cantique lié"_s);
    EXPECT_FALSE(inside(none, u"songLinkUnlink"_s)->isVisible());
    delete none;

    // A book this large is decoded on a worker, so its songs are not there when the field is made.
    Json songs = Json::array();
    for (int n = 1; n <= 3000; ++n)
        songs.push_back(Json{{"ID", n}, {"Guid", "grand-" + std::to_string(n)}, {"Text", "Cantique " + std::to_string(n)},
                             {"Verses", Json::array({Json{{"ID", 1}, {"Text", std::string(80, 'a')}}})}});
    const QByteArray large = VideoPsalm::encodeBytes(Json{{"Text", "Grand recueil"}, {"Songs", songs}});
    // The verses alone hold 3000 × 80 = 240,000 letters; ids, titles and keys must bring the rest.
    // A smaller book might be ready too soon for the loading text to be seen.
    ASSERT_GE(large.size(), 262'144);
    await(store_->install(u"grand"_s, large));
    QQuickItem* loading = place(u"ScoreSongLinkField"_s, {{u"songbook"_s, u"grand"_s}, {u"songGuid"_s, u"grand-7"_s}});
    ASSERT_TRUE(loading);
    // Read before any event is processed, while the load started by the field cannot yet have
    // reported back.
    EXPECT_EQ(lineOf(loading), u"Cantique lié…"_s);
    ASSERT_TRUE(processEventsUntil([&] { return lineOf(loading) != u"Cantique lié…"_s; }));
    EXPECT_EQ(lineOf(loading), u"Cantique lié : 7. Cantique 7"_s);
    delete loading;

    QQuickItem* unknown = place(u"ScoreSongLinkField"_s, {{u"songbook"_s, u"mien"_s}, {u"songGuid"_s, u"perdu"_s}});
    QQuickItem* known = place(u"ScoreSongLinkField"_s, {{u"songbook"_s, u"mien"_s}, {u"songGuid"_s, u"mien-12"_s}});
    ASSERT_TRUE(unknown && known);
    ASSERT_TRUE(processEventsUntil([&] { return lineOf(known) != u"Cantique lié…"_s && lineOf(unknown) != u"Cantique lié…"_s; }));
    EXPECT_EQ(lineOf(unknown), u"Cantique lié introuvable"_s);
    EXPECT_EQ(lineOf(known), u"Cantique lié : 12. Grâce infinie"_s);
    // Leaves a single "songLinkUnlink" in the window, since the click below finds its button by
    // name and both fields lie at the same place.
    delete unknown;

    QSignalSpy change(known, SIGNAL(change(QString, QString)));
    click(u"songLinkUnlink"_s);
    ASSERT_TRUE(processEventsUntil([&] { return change.count() == 1; }));
    // The two arguments are the songbook and the song's Guid; both empty means no link.
    EXPECT_EQ(change.at(0).at(0).toString(), QString());
    EXPECT_EQ(change.at(0).at(1).toString(), QString());
    // Nothing here feeds the change back into the field's properties, so the field must update its
    // own line.
    EXPECT_EQ(lineOf(known), u"Aucun cantique lié"_s);
    EXPECT_FALSE(inside(known, u"songLinkUnlink"_s)->isVisible());
    delete known;
}

TEST_F(ScoreDialogsWindow, LinkedSongButtonShowsOnlyForASongOfTheBook)
{
    QQuickItem* absent = place(u"LinkedSongButton"_s, {{u"songbook"_s, u"mien"_s}, {u"songGuid"_s, u"perdu"_s}});
    QQuickItem* present = place(u"LinkedSongButton"_s, {{u"songbook"_s, u"mien"_s}, {u"songGuid"_s, u"mien-3"_s}});
    ASSERT_TRUE(absent && present);
    // Waiting for the button that should show comes first: by then the book's songs are known, so
    // the other button is hidden because its song is absent and not because nothing has loaded
    // yet.
    ASSERT_TRUE(processEventsUntil([&] { return present->isVisible(); }));
    EXPECT_FALSE(absent->isVisible());
    // Both watch the same set, so it is loaded for both.
    EXPECT_TRUE(scope()->read(songbookGuidsProvider(u"mien"_s))->value().has_value());
    delete absent;
    delete present;
}

TEST_F(ScoreDialogsWindow, OpenLinkedSongSaysWhatIsMissingOrSelectsTheSong)
{
    SongbookStore::InstallOptions old;
    old.name = u"Ancien"_s;
    await(store_->install(u"ancien"_s, serverBook(), old));
    // Installed and then removed, so the link names a book that did exist, as in a score kept
    // longer than its songbook.
    await(store_->remove(u"ancien"_s));
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    QObject asker;
    const QString start = router()->location();

    dialogs()->openLinkedSong(u"ancien"_s, u"serveur-1"_s, &asker);
    ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_EQ(snacks.at(0).at(0).toString(), u"Le recueil du cantique lié n'est plus installé."_s);
    EXPECT_EQ(router()->location(), start);

    dialogs()->openLinkedSong(u"mien"_s, u"retiré"_s, &asker);
    ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 2; }));
    EXPECT_EQ(snacks.at(1).at(0).toString(), u"Le cantique lié n'existe plus dans « Mes chants »."_s);
    // With the book still installed, the songbook page opens even though the song is gone; with
    // the book missing, the location did not change.
    EXPECT_EQ(router()->location(), Routes::category(u"cantiques"_s));

    // The previous call left the router on the songbook page. Going back to the scores makes the
    // arrival checked below the work of the next call.
    router()->go(u"/partitions"_s);
    dialogs()->openLinkedSong(u"mien"_s, u"mien-12"_s, &asker);
    std::shared_ptr<SongbookController> songs = scope()->read(songbookControllerProvider(u"cantiques"_s));
    // The page, the loaded book and the selection may arrive on different turns, so they are
    // awaited together. `songbook` and `selected` are tested before they are used, as either can
    // still be empty.
    ASSERT_TRUE(processEventsUntil([&] {
        const SongbookState& state = songs->state();
        return router()->location() == Routes::category(u"cantiques"_s) && state.songbook && state.selected
            && state.songbook->song(*state.selected).guid() == u"mien-12";
    }));
    EXPECT_EQ(songs->state().meta->code, u"mien"_s);
    EXPECT_TRUE(processEventsUntil([&] { return shown(u"songbookView"_s); }));
    EXPECT_EQ(snacks.count(), 2);
}

// Adds the way into the new-score dialog from the scores page. The title field has the focus when
// `openDialog` returns, so a test can type at once.
class NewScoreDialogWindow : public ScoreDialogsWindow {
protected:
    void openDialog()
    {
        router()->go(u"/partitions"_s);
        ASSERT_TRUE(processEventsUntil([&] { return shown(u"newScore"_s); }));
        click(u"newScore"_s);
        ASSERT_TRUE(processEventsUntil([&] { return shown(u"newScoreTitle"_s); }));
        ASSERT_TRUE(processEventsUntil([&] { return item(u"newScoreTitle"_s)->hasActiveFocus(); }));
    }
    // Needs the named item to exist; tests call it after the dialog has been shown.
    QString textOf(const QString& name) const { return item(name)->property("text").toString(); }
};

TEST_F(NewScoreDialogWindow, TakingThePickedSongFillsOnlyEmptyFieldsAndCreateOpensTheEditor)
{
    const std::size_t before = scores()->state().entries.size();
    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_EQ(textOf(u"newScoreTitle"_s), u"Nouvelle partition"_s);
    // Selects the proposed title, so the typed one replaces it instead of being added to it.
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    type(u"Mon chant"_s);
    EXPECT_FALSE(shown(u"reprendre-chant"_s));

    ASSERT_TRUE(processEventsUntil([&] { return item(u"songLinkSongbook"_s) && item(u"songLinkSongbook"_s)->property("count").toInt() == 2; }));
    QQuickItem* books = item(u"songLinkSongbook"_s);
    // `find` gives -1 when no entry has that text. Looking the index up by name keeps the test
    // independent of the order in which the box lists the books.
    int mine = -1;
    QMetaObject::invokeMethod(books, "find", Q_RETURN_ARG(int, mine), Q_ARG(QString, u"Mes chants"_s));
    ASSERT_GE(mine, 0);
    QMetaObject::invokeMethod(books, "activated", Q_ARG(int, mine));
    ASSERT_TRUE(processEventsUntil([&] { return item(u"songLinkSearch"_s) && item(u"songLinkSearch"_s)->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(typeInto(u"songLinkSearch"_s, u"12"_s));
    // "12" offers song 12 and then song 35; Return takes the first.
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"reprendre-chant"_s); }));
    EXPECT_EQ(textOf(u"songLinkLine"_s), u"Cantique lié : 12. Grâce infinie"_s);
    shoot(window_, "new_score_dialog.png");

    click(u"reprendre-chant"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !shown(u"reprendre-chant"_s); }));
    // The title was typed before and stays. Number and author were empty and are taken from the
    // song: "12" and "Paul Dupont".
    EXPECT_EQ(textOf(u"newScoreTitle"_s), u"Mon chant"_s);
    EXPECT_EQ(textOf(u"newScoreNumber"_s), u"12"_s);
    EXPECT_EQ(textOf(u"newScoreAuthor"_s), u"Paul Dupont"_s);

    click(u"newScoreCreate"_s);
    ASSERT_TRUE(processEventsUntil([&] { return scores()->state().entries.size() == before + 1; }));
    // A new score stands at the front of the list, whatever the profile held before.
    const std::shared_ptr<ScoreEntry> created = scores()->state().entries.front();
    EXPECT_EQ(created->doc->title, u"Mon chant"_s);
    EXPECT_EQ(created->doc->number, u"12"_s);
    EXPECT_EQ(created->doc->author, u"Paul Dupont"_s);
    EXPECT_EQ(created->doc->songbook, u"mien"_s);
    EXPECT_EQ(created->doc->songGuid, u"mien-12"_s);
    // Key, time and voices were not touched in the dialog, so these are its defaults.
    EXPECT_EQ(created->doc->key, u"C"_s);
    EXPECT_EQ(created->doc->time, u"4/4"_s);
    EXPECT_EQ(created->doc->voiceNames, (QStringList{u"S"_s, u"A"_s, u"T"_s, u"B"_s}));
    EXPECT_EQ(router()->location(), Routes::scoreEditor(created->id));
}

TEST_F(NewScoreDialogWindow, EscapeCreatesNothing)
{
    const std::size_t before = scores()->state().entries.size();
    ASSERT_NO_FATAL_FAILURE(openDialog());
    // Something is typed first, so Escape has a draft to drop. The count is compared after the
    // dialog has closed, when a score created on closing would show.
    type(u"Brouillon"_s);
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !shown(u"newScoreTitle"_s); }));
    EXPECT_EQ(scores()->state().entries.size(), before);
    EXPECT_EQ(router()->location(), u"/partitions"_s);
}

} // namespace
} // namespace sorel::test

#include "score_dialogs_test.moc"
