// The editor's toolbar, objects list and pickers in the real main window on a new profile: every insert menu
// entry inserts its element, the objects list follows the template front first and restacks, hides and locks as
// one step each without being rebuilt by a canvas drag, the icon and photo pickers return what is clicked, and a
// chosen video is copied into the media library, or used where it lies with a snack when it cannot be, and the AI
// designer's answer replaces the template as one step unless another template was opened meanwhile; "Projeter"
// shows the announcement as it is being edited.
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/router.h"
#include "core/app/signal_wait.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/models/templates/element_kit.h"
#include "core/services/media/media_library.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Back to front: twelve elements, the fourth hidden, the sixth locked, a linked text and a spectrum among them.
SlideTemplate twelveElements()
{
    SlideTemplate t;
    t.id = u"douze"_s;
    t.name = u"Douze"_s;
    t.category = u"bible"_s;
    const ElementType kinds[] = {ElementType::rect, ElementType::ellipse, ElementType::star, ElementType::rect,
        ElementType::text, ElementType::rhombus, ElementType::spectrum, ElementType::line, ElementType::text,
        ElementType::arrow, ElementType::polygon, ElementType::text};
    for (int i = 0; i < 12; ++i) {
        TemplateElement e(u"e%1"_s.arg(i), kinds[i], QRectF(100 + 130 * i, 100 + 60 * i, 200, 120));
        e.fill = 0xFF2B5BCF;
        t.elements.push_back(e);
    }
    t.elements[3].hidden = true;
    t.elements[5].locked = true;
    t.elements[4].text = u"{bible.texte}"_s;
    t.elements[8].text = u"Bienvenue à tous"_s;
    t.elements[11].name = u"Titre"_s;
    return t;
}

QStringList idsOf(const SlideTemplate& t)
{
    QStringList ids;
    for (const TemplateElement& e : t.elements)
        ids << e.id;
    return ids;
}

class EditorToolbarPage : public test::MainWindowTest {
protected:
    TemplateEditorPageModel* page() const
    {
        QQuickItem* view = item(u"templateEditorView"_s);
        return view ? qobject_cast<TemplateEditorPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    const SlideTemplate& working() const { return *page()->editor().workingCopy(); }
    // A menu, a menu entry or a dialog of the toolbar, shown or not.
    QObject* named(const QString& name) const { return item(u"editorToolbar"_s)->findChild<QObject*>(name); }

    void openTemplate(const SlideTemplate& t)
    {
        scope()->read(screensControllerProvider())->saveTemplate(t);
        router()->go(u"/modeles"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
        page()->editor().open(t.id);
        ASSERT_TRUE(test::processEventsUntil([&] {
            return shown(u"element:"_s + t.elements.back().id) && shown(u"editorToolbar"_s)
                && item(u"canvasStage"_s)->width() > 100;
        }, 10000));
    }
    // The entries of a menu, each with its objectName.
    QList<QObject*> entriesOf(QObject* menu) const
    {
        QList<QObject*> entries;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            entries << entry;
        }
        return entries;
    }
    void trigger(QObject* entry) { QMetaObject::invokeMethod(entry, "triggered"); }
    void typeText(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window_, &press);
            QCoreApplication::sendEvent(window_, &release);
        }
    }
};

} // namespace

TEST_F(EditorToolbarPage, EveryInsertMenuEntryIsBuiltAndInsertsItsElement)
{
    openTemplate(twelveElements());
    // Nothing chosen: the element commands wait for one, "Coller" for the clipboard.
    EXPECT_FALSE(item(u"toolDuplicate"_s)->isEnabled());
    EXPECT_FALSE(item(u"toolFront"_s)->isEnabled());
    EXPECT_FALSE(item(u"toolPaste"_s)->isEnabled());
    EXPECT_FALSE(item(u"toolUndo"_s)->isEnabled());
    click(u"toolInsert"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"insert:text"_s); }));
    shoot(window_, "template-editor-insert-menu.png");

    std::size_t count = working().elements.size();
    const auto inserted = [&]() -> const TemplateElement* {
        if (working().elements.size() != count + 1)
            return nullptr;
        ++count;
        // An effect goes behind all the others, every other element in front.
        return working().elements.back().type == ElementType::effect ? nullptr : &working().elements.back();
    };
    struct Plain {
        const char* entry;
        ElementType kind;
    };
    for (const Plain p : {Plain{"insert:text", ElementType::text}, Plain{"insert:spectrum", ElementType::spectrum},
                          Plain{"insert:line", ElementType::line}}) {
        SCOPED_TRACE(p.entry);
        trigger(named(QString::fromLatin1(p.entry)));
        const TemplateElement* e = inserted();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, p.kind);
    }
    // The element commands follow the new selection.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"toolFront"_s)->isEnabled(); }));
    EXPECT_TRUE(item(u"toolUndo"_s)->isEnabled());
    EXPECT_FALSE(item(u"toolPasteStyle"_s)->isEnabled()) << "no style kept yet";

    // "Forme": the ten shapes in order, the rounded rectangle among them.
    const QList<QObject*> shapes = entriesOf(named(u"insert:shapes"_s));
    ASSERT_EQ(shapes.size(), 10);
    EXPECT_EQ(shapes[0]->objectName(), u"shape:rect"_s);
    EXPECT_EQ(shapes[1]->objectName(), u"shape:rect:rounded"_s);
    EXPECT_EQ(shapes[1]->property("hint").toString().size(), 1);
    for (QObject* shape : shapes) {
        SCOPED_TRACE(shape->objectName().toStdString());
        trigger(shape);
        const TemplateElement* e = inserted();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(u"shape:"_s + QString::fromLatin1(json::nameOf(e->type).data()) + (e->radius > 0 ? u":rounded"_s : QString()),
                  shape->objectName());
    }

    // "Effet animé": the thirteen effects, each behind all others.
    const QList<QObject*> effects = entriesOf(named(u"insert:effects"_s));
    ASSERT_EQ(effects.size(), 13);
    for (QObject* effect : effects) {
        trigger(effect);
        ASSERT_EQ(working().elements.size(), ++count);
        EXPECT_EQ(working().elements.front().type, ElementType::effect);
    }

    // "Champ rempli à la projection": a divider before each layer's group, each field a text holding its name.
    const QList<QObject*> fields = entriesOf(named(u"insert:fields"_s));
    int dividers = 0;
    int fieldCount = 0;
    for (QObject* field : fields) {
        if (field->property("divider").toBool()) {
            ++dividers;
            continue;
        }
        ++fieldCount;
        trigger(field);
        const TemplateElement* e = inserted();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(u"field:"_s + e->text, field->objectName());
    }
    EXPECT_FALSE(fields.front()->property("divider").toBool()) << "the general fields come first, without a divider";
    EXPECT_GE(dividers, 3);
    EXPECT_GE(fieldCount, 10);

    // Ordering and alignment through the toolbar and the page: one step each (the history is full by now, so
    // each is checked by one undo).
    const SlideTemplate beforeBack = working();
    click(u"toolBack"_s);
    EXPECT_EQ(working().elements.front().id, *page()->editor().selected());
    page()->undo();
    EXPECT_EQ(working(), beforeBack);
    page()->redo();
    const SlideTemplate beforeFill = working();
    page()->align(u"fill"_s);
    EXPECT_EQ(working().elements.front().rect, QRectF(0, 0, 1920, 1080));
    page()->undo();
    EXPECT_EQ(working(), beforeFill);
}

TEST_F(EditorToolbarPage, TheObjectsListIsFrontFirstRestacksAndIsNotRebuiltByACanvasDrag)
{
    const SlideTemplate t = twelveElements();
    openTemplate(t);
    QQuickItem* list = item(u"objectsList"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return list->property("count").toInt() == 12; }));
    // Front first: the template's list reversed; the labels, the marks.
    QAbstractItemModel* rows = page()->objects();
    QStringList shown;
    for (int i = 0; i < rows->rowCount(); ++i)
        shown << rows->index(i, 0).data(ObjectRowsModel::IdRole).toString();
    QStringList reversed = idsOf(t);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(shown, reversed);
    EXPECT_EQ(rows->index(0, 0).data(ObjectRowsModel::LabelRole).toString(), u"Titre"_s);
    EXPECT_EQ(rows->index(3, 0).data(ObjectRowsModel::LabelRole).toString(), u"Bienvenue à tous"_s);
    EXPECT_EQ(rows->index(7, 0).data(ObjectRowsModel::BindingRole).toString(), u"linked"_s);
    EXPECT_EQ(rows->index(7, 0).data(ObjectRowsModel::BindingNameRole).toString(), u"bible.texte"_s);
    EXPECT_EQ(rows->index(5, 0).data(ObjectRowsModel::BindingRole).toString(), u"audio"_s);
    EXPECT_EQ(rows->index(9, 0).data(ObjectRowsModel::BindingRole).toString(), QString());
    shoot(window_, "template-editor-objects-list.png");

    // The eye of an unselected element: hidden, not selected, one step; the canvas draws it at 25 %.
    const std::size_t steps = page()->editor().undoCount();
    QQuickItem* row = item(u"objectRow:e8"_s);
    ASSERT_NE(row, nullptr);
    QQuickItem* eye = test::findItem(row, u"hideToggle"_s);
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, eye->mapToScene(eye->boundingRect().center()).toPoint());
    EXPECT_TRUE(page()->editor().byId(u"e8"_s)->hidden);
    EXPECT_TRUE(page()->chosen().isEmpty());
    EXPECT_EQ(page()->editor().undoCount(), steps + 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"element:e8"_s)->opacity() == 0.25; }));
    // The lock of the locked element unlocks it.
    QQuickItem* lock = test::findItem(item(u"objectRow:e5"_s), u"lockToggle"_s);
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, lock->mapToScene(lock->boundingRect().center()).toPoint());
    EXPECT_FALSE(page()->editor().byId(u"e5"_s)->locked);
    EXPECT_EQ(page()->editor().undoCount(), steps + 2);

    // The last row (the back-most element) dragged to the top: the front-most, one step. The list shares the
    // sidebar with the template list, so it is scrolled to its end first; the drop row counts from the drag's
    // length, above the list's top too.
    const double rowHeight = list->property("rowHeight").toDouble();
    const auto scrolled = [&](const char* where) {
        QMetaObject::invokeMethod(list, where);
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
    };
    scrolled("positionViewAtEnd");
    QQuickItem* last = item(u"objectRow:e0"_s);
    const QPoint from = last->mapToScene(QPointF(60, rowHeight / 2)).toPoint();
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 24; ++i)
        QTest::mouseMove(window_, from - QPoint(0, int(11 * rowHeight * i / 24)));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, int(11 * rowHeight)));
    ASSERT_EQ(working().elements.back().id, u"e0"_s);
    EXPECT_EQ(page()->editor().undoCount(), steps + 3);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return page()->objects()->index(0, 0).data(ObjectRowsModel::IdRole).toString() == u"e0"_s;
    }));

    // A row's click selects its element and gives the keys to the canvas.
    scrolled("positionViewAtBeginning");
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, item(u"objectRow:e9"_s)->mapToScene(QPointF(60, rowHeight / 2)).toPoint());
    EXPECT_EQ(page()->chosen(), QStringList{u"e9"_s});
    EXPECT_TRUE(test::processEventsUntil([&] { return item(u"editorArea"_s)->hasActiveFocus(); }));

    // A drag of the chosen element on the canvas, 60 moves: no row is made again.
    page()->toggleSnap();
    const int made = list->property("created").toInt();
    QQuickItem* stage = item(u"canvasStage"_s);
    const double scale = page()->stage().value(u"scale"_s).toDouble();
    const QRectF r = page()->editor().byId(u"e9"_s)->rect;
    const QPoint grip = stage->mapToScene(r.center() * scale).toPoint();
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, grip);
    for (int i = 1; i <= 60; ++i)
        QTest::mouseMove(window_, grip + QPoint(i, i / 2));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, grip + QPoint(60, 30));
    EXPECT_NE(page()->editor().byId(u"e9"_s)->rect, r);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("created").toInt(), made);
}

TEST_F(EditorToolbarPage, TheIconPickerSearchesNamesAndTheClickedIconIsInserted)
{
    openTemplate(twelveElements());
    click(u"toolInsert"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"insert:icon"_s); }));
    trigger(named(u"insert:icon"_s));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* field = item(u"iconSearch"_s);
        return field && field->hasActiveFocus() && shown(u"iconTile:heart"_s);
    }));
    shoot(window_, "template-editor-icon-picker.png");
    // Names only are searched: a French word matches nothing and leaves the list empty.
    typeText(u"étoile"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"iconGroups"_s)->property("count").toInt() == 0; }));
    item(u"iconSearch"_s)->setProperty("text", QString());
    // Spaces around and capitals aside; only the groups holding a match.
    typeText(u" STAR "_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"iconGroups"_s)->property("count").toInt() == 2; }));
    EXPECT_FALSE(shown(u"iconTile:heart"_s));
    const std::size_t count = working().elements.size();
    click(u"iconTile:star_1"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return working().elements.size() == count + 1; }));
    EXPECT_EQ(working().elements.back().type, ElementType::icon);
    EXPECT_EQ(working().elements.back().icon, u"star_1"_s);
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(u"iconSearch"_s); }));
}

TEST_F(EditorToolbarPage, WithoutThePortalImageOpensTheToolkitsDialogAndInsertsTheChosenFile)
{
    // The test's desktop runs no file-chooser portal: the page's own chooser asks the view's dialog.
    openTemplate(twelveElements());
    QTemporaryDir outside;
    const QString picture = outside.filePath(u"vitrail.png"_s);
    QImage pixels(64, 48, QImage::Format_RGB32);
    pixels.fill(Qt::darkBlue);
    ASSERT_TRUE(pixels.save(picture));
    QSignalSpy asked(page(), &TemplateEditorPageModel::fileAsked);
    const std::size_t count = working().elements.size();

    page()->pickImage();
    ASSERT_TRUE(test::processEventsUntil([&] { return asked.count() == 1; }));
    EXPECT_EQ(asked[0][0].toString(), u"Image…"_s);
    const QStringList filters = asked[0][1].toStringList();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(u"Images (*."_s)) << filters[0].toStdString();
    QObject* dialog = item(u"editorToolbar"_s)->findChild<QObject*>(u"editorFileDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(test::processEventsUntil([&] { return dialog->property("visible").toBool(); }));
    page()->answerFile(QUrl::fromLocalFile(picture));
    ASSERT_TRUE(test::processEventsUntil([&] { return working().elements.size() == count + 1; }));
    EXPECT_EQ(working().elements.back().type, ElementType::image);

    // Cancelled: nothing more.
    page()->pickImage();
    ASSERT_TRUE(test::processEventsUntil([&] { return asked.count() == 2; }));
    page()->answerFile(QUrl());
    QCoreApplication::processEvents();
    EXPECT_EQ(working().elements.size(), count + 1);
}

TEST_F(EditorToolbarPage, ThePhotoPickerShowsTheThirtyNineShippedPhotosAndGivesTheClickedOne)
{
    // The program finds its "asset:" files in the data folder beside it, here the build's.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(SOREL_BINARY_DIR "/bin/data")));
    openTemplate(twelveElements());
    const QVariantList photos = page()->builtinPhotoList();
    ASSERT_EQ(photos.size(), 39);
    for (const QVariant& p : photos) {
        const QVariantMap photo = p.toMap();
        SCOPED_TRACE(photo.value(u"path"_s).toString().toStdString());
        const QString file = photo.value(u"url"_s).toUrl().toLocalFile();
        EXPECT_TRUE(file.startsWith(QStringLiteral(SOREL_BINARY_DIR "/bin/data/assets/photos/")));
        QImageReader reader(file);
        EXPECT_TRUE(reader.canRead());
        EXPECT_GE(reader.size().width(), 1280);
        EXPECT_FALSE(photo.value(u"credit"_s).toString().isEmpty());
    }
    click(u"toolInsert"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"insert:photo"_s); }));
    trigger(named(u"insert:photo"_s));
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        grid = item(u"photoGrid"_s);
        return grid && grid->property("count").toInt() == 39 && shown(u"photoTile:2"_s)
            && named(u"photoPicker"_s)->property("decoded").toInt() >= 15;
    }, 20000)) << (grid ? grid->property("count").toInt() : -1) << " tiles, "
                << named(u"photoPicker"_s)->property("decoded").toInt() << " decoded";
    EXPECT_EQ(item(u"photoLicence"_s)->property("text").toString(), u"Photos sous licences libres, auteurs dans CREDITS.md"_s);
    shoot(window_, "template-editor-photo-picker.png");
    click(u"photoTile:2"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return working().elements.back().type == ElementType::image; }));
    EXPECT_EQ(working().elements.back().imagePath, builtinPhotos()[2].path);
    EXPECT_EQ(working().elements.back().rect, QRectF(0, 0, 1920, 1080));
    QDir::setCurrent(before);
}

TEST_F(EditorToolbarPage, AChosenVideoIsCopiedIntoTheLibraryOrUsedWhereItLiesWithASnack)
{
    openTemplate(twelveElements());
    QTemporaryDir outside;
    const QString clip = test::makeClip(outside, u"chorale.mp4"_s, u"testsrc=size=320x240:rate=25:duration=2"_s);
    QStringList offered;
    page()->setFileChooser([&](QStringList extensions, QString label, QString) -> QCoro::Task<std::optional<QString>> {
        offered = extensions;
        EXPECT_EQ(label, u"Vidéos"_s);
        co_return clip;
    });
    const std::shared_ptr<MediaLibrary> library = scope()->read(mediaLibraryProvider());
    const std::optional<QString> copied = test::await(page()->chooseVideo());
    ASSERT_TRUE(copied);
    EXPECT_EQ(offered.first(), u"mp4"_s);
    EXPECT_EQ(offered.size(), 18);
    EXPECT_EQ(QFileInfo(*copied).absolutePath(), QFileInfo(library->videosFolder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(*copied));
    EXPECT_TRUE(test::processEventsUntil([&] { return QFileInfo::exists(videoThumbnailPath(*copied)); }, 20000));

    // A library that cannot take it (its videos folder is a file): the file where it lies, and why.
    QDir(library->videosFolder()).removeRecursively();
    test::writeFile(library->videosFolder(), "pas un dossier");
    QSignalSpy snacks(page(), &TemplateEditorPageModel::snack);
    const std::optional<QString> kept = test::await(page()->chooseVideo());
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, clip);
    ASSERT_EQ(snacks.count(), 1);
    EXPECT_TRUE(snacks[0][0].toString().startsWith(u"Vidéo non copiée dans la médiathèque : "_s))
        << snacks[0][0].toString().toStdString();

    // Cancelled: nothing.
    page()->setFileChooser([](QStringList, QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    });
    EXPECT_EQ(test::await(page()->chooseVideo()), std::nullopt);
}

TEST_F(EditorToolbarPage, TheAiDesignReplacesTheTemplateAsOneStepUnlessAnotherWasOpenedMeanwhile)
{
    SlideTemplate other = twelveElements();
    other.id = u"autre"_s;
    scope()->read(screensControllerProvider())->saveTemplate(other);
    openTemplate(twelveElements());
    // The designer answers when the gate opens: two elements of the template it was given.
    QTimer gate;
    gate.setSingleShot(true);
    std::optional<QString> askedFor;
    int answers = 0;
    page()->setAiDesigner([&](bool announcement, std::optional<SlideTemplate> base,
                              std::optional<ProjectionLayer>) -> QCoro::Task<std::optional<SlideTemplate>> {
        EXPECT_FALSE(announcement);
        askedFor = base ? std::optional(base->id) : std::nullopt;
        co_await nextEmission(&gate, &QTimer::timeout);
        base->elements.resize(2);
        ++answers;
        co_return base;
    });
    page()->editor().setSelected(u"e3"_s);
    const std::size_t steps = page()->editor().undoCount();
    page()->editWithAi();
    EXPECT_EQ(askedFor, u"douze"_s);
    gate.start(0);
    ASSERT_TRUE(test::processEventsUntil([&] { return working().elements.size() == 2; }));
    EXPECT_EQ(page()->editor().undoCount(), steps + 1);
    EXPECT_TRUE(page()->chosen().isEmpty());
    page()->undo();
    EXPECT_EQ(working().elements.size(), 12u);

    // Another template opened while the designer works: its answer is dropped.
    page()->editWithAi();
    page()->editor().open(u"autre"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return working().id == u"autre"_s; }));
    gate.start(0);
    // The editor takes the answer as soon as the designer gives it.
    ASSERT_TRUE(test::processEventsUntil([&] { return answers == 2; }));
    EXPECT_EQ(working().elements.size(), 12u);
    page()->editor().open(u"douze"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return working().id == u"douze"_s; }));
    EXPECT_EQ(working().elements.size(), 12u);
}

TEST_F(EditorToolbarPage, ProjeterShowsTheAnnouncementAsEditedStoredOrNot)
{
    SlideTemplate announcement = twelveElements();
    announcement.id = u"annonce"_s;
    announcement.category.reset();
    scope()->read(announcementsControllerProvider())->save(announcement);
    router()->go(u"/annonces/editeur?id=annonce"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return page() && page()->hasTemplate() && working().id == u"annonce"_s && shown(u"toolProject"_s);
    }, 10000));
    EXPECT_TRUE(shown(u"toolAnnouncements"_s));
    // A change not stored yet goes with it.
    page()->insert(u"ellipse"_s, false);
    const std::shared_ptr<ProjectionController> projection = scope()->read(projectionControllerProvider());
    const std::int64_t revision = projection->state().announcementRev;
    click(u"toolProject"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().announcementRev == revision + 1; }));
    const SlideTemplate shownNow = SlideTemplate::fromJson(*projection->state().announcement);
    EXPECT_EQ(shownNow.id, u"annonce"_s);
    EXPECT_EQ(shownNow.elements.size(), 13u);
    EXPECT_EQ(shownNow.elements.back().type, ElementType::ellipse);
}
