/*
 * Builds the models behind the score dialogs from services looked up in the provider scope, and
 * supplies the choice lists beside them. Scope and router are held by weak pointers, and the
 * callbacks that reach back to this object hold it weakly too, so a model or a running task may
 * outlive it. A linked song goes from its model's callback into `openLinkedSong`, which gathers
 * the services and starts a detached task; navigation and messages return through the callbacks
 * passed along.
 */
#include "app/controllers/scores/score_dialogs.h"

#include "app/app/read_optional.h"
#include "app/controllers/scores/linked_song_model.h"
#include "app/controllers/scores/new_score_dialog_model.h"
#include "app/controllers/scores/score_import_flow.h"
#include "app/controllers/scores/score_song_link_model.h"
#include "app/controllers/scores/score_themes_model.h"
#include "core/app/router.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/scores/open_linked_song.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/scores/score_choices.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/session/profile_providers.h"

#include <QQmlEngine>

namespace sorel::app {

namespace {

// The QML side holds the model through its owner; the engine must not collect it.
template <typename Model>
Model* owned(Model* model)
{
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

} // namespace

ScoreDialogs::ScoreDialogs(ProviderScope* scope, Router* router, std::function<QString()> language, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , router_(router)
    , language_(std::move(language))
{
}

QStringList ScoreDialogs::languages() const { return scoreLanguageChoices(); }
QStringList ScoreDialogs::hymnTypes() const { return scoreHymnTypeChoices(); }
QStringList ScoreDialogs::times() const { return scoreTimeChoices(); }

QVariantList ScoreDialogs::keys() const
{
    QVariantList keys;
    for (const QString& key : solfaKeyNames())
        keys.append(QVariantMap{{QStringLiteral("value"), key}, {QStringLiteral("text"), scoreKeyChoiceText(key)}});
    return keys;
}

QStringList ScoreDialogs::choiceValues(const QString& value, const QStringList& choices) const
{
    return scoreChoiceValues(value, choices);
}

QStringList ScoreDialogs::knownThemes() const
{
    // Without a scores controller the suggestions fall back to the built-in themes, so the theme
    // field still has something to offer.
    const std::shared_ptr<ScoresController> scores = readOptional(scope_.data(), scoresControllerProvider());
    return scores ? scores->knownThemes() : ScoresController::builtInThemes();
}

QObject* ScoreDialogs::newThemes(const QStringList& themes, const QStringList& suggestions, QObject* owner)
{
    return owned(new ScoreThemesModel(themes, suggestions, owner));
}

QObject* ScoreDialogs::newSongLink(const QString& songbook, const QString& songGuid, QObject* owner)
{
    // The store is looked up once, here, and the loader shares its ownership: a load asked for
    // later uses this same store. Without a store, a load ends with a null songbook instead of
    // failing.
    const std::shared_ptr<SongbookStore> store = readOptional(scope_.data(), songbookStoreProvider());
    ScoreSongLinkModel::Load load = [store](QString code) -> QCoro::Task<std::shared_ptr<Songbook>> {
        if (!store)
            co_return std::shared_ptr<Songbook>();
        co_return co_await store->load(code);
    };
    return owned(new ScoreSongLinkModel(songbook, songGuid, readOptional(scope_.data(), installedSongbooksProvider()),
                                        std::move(load), owner));
}

QObject* ScoreDialogs::newLinkedSong(QObject* owner)
{
    QPointer<ProviderScope> scope = scope_;
    QPointer<ScoreDialogs> self(this);
    // The guids are looked up again at each call of the callback, not fixed when the model is
    // made. Both callbacks go through weak pointers because the model belongs to `owner` and may
    // outlast this object.
    return owned(new LinkedSongModel(
        [scope](const QString& songbook) { return readOptional(scope.data(), songbookGuidsProvider(songbook)); },
        [self](const QString& songbook, const QString& songGuid, QObject* asker) {
            if (self)
                self->openLinkedSong(songbook, songGuid, asker);
        },
        owner));
}

QObject* ScoreDialogs::newScoreForm(QObject* owner)
{
    return owned(new NewScoreDialogModel(readOptional(scope_.data(), scoresControllerProvider()), router_.data(), owner));
}

QObject* ScoreDialogs::newScoreImport(QObject* owner)
{
    QPointer<ScoreDialogs> self(this);
    return owned(new ScoreImportFlow(scope_.data(), router_.data(), [self](const QString& text) {
        if (self)
            emit self->snack(text);
    }, owner));
}

void ScoreDialogs::openLinkedSong(const QString& songbook, const QString& songGuid, QObject* asker)
{
    // Without a songbook store the request ends here silently, with no navigation and no message.
    const std::shared_ptr<SongbookStore> store = readOptional(scope_.data(), songbookStoreProvider());
    if (!store)
        return;
    QPointer<ProviderScope> scope = scope_;
    QPointer<Router> router = router_;
    QPointer<ScoreDialogs> self(this);
    QPointer<QObject> asking(asker);
    // The task runs detached, so what it may reach later is held weakly: once the router or this
    // object is gone, its callback does nothing. The store is shared and stays alive with the
    // opening. The last callback tells the task whether the asking control still exists. The
    // language is read now, for this opening, with "fr" when no language function was given.
    LinkedSongOpening opening{
        store,
        [scope](const QString& category) { return readOptional(scope.data(), songbookControllerProvider(category)); },
        [router](const QString& location) {
            if (router)
                router->go(location);
        },
        [self](const QString& text) {
            if (self)
                emit self->snack(text);
        },
        [asking] { return !asking.isNull(); },
        language_ ? language_() : QStringLiteral("fr"),
    };
    runDetached(sorel::openLinkedSong(std::move(opening), songbook, songGuid));
}

} // namespace sorel::app

#include "moc_score_dialogs.cpp"
