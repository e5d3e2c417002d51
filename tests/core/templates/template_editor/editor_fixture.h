// A profile's projection folder in a temporary directory, its real templates and announcements controllers and
// an editor over them, all on virtual time: each timer runs when the test moves the shared time past it.
#pragma once

#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/projection/output_store.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace sorel::test {

// A template of `count` elements "<id>-1" ... "<id>-<count>", 100 apart: a text, then rectangles.
inline SlideTemplate templateOf(const QString& id, int count = 3)
{
    SlideTemplate t;
    t.id = id;
    t.name = id;
    for (int i = 1; i <= count; ++i)
        t.elements.emplace_back(QStringLiteral("%1-%2").arg(id).arg(i), i == 1 ? ElementType::text : ElementType::rect,
                                QRectF(100.0 * i, 100, 80, 60));
    return t;
}

struct EditorFixture {
    explicit EditorFixture(OutputStore::WriteFunction write = {})
    {
        Json templates =
            Json::array({templateOf(QStringLiteral("A")).toJson(), templateOf(QStringLiteral("B")).toJson()});
        test::writeFile(QDir(folder()).filePath(QStringLiteral("modeles.json")), json::dump(templates));
        Json announced{{"version", 2}, {"folders", Json::array()},
                       {"items", Json::array({templateOf(QStringLiteral("N")).toJson()})}};
        test::writeFile(QDir(folder()).filePath(QStringLiteral("annonces_visuelles.json")),
                        json::dump(announced));
        store = std::make_unique<OutputStore>(folder(), std::move(write));
        store->preload();
        screens = std::make_unique<ScreensController>(store.get(), QStringLiteral("auto"),
                                                      StandardTemplateSettings{},
                                                      std::make_unique<VirtualTimer>(screensClock));
        announcements = std::make_unique<AnnouncementsController>(store.get(),
                                                                  std::make_unique<VirtualTimer>(announcementsClock));
    }
    ~EditorFixture()
    {
        // The controllers write what they hold as they go; the folder must outlive those writes.
        announcements.reset();
        screens.reset();
        FileWriteChain::waitForAll();
    }

    QString folder() const { return dir.filePath(QStringLiteral("projection")); }

    // An editor that has shown its first template.
    std::unique_ptr<TemplateEditor> editor(bool announcement = false,
                                           std::optional<QString> id = QStringLiteral("A"),
                                           EditorClipboard* clipboard = nullptr)
    {
        auto made = unopenedEditor(announcement, std::move(id), clipboard);
        made->current();
        return made;
    }
    std::unique_ptr<TemplateEditor> unopenedEditor(bool announcement, std::optional<QString> id,
                                                   EditorClipboard* clipboard = nullptr)
    {
        TemplateEditorTiming timing;
        timing.saveTimer = std::make_unique<VirtualTimer>(editorClock);
        timing.now = [clock = editorClock] { return qint64(clock->now); };
        const TemplateEditorStores stores{screens.get(), announcements.get(), store.get()};
        return std::make_unique<TemplateEditor>(announcement, std::move(id), stores, std::move(timing),
                                                clipboard ? *clipboard : ownClipboard);
    }

    // Moves every clock on together, one millisecond at a time, so timers run in their order.
    void advance(int ms)
    {
        for (int i = 0; i < ms; ++i)
            for (const auto& clock : {editorClock, screensClock, announcementsClock})
                clock->advance(1);
    }
    int now() const { return editorClock->now; }

    // The stored templates (or announcements) file as it is on disk once every write has ended.
    Json stored(const QString& name = QStringLiteral("modeles")) const
    {
        FileWriteChain::waitForAll();
        return json::parse(test::readFile(store->pathOf(name)));
    }

    QTemporaryDir dir;
    std::shared_ptr<VirtualTimer::Clock> editorClock = std::make_shared<VirtualTimer::Clock>();
    std::shared_ptr<VirtualTimer::Clock> screensClock = std::make_shared<VirtualTimer::Clock>();
    std::shared_ptr<VirtualTimer::Clock> announcementsClock = std::make_shared<VirtualTimer::Clock>();
    std::unique_ptr<OutputStore> store;
    std::unique_ptr<ScreensController> screens;
    std::unique_ptr<AnnouncementsController> announcements;
    // Each fixture's editors share their own clipboard, not the process's.
    EditorClipboard ownClipboard;
};

// The stored template of that id in a list of templates' JSON maps; null when absent.
inline Json storedTemplate(const Json& list, const char* id)
{
    for (const Json& item : list)
        if (item.value("id", std::string()) == id)
            return item;
    return nullptr;
}

} // namespace sorel::test
