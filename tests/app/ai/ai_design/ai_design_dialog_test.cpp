// The AI design dialog in the real main window, with a key in a keyring of the test's own and the providers' base
// addresses pointed at our loopback server: "Créer avec l'IA" of the template list, after a refused key that keeps
// the dialog open with the request and the error, adds the design as a new template that the editor opens;
// "Modifier avec l'IA" of the toolbar replaces the open template as one undoable step, with its files, locks and
// keyframes kept; a provider without a key leads to the settings.
#include "app/app/la_sorel_app.h"
#include "app/app/read_optional.h"
#include "app/controllers/ai/ai_design_dialog_model.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/router.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/ai/ai_settings_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/json/json.h"
#include "tests/support/ai_test_server.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/secret_service.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

class AiDesignWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (!onOwnBus())
            return;
        if (!startSecretService(keyring_.path()))
            GTEST_SKIP() << "no Secret Service can run here";
        started_ = true;
        MainWindowTest::SetUp();
        writeFile(QDir(data_.path()).filePath(u"services_ia.json"_s),
                  json::dump(Json{{"anthropic", server_.base().toStdString()}, {"openai", server_.base().toStdString()}}));
    }
    void TearDown() override
    {
        if (started_)
            MainWindowTest::TearDown();
    }

    // Opens the dialog through the application, as the editor does; `result_` and `ended_` follow it.
    void openDialog(bool announcement, std::optional<ProjectionLayer> category)
    {
        ended_ = false;
        result_.reset();
        runDetached([](AiDesignWindow* self, bool announcement, std::optional<ProjectionLayer> category) -> QCoro::Task<> {
            self->result_ = co_await self->app()->showAiDesignDialog(announcement, std::nullopt, category);
            self->ended_ = true;
        }(this, announcement, category));
        ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiDesignRequest"_s); }));
    }
    app::TemplateEditorPageModel* page() const
    {
        QQuickItem* view = item(u"templateEditorView"_s);
        return view ? qobject_cast<app::TemplateEditorPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    std::shared_ptr<ScreensController> screens() const { return app::readOptional(scope(), screensControllerProvider()); }
    // The template editor on `slide`, stored first.
    void openInEditor(const SlideTemplate& slide)
    {
        screens()->saveTemplate(slide);
        router()->go(u"/modeles"_s);
        ASSERT_TRUE(processEventsUntil([&] { return page() != nullptr; }, 10000));
        page()->editor().open(slide.id);
        ASSERT_TRUE(processEventsUntil([&] { return page()->hasTemplate() && page()->editor().workingCopy()->id == slide.id; }, 10000));
    }
    // The AI settings once read from the keyring; none when the profile has no such controller.
    std::shared_ptr<AiSettingsController> loadedSettings() const
    {
        std::shared_ptr<AiSettingsController> settings = app::readOptional(scope(), aiSettingsProvider());
        if (settings && !processEventsUntil([&] { return settings->state().phase != AiSettingsState::Phase::loading; }))
            return nullptr;
        return settings;
    }
    app::AiDesignDialogModel* model() const
    {
        QQuickItem* field = item(u"aiDesignRequest"_s);
        QObject* dialog = field;
        while (dialog && dialog->objectName() != u"aiDesignDialog"_s)
            dialog = dialog->parent();
        return dialog ? qobject_cast<app::AiDesignDialogModel*>(dialog->property("model").value<QObject*>()) : nullptr;
    }
    void press(const QString& name)
    {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button) << name.toStdString();
        QMetaObject::invokeMethod(button, "clicked");
    }
    QString text(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }

    QTemporaryDir keyring_;
    AiTestServer server_;
    bool started_ = false;
    std::optional<SlideTemplate> result_;
    bool ended_ = false;
};

TEST_F(AiDesignWindow, theListsCreateKeepsTheRequestAfterARefusedKeyThenAddsAndOpensTheDesign)
{
    if (ranOnOwnBus())
        return;
    const std::shared_ptr<AiSettingsController> settings = loadedSettings();
    ASSERT_TRUE(settings);
    await(settings->setKey(AiProvider::claude, u"sk-ant-test"_s));

    SlideTemplate verses;
    verses.id = u"versets"_s;
    verses.name = u"Versets"_s;
    verses.category = u"bible"_s;
    verses.folder = u"Dimanche"_s;
    verses.elements = {TemplateElement(u"t"_s, ElementType::text, QRectF(100, 100, 1720, 800))};
    openInEditor(verses);
    // The list's command proposes the open template's category.
    press(u"createWithAi"_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiDesignRequest"_s); }));
    app::AiDesignDialogModel* dialog = model();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), u"Créer avec l'IA"_s);
    EXPECT_EQ(dialog->category(), u"bible"_s);
    EXPECT_EQ(dialog->suggestions().size(), 3);
    EXPECT_TRUE(item(u"aiDesignCategory"_s)->isVisible());
    EXPECT_EQ(item(u"aiDesignCategory"_s)->property("count").toInt(), 6); // every category, then five layers
    EXPECT_FALSE(item(u"aiDesignMissingKey"_s)->isVisible());

    press(u"aiDesignSuggestion0"_s);
    ASSERT_TRUE(processEventsUntil([&] { return text(u"aiDesignRequest"_s).startsWith(u"Verset biblique élégant"_s); }));
    shoot(window_, "ai-design-creating.png");
    const QString suggestion = text(u"aiDesignRequest"_s);

    // Only spaces typed: nothing is sent.
    item(u"aiDesignRequest"_s)->setProperty("text", u"   "_s);
    EXPECT_EQ(dialog->prompt(), u"   "_s);
    press(u"aiDesignRun"_s);
    EXPECT_EQ(text(u"aiDesignError"_s), u"Décrivez ce que vous voulez."_s);
    EXPECT_EQ(server_.connections(), 0);
    item(u"aiDesignRequest"_s)->setProperty("text", suggestion);

    // The refusal arrives slowly, so the dialog is seen busy first.
    AiScriptedAnswer refused = AiScriptedAnswer::json(401, Json{{"error", {{"message", "invalid x-api-key"}}}});
    refused.trickleBytes = 2;
    refused.trickleEveryMs = 40;
    server_.answer(refused);
    press(u"aiDesignRun"_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiDesignBusy"_s); }));
    EXPECT_FALSE(item(u"aiDesignRequest"_s)->isEnabled());
    EXPECT_FALSE(item(u"aiDesignRun"_s)->isEnabled());
    shoot(window_, "ai-design-busy.png");
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiDesignError"_s) && !dialog->busy(); }));
    EXPECT_EQ(text(u"aiDesignError"_s), u"Clé API refusée (401). Vérifiez-la dans Paramètres › Assistant IA."_s);
    EXPECT_TRUE(text(u"aiDesignRequest"_s).startsWith(u"Verset biblique élégant"_s));
    EXPECT_TRUE(item(u"aiDesignRun"_s)->isEnabled());
    EXPECT_TRUE(shown(u"aiDesignRequest"_s));
    shoot(window_, "ai-design-error.png");
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].header("x-api-key"), "sk-ant-test");

    const Json designed{{"name", "Verset doré"},
                        {"category", "cantiques"},
                        {"elements", {Json{{"type", "rect"}, {"rect", {0, 780, 1920, 300}}, {"fill", "#CC0B1320"}},
                                      Json{{"type", "text"}, {"rect", {120, 800, 1680, 200}}, {"text", "{bible.texte}"}}}}};
    server_.answer(AiScriptedAnswer::claudeText(QString::fromUtf8(json::dump(designed))));
    press(u"aiDesignRun"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !shown(u"aiDesignRequest"_s); }));

    // Added as a new template (an id of its own, the open template's folder, the request's category), and opened.
    ASSERT_TRUE(processEventsUntil([&] { return page()->editor().workingCopy()->id != u"versets"_s; }));
    const SlideTemplate made = *page()->editor().workingCopy();
    EXPECT_EQ(made.name, u"Verset doré"_s);
    EXPECT_EQ(made.category, u"bible"_s);
    EXPECT_EQ(made.folder, u"Dimanche"_s);
    EXPECT_EQ(made.id.size(), 8);
    ASSERT_EQ(made.elements.size(), 2u);
    EXPECT_EQ(made.elements[1].text, u"{bible.texte}"_s);
    const std::vector<SlideTemplate>& stored = screens()->state().templates;
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [&](const SlideTemplate& t) { return t.id == made.id; }), 1);
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(AiDesignWindow, theToolbarsModifyIsOneUndoableStepThatKeepsFilesLocksAndKeyframes)
{
    if (ranOnOwnBus())
        return;
    const std::shared_ptr<AiSettingsController> settings = loadedSettings();
    ASSERT_TRUE(settings);
    await(settings->setAccess(AiProvider::openai, AiAccess::apiKey));
    await(settings->setKey(AiProvider::openai, u"sk-oa-test"_s));
    await(settings->setProvider(AiProvider::openai));

    SlideTemplate welcome;
    welcome.id = u"accueil"_s;
    welcome.name = u"Accueil"_s;
    welcome.category = u"annonces"_s;
    welcome.elements = {TemplateElement(u"photo"_s, ElementType::image, QRectF(0, 0, 1920, 1080)),
                        TemplateElement(u"band"_s, ElementType::rect, QRectF(0, 800, 1920, 280)),
                        TemplateElement(u"title"_s, ElementType::text, QRectF(120, 820, 1680, 240))};
    welcome.elements[0].imagePath = QDir(data_.path()).filePath(u"eglise.jpg"_s);
    welcome.elements[1].locked = true;
    welcome.elements[2].text = u"Bienvenue"_s;
    welcome.elements[2].keys = {MotionKey{0, 0, 0, 1, 0, 1, MotionEase::linear}, MotionKey{800, 0, -40, 1, 0, 1, MotionEase::easeOut}};
    openInEditor(welcome);
    const std::size_t steps = page()->editor().undoCount();

    press(u"toolAi"_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiDesignRequest"_s); }));
    app::AiDesignDialogModel* dialog = model();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), u"Modifier avec l'IA"_s);
    EXPECT_EQ(dialog->actionText(), u"Modifier"_s);
    EXPECT_FALSE(item(u"aiDesignCategory"_s)->isVisible());
    EXPECT_FALSE(shown(u"aiDesignSuggestion0"_s));
    EXPECT_EQ(dialog->provider(), u"openai"_s);

    // The model returns the base's ids, without the file it was never shown, and a gold title.
    const Json answer{{"name", "Accueil doré"},
                      {"elements", {Json{{"id", "photo"}, {"type", "image"}, {"rect", {0, 0, 1920, 1080}}},
                                    Json{{"id", "band"}, {"type", "rect"}, {"rect", {0, 780, 1920, 300}}, {"fill", "#CC000000"}},
                                    Json{{"id", "title"}, {"type", "text"}, {"rect", {120, 800, 1680, 240}},
                                         {"text", "Bienvenue"}, {"color", "#FFD4AF37"}}}}};
    server_.answer(AiScriptedAnswer::openaiContent(QString::fromUtf8(json::dump(answer))));
    item(u"aiDesignRequest"_s)->setProperty("text", u"Mets le titre en doré"_s);
    press(u"aiDesignRun"_s);
    ASSERT_TRUE(processEventsUntil([&] { return page()->editor().workingCopy()->name == u"Accueil doré"_s; }));
    EXPECT_FALSE(shown(u"aiDesignRequest"_s));

    const SlideTemplate modified = *page()->editor().workingCopy();
    EXPECT_EQ(modified.id, u"accueil"_s);
    EXPECT_EQ(modified.category, u"annonces"_s);
    ASSERT_EQ(modified.elements.size(), 3u);
    EXPECT_EQ(modified.elements[0].imagePath, welcome.elements[0].imagePath);
    EXPECT_TRUE(modified.elements[1].locked);
    EXPECT_EQ(modified.elements[1].fill, 0xCC000000);
    EXPECT_EQ(modified.elements[2].color, 0xFFD4AF37);
    EXPECT_EQ(modified.elements[2].keys, welcome.elements[2].keys);
    EXPECT_EQ(page()->editor().undoCount(), steps + 1);

    ASSERT_EQ(server_.requests().size(), 1u);
    const AiRecordedRequest& sent = server_.requests()[0];
    EXPECT_EQ(sent.path, "/v1/chat/completions");
    EXPECT_EQ(sent.header("authorization"), "Bearer sk-oa-test");
    EXPECT_FALSE(sent.body.contains("imagePath"));
    EXPECT_FALSE(sent.body.contains(QDir(data_.path()).filePath(u"eglise.jpg"_s).toUtf8()));

    page()->undo();
    EXPECT_EQ(page()->editor().workingCopy()->name, u"Accueil"_s);
    EXPECT_EQ(page()->editor().workingCopy()->elements[2].color, 0xFFFFFFFFu);
}

TEST_F(AiDesignWindow, theEmptyAnnouncementEditorCreatesAnAnnouncementWithTheAi)
{
    if (ranOnOwnBus())
        return;
    const std::shared_ptr<AiSettingsController> settings = loadedSettings();
    ASSERT_TRUE(settings);
    await(settings->setKey(AiProvider::claude, u"sk-ant-test"_s));
    const std::shared_ptr<AnnouncementsController> announcements =
        app::readOptional(scope(), announcementsControllerProvider());
    ASSERT_TRUE(announcements);
    for (const SlideTemplate& a : std::vector<SlideTemplate>(announcements->state().items))
        announcements->remove(a.id);
    router()->go(u"/annonces/editeur?id="_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"createTemplateWithAi"_s); }, 10000));

    press(u"createTemplateWithAi"_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiDesignRequest"_s); }));
    app::AiDesignDialogModel* dialog = model();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->explanation().startsWith(u"Décrivez l'annonce voulue"_s));
    EXPECT_TRUE(dialog->suggestions().value(0).startsWith(u"Bienvenue au culte"_s));
    EXPECT_FALSE(item(u"aiDesignCategory"_s)->isVisible());
    const Json designed{{"name", "Bienvenue"},
                        {"alwaysVisible", false},
                        {"category", "bible"},
                        {"elements", {Json{{"type", "text"}, {"rect", {0, 400, 1920, 200}}, {"text", "Bienvenue"}}}}};
    server_.answer(AiScriptedAnswer::claudeText(QString::fromUtf8(json::dump(designed))));
    press(u"aiDesignSuggestion0"_s);
    press(u"aiDesignRun"_s);

    // Always shown, without a category, whatever the model wrote; stored with the announcements and opened.
    ASSERT_TRUE(processEventsUntil([&] { return page() && page()->hasTemplate(); }));
    const SlideTemplate made = *page()->editor().workingCopy();
    EXPECT_EQ(made.name, u"Bienvenue"_s);
    EXPECT_TRUE(made.alwaysVisible);
    EXPECT_FALSE(made.category);
    ASSERT_EQ(announcements->state().items.size(), 1u);
    EXPECT_EQ(announcements->state().items[0].id, made.id);
    const QString asked = QString::fromStdString(server_.requests().at(0).json()["messages"][0]["content"]);
    EXPECT_TRUE(asked.startsWith(u"Crée une annonce animée"_s)) << asked.toStdString();
}

TEST_F(AiDesignWindow, aProviderWithoutAKeyLeadsToTheSettings)
{
    if (ranOnOwnBus())
        return;
    const std::shared_ptr<AiSettingsController> settings = loadedSettings();
    ASSERT_TRUE(settings);
    await(settings->setAccess(AiProvider::openai, AiAccess::apiKey));

    openDialog(true, ProjectionLayer::bible);
    app::AiDesignDialogModel* dialog = model();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(item(u"aiDesignCategory"_s)->isVisible()); // an announcement has no category
    EXPECT_TRUE(item(u"aiDesignRun"_s)->isEnabled());        // claude, with account access, is ready
    press(u"aiDesignProvider:openai"_s);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiDesignMissingKey"_s); }));
    EXPECT_FALSE(item(u"aiDesignRun"_s)->isEnabled());
    EXPECT_EQ(dialog->missingKeyText(), u"Aucune clé API pour ChatGPT (OpenAI)."_s);
    EXPECT_EQ(settings->state().settings.provider, AiProvider::claude); // chosen for this dialog only
    press(u"aiDesignOpenSettings"_s);
    ASSERT_TRUE(processEventsUntil([&] { return ended_; }));
    EXPECT_FALSE(result_);
    EXPECT_TRUE(processEventsUntil([&] { return router()->location() == u"/parametres?page=ia"_s; }));
    EXPECT_EQ(server_.connections(), 0);
}

} // namespace
} // namespace sorel::test
