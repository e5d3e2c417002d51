// The rows of the root's page table: what each page is made of. A page's snack signal is wired by the table;
// a row wires only what is particular to its page.
#include "app/app/la_sorel_app.h"

#include "app/app/read_optional.h"
#include "app/controllers/agendas/agenda_page_model.h"
#include "app/controllers/agendas/agenda_settings_model.h"
#include "app/controllers/ai/ai_settings_section_model.h"
#include "app/controllers/annotations/annotations_page_model.h"
#include "app/controllers/audio/audio_settings_page_model.h"
#include "app/controllers/backup/backup_settings_page_model.h"
#include "app/controllers/bibles/bible_page_model.h"
#include "app/controllers/library/library_page_model.h"
#include "app/controllers/library/library_video_model.h"
#include "app/controllers/media/audio_panel_model.h"
#include "app/controllers/media/media_page_model.h"
#include "app/controllers/ndi/ndi_receive_section_model.h"
#include "app/controllers/projection/projection_settings_page_model.h"
#include "app/controllers/reader/presentation_page_model.h"
#include "app/controllers/reader/reader_page_model.h"
#include "app/controllers/scores/score_editor_page_model.h"
#include "app/controllers/scores/scores_page_model.h"
#include "app/controllers/screens/screens_dialog_model.h"
#include "app/controllers/search/search_page_model.h"
#include "app/controllers/setup/setup_wizard_model.h"
#include "app/controllers/songbooks/song_linked_scores_model.h"
#include "app/controllers/templates/font_picker_model.h"
#include "app/controllers/templates/logical_field_model.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "app/controllers/templates/template_list_page_model.h"
#include "app/controllers/templates/element_properties_model.h"
#include "app/controllers/templates/animation_timeline_model.h"
#include "app/controllers/templates/motion_tab_model.h"
#include "app/controllers/templates/template_properties_model.h"
#include "app/controllers/web/browser_settings_model.h"
#include "app/services/displays.h"
#include "app/services/media/mpv_media_player.h"
#include "app/services/media/mpv_player.h"
#include "app/services/native_file_dialog.h"
#include "app/services/system_fonts.h"
#include "core/controllers/ai/ai_settings_controller.h"
#include "core/controllers/audio/audio_output_controller.h"
#include "core/controllers/backup/backup_controller.h"
#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/services/solfa/solfa_player.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/services/ndi/ndi_audio.h"
#include "core/services/ndi/ndi_receive.h"
#include "core/services/support/support_center.h"
#include "core/session/bible_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"

namespace sorel::app {

namespace {

QString textAt(const QVariantList& arguments, int index)
{
    return index < arguments.size() ? arguments.at(index).toString() : QString();
}

QStringList backupIndexExtensions() { return {QStringLiteral("bas")}; }
QStringList backupFileExtensions() { return {QStringLiteral("bas"), QStringLiteral("json")}; }

} // namespace

void LaSorelApp::addPages()
{
    using Made = std::unique_ptr<QObject>;
    pages_.add(QStringLiteral("setupWizard"), [this](const QVariantList&) -> Made {
        return std::make_unique<SetupWizardModel>(scope_.data(), &router_);
    });
    pages_.add(QStringLiteral("bible"), [this](const QVariantList& arguments) -> Made {
        return std::make_unique<BiblePageModel>(scope_.data(), textAt(arguments, 0));
    });
    // Opened on a sentence when the second argument is a number; closing records the reading position.
    pages_.add(QStringLiteral("reader"), [this](const QVariantList& arguments) -> Made {
        const QVariant sentence = arguments.value(1);
        bool number = false;
        const int id = sentence.toInt(&number);
        auto model = std::make_unique<ReaderPageModel>(scope_.data(), textAt(arguments, 0),
                                                       number && sentence.isValid() ? std::optional(id) : std::nullopt);
        connect(model.get(), &ReaderPageModel::fileSaved, this, &LaSorelApp::showSavedFile);
        return model;
    });
    pages_.add(QStringLiteral("presentation"), [this](const QVariantList& arguments) -> Made {
        return std::make_unique<PresentationPageModel>(scope_.data(), textAt(arguments, 0));
    });
    // The open message and the category a category page imposes (empty: none).
    pages_.add(QStringLiteral("library"), [this](const QVariantList& arguments) -> Made {
        return std::make_unique<LibraryPageModel>(scope_.data(), &router_, textAt(arguments, 0), textAt(arguments, 1));
    });
    pages_.add(QStringLiteral("search"), [this](const QVariantList&) -> Made {
        return std::make_unique<SearchPageModel>(scope_.data(), &router_);
    });
    pages_.add(QStringLiteral("annotations"), [this](const QVariantList&) -> Made {
        return std::make_unique<AnnotationsPageModel>(scope_.data(), &router_);
    });
    pages_.add(QStringLiteral("agenda"), [this](const QVariantList&) -> Made {
        return std::make_unique<AgendaPageModel>(scope_.data(), &router_);
    });
    // The list of the profile's own scores; where the user was in it stays in the profile's list memory.
    pages_.add(QStringLiteral("scores"), [this](const QVariantList&) -> Made {
        auto page = std::make_unique<ScoresPageModel>(ScoresPageModel::servicesOf(scope_.data(), &router_));
        connect(this, &LaSorelApp::textsChanged, page.get(), &ScoresPageModel::retranslate);
        return page;
    }, PageTable::Close::later);
    // The editor of the stored score the route names; its view goes with the route.
    pages_.add(QStringLiteral("scoreEditor"), [this](const QVariantList& arguments) -> Made {
        ScoreEditorPageModel::Services services;
        services.scores = readOptional(scope_.data(), scoresControllerProvider());
        services.settings = readOptional(scope_.data(), scoreSettingsProvider());
        services.projection = readOptional(scope_.data(), projectionControllerProvider());
        services.makePlayer = [] { return std::make_unique<SolfaPlayer>([] { return makeMpvMediaPlayer(); }); };
        services.projectionMode = [this] { return projectionMode(); };
        return std::make_unique<ScoreEditorPageModel>(std::move(services), textAt(arguments, 0));
    }, PageTable::Close::later);
    // The scores linked to the song of the song editor.
    pages_.add(QStringLiteral("linkedScores"), [this](const QVariantList&) -> Made {
        return std::make_unique<SongLinkedScoresModel>(readOptional(scope_.data(), scoresControllerProvider()),
                                                       readOptional(scope_.data(), scoreLinkIndexProvider()), &router_);
    });
    pages_.add(QStringLiteral("agendaSettings"), [this](const QVariantList&) -> Made {
        return std::make_unique<AgendaSettingsModel>(scope_.data());
    });
    // Its folder and tile width stay in the root for the run.
    pages_.add(QStringLiteral("announcements"), [this](const QVariantList&) -> Made {
        return std::make_unique<AnnouncementsPageModel>(scope_.data(), &router_, &announcementsMemory_);
    });
    // Over the displays connected now.
    pages_.add(QStringLiteral("screensDialog"), [this](const QVariantList&) -> Made {
        return std::make_unique<ScreensDialogModel>(screens_.get(), projection_.get(), Displays::all());
    });
    pages_.add(QStringLiteral("projectionSettings"), [this](const QVariantList&) -> Made {
        if (!projection_)
            rebuildMenus();
        std::unique_ptr<NdiReceiveSectionModel> reception;
        if (std::shared_ptr<NdiReceiveController> receive = readOptional(scope_.data(), ndiReceiveProvider())) {
            const std::shared_ptr<NdiOwnSource> own = readOptional(scope_.data(), ndiOwnSourceProvider());
            const std::shared_ptr<NdiSourceFinderFactory> finder
                = readOptional(scope_.data(), ndiSourceFinderProvider());
            reception = std::make_unique<NdiReceiveSectionModel>(std::move(receive), own ? *own : NdiOwnSource(),
                finder ? *finder : NdiSourceFinderFactory(), [] { return NdiReceive::process().status(); });
            connect(this, &LaSorelApp::textsChanged, reception.get(), &NdiReceiveSectionModel::retranslate);
        }
        return std::make_unique<ProjectionSettingsPageModel>(projection_.get(), screens_.get(),
            [this] { actions_.run(QStringLiteral("screens")); }, [this] { openBackgrounds(); }, std::move(reception));
    });
    // With its device-listing player and the runner's NDI sound capture, polled by the page (unavailable
    // without the runner's exports).
    pages_.add(QStringLiteral("audioSettings"), [this](const QVariantList&) -> Made {
        const std::shared_ptr<AudioOutputController> output = readOptional(scope_.data(), audioOutputProvider());
        if (!output)
            return nullptr;
        return std::make_unique<AudioSettingsPageModel>(
            output, [] { return std::shared_ptr<AudioOutputPlayer>(makeMpvPlayer()); },
            [] { return NdiSoundState{NdiAudio::process().available(), NdiAudio::process().status()}; });
    });
    pages_.add(QStringLiteral("backupSettings"), [this](const QVariantList&) -> Made { return backupSettingsPage(); });
    pages_.add(QStringLiteral("browserSettings"), [this](const QVariantList&) -> Made {
        const std::shared_ptr<WebBrowserController> browser = readOptional(scope_.data(), webBrowserProvider());
        if (!browser)
            return nullptr;
        auto section = std::make_unique<BrowserSettingsModel>(browser);
        connect(this, &LaSorelApp::textsChanged, section.get(), &BrowserSettingsModel::changed);
        return section;
    });
    pages_.add(QStringLiteral("aiSettings"), [this](const QVariantList&) -> Made {
        const std::shared_ptr<AiSettingsController> settings = readOptional(scope_.data(), aiSettingsProvider());
        if (!settings)
            return nullptr;
        auto section = std::make_unique<AiSettingsSectionModel>(settings, AiCli());
        connect(this, &LaSorelApp::textsChanged, section.get(), &AiSettingsSectionModel::changed);
        return section;
    });
    // The section chosen stays for the run.
    pages_.add(QStringLiteral("media"), [this](const QVariantList&) -> Made {
        return std::make_unique<MediaPageModel>(scope_.data(), &mediaChoice_);
    });
    // The template editor on a template (false) or an announcement (true), and the id the route names.
    pages_.add(QStringLiteral("templateEditor"), [this](const QVariantList& arguments) -> Made {
        auto page = std::make_unique<TemplateEditorPageModel>(scope_.data(), arguments.value(0).toBool(),
                                                              textAt(arguments, 1));
        QPointer<LaSorelApp> self(this);
        page->setAiDesigner([self](bool announcement, std::optional<SlideTemplate> base,
                                   std::optional<ProjectionLayer> category) -> QCoro::Task<std::optional<SlideTemplate>> {
            if (!self)
                co_return std::nullopt;
            QCoro::Task<std::optional<SlideTemplate>> asking =
                self->showAiDesignDialog(announcement, std::move(base), category);
            co_return co_await std::move(asking);
        });
        return page;
    });
    // The template list beside the editor page it belongs to (its model, the first argument).
    pages_.add(QStringLiteral("templateList"), [this](const QVariantList& arguments) -> Made {
        return std::make_unique<TemplateListPageModel>(
            scope_.data(), qobject_cast<TemplateEditorPageModel*>(arguments.value(0).value<QObject*>()));
    });
    // The editor's properties panel when no element is chosen, and the banner of one chosen element.
    pages_.add(QStringLiteral("templateProperties"), [this](const QVariantList& arguments) -> Made {
        return std::make_unique<TemplatePropertiesModel>(
            scope_.data(), qobject_cast<TemplateEditorPageModel*>(arguments.value(0).value<QObject*>()));
    });
    // The properties panel of the chosen elements, over the editor page it belongs to (the first argument); it goes
    // on a later turn, once the controls reading it have gone with its view.
    pages_.add(QStringLiteral("elementProperties"), [](const QVariantList& arguments) -> Made {
        auto* editorPage = qobject_cast<TemplateEditorPageModel*>(arguments.value(0).value<QObject*>());
        return editorPage ? std::make_unique<ElementPropertiesModel>(editorPage) : nullptr;
    }, PageTable::Close::later);
    // The keyframes and motion options of the properties panel's "Animation" tab.
    pages_.add(QStringLiteral("motionTab"), [](const QVariantList& arguments) -> Made {
        auto* editorPage = qobject_cast<TemplateEditorPageModel*>(arguments.value(0).value<QObject*>());
        return editorPage ? std::make_unique<MotionTabModel>(editorPage) : nullptr;
    }, PageTable::Close::later);
    // The animation timeline under the editor page's canvas (the first argument), while the page shows it.
    pages_.add(QStringLiteral("animationTimeline"), [](const QVariantList& arguments) -> Made {
        auto* editorPage = qobject_cast<TemplateEditorPageModel*>(arguments.value(0).value<QObject*>());
        return editorPage ? std::make_unique<AnimationTimelineModel>(editorPage) : nullptr;
    }, PageTable::Close::later);
    // The media page's panels, made anew each time a panel is shown. The video panel's view is still being
    // destroyed when it closes it: its hold on the library video player goes on a later turn.
    pages_.add(QStringLiteral("audioPanel"), [this](const QVariantList&) -> Made {
        return std::make_unique<AudioPanelModel>(scope_.data());
    });
    pages_.add(QStringLiteral("videoPanel"), [this](const QVariantList&) -> Made {
        return std::make_unique<LibraryVideoModel>(scope_.data());
    }, PageTable::Close::later);
    // The rows of the font picker, the current family (the first argument) first when it is not installed.
    pages_.add(QStringLiteral("fontPicker"), [](const QVariantList& arguments) -> Made {
        const QString current = textAt(arguments, 0);
        return std::make_unique<FontPickerModel>(SystemFonts::instance().withCurrent(current), current);
    });
    // The text field of one text element, with the agendas' block names among the logical names.
    pages_.add(QStringLiteral("logicalField"), [this](const QVariantList&) -> Made {
        return std::make_unique<LogicalFieldModel>(scope_.data());
    });
}

std::unique_ptr<QObject> LaSorelApp::backupSettingsPage()
{
    if (!backup_)
        return nullptr;
    QPointer<LaSorelApp> self(this);
    BackupSettingsPageModel::Hooks hooks;
    hooks.pick = [self](bool index, QString folder) -> QCoro::Task<QStringList> {
        NativeFileDialog dialog;
        if (!dialog.available()) {
            if (self)
                Q_EMIT self->snack(sorel::tr(QStringLiteral("Aucun sélecteur de fichiers n'est disponible.")));
            co_return {};
        }
        // Awaited tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
        QStringList chosen;
        if (index) {
            QCoro::Task<std::optional<QString>> asking = dialog.openFile(
                backupIndexExtensions(), sorel::tr(QStringLiteral("Configuration générale (config_gen.bas)")),
                sorel::tr(QStringLiteral("Tout importer (config_gen.bas)…")), folder);
            const std::optional<QString> one = co_await std::move(asking);
            if (one)
                chosen.append(*one);
        } else {
            QCoro::Task<QStringList> asking = dialog.openFiles(
                backupFileExtensions(), sorel::tr(QStringLiteral("Fichiers La Sorel (.bas), Bibles et cantiques (.json)")),
                sorel::tr(QStringLiteral("Importer des fichiers…")), folder);
            chosen = co_await std::move(asking);
        }
        co_return chosen;
    };
    hooks.confirmImportAll = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto* confirmation = static_cast<ImportAllConfirmation*>(self->importConfirmationObject());
        QCoro::Task<bool> asking = confirmation->confirmImportAll();
        co_return co_await std::move(asking);
    };
    hooks.snack = [self](const QString& text) {
        if (self)
            Q_EMIT self->snack(text);
    };
    hooks.openUrl = [](const QString& url) { SupportCenter::openUrl(url); };
    return std::make_unique<BackupSettingsPageModel>(backup_, std::move(hooks));
}

} // namespace sorel::app
