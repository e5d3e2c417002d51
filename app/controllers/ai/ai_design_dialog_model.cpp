/*
 * Turns a typed request into a slide template through AiDesigner, for a new template, a new
 * announcement or a change to an existing one. run() checks the state and the prompt, then starts
 * the coroutine running(), which builds the request from the members and comes back with a
 * template or an error text. A failure leaves the model open for another run(); a success, close()
 * and openSettings() go through finish(), which ends it for good. While busy_ is set the prompt,
 * category and provider cannot change, and ended_ and alive_ make a late answer harmless.
 */
#include "app/controllers/ai/ai_design_dialog_model.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/ai/ai_settings_controller.h"
#include "core/models/templates/announcement_presets.h"
#include "core/services/ai/ai_designer.h"

#include <QVariantMap>

namespace sorel::app {

namespace {

// Keep this list and the next at the same length. suggestions() picks one with the conditional
// operator, which yields an array only when both have the same type, here three pointers each;
// with three and four entries both would decay to pointers and its range-for would not compile.
const char* const templateSuggestions[] = {
    "Verset biblique élégant : bandeau sombre en bas, référence en doré, entrée en fondu",
    "Paroles de cantique plein écran, dégradé bleu nuit, texte blanc centré",
    "Citation de sermon sobre avec guillemets décoratifs et titre en petit"};
const char* const announcementSuggestions[] = {
    "Bienvenue au culte de ce dimanche, avec l'heure et un effet de lumière",
    "Compte à rebours de 5 minutes avant le début du culte",
    "Annonce de la réunion de prière mercredi à 18 h, style moderne et chaleureux"};

// The layers a new template can be made for in the dialog, after "Toutes catégories".
constexpr ProjectionLayer offeredLayers[] = {ProjectionLayer::audio, ProjectionLayer::agenda, ProjectionLayer::cantiques,
                                             ProjectionLayer::bible, ProjectionLayer::citations};

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

AiDesignDialogModel::AiDesignDialogModel(std::shared_ptr<AiSettingsController> settings, bool announcement,
                                         std::optional<SlideTemplate> base, std::optional<ProjectionLayer> category,
                                         AiEndpoints endpoints, AiCli cli, AiTransportLimits limits, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , announcement_(announcement)
    , base_(std::move(base))
    , endpoints_(std::move(endpoints))
    , cli_(cli)
    , limits_(limits)
{
    const auto offered = [](std::optional<ProjectionLayer> layer) {
        return layer && std::find(std::begin(offeredLayers), std::end(offeredLayers), *layer) != std::end(offeredLayers);
    };
    // The base's category is taken even when offeredLayers lacks it, since no list is shown for a
    // base and setCategory() ignores it. The category passed in has to be an offered one, or
    // category_ stays empty, which category() reports as "".
    if (base_ && base_->category)
        category_ = projectionLayerFromName(base_->category);
    else if (offered(category))
        category_ = category; // a new template starts on the editor's category when the list offers it
    // The controller may be null: the model then works with a default AiSettings. Otherwise a key
    // stored or removed elsewhere reaches ready() and the texts through this signal.
    if (settings_)
        connect(settings_.get(), &AiSettingsController::stateChanged, this, &AiDesignDialogModel::changed);
}

// running() may still be suspended in the designer when the model goes. It holds its own copy of
// this shared flag and reads it before any member, so it can end without using the destroyed
// object.
AiDesignDialogModel::~AiDesignDialogModel()
{
    *alive_ = false;
}

AiSettings AiDesignDialogModel::shownSettings() const
{
    // While the record loads, or when it could not be read, the dialog works with the default record.
    return settings_ ? settings_->state().settings : AiSettings();
}

// provider_ overrides the stored choice in this dialog only. With Claude stored and
// setProvider("openai") called, this gives OpenAI while the settings record keeps Claude; ready(),
// the texts and the run follow it.
AiProvider AiDesignDialogModel::inUse() const
{
    return provider_.value_or(shownSettings().provider);
}

QString AiDesignDialogModel::title() const
{
    return base_ ? sorel::tr(QStringLiteral("Modifier avec l'IA")) : sorel::tr(QStringLiteral("Créer avec l'IA"));
}

QString AiDesignDialogModel::explanation() const
{
    if (base_)
        return sorel::tr(QStringLiteral("Décrivez les changements à apporter à « {nom} ». Annulation possible (Ctrl+Z)."),
                  {{QStringLiteral("nom"), base_->name}});
    return announcement_ ? sorel::tr(QStringLiteral("Décrivez l'annonce voulue : style, couleurs, textes, animations. Le "
                                             "résultat arrive dans la liste et reste modifiable dans l'Éditeur."))
                         : sorel::tr(QStringLiteral("Décrivez le modèle voulu : style, couleurs, textes, animations. Le résultat "
                                             "arrive dans la liste et reste modifiable dans l'Éditeur."));
}

QString AiDesignDialogModel::actionText() const
{
    return base_ ? sorel::tr(QStringLiteral("Modifier")) : sorel::tr(QStringLiteral("Créer"));
}

QVariantMap AiDesignDialogModel::labels() const
{
    return {{QStringLiteral("request"), sorel::tr(QStringLiteral("Consigne"))},
            {QStringLiteral("cancel"), sorel::tr(QStringLiteral("Annuler"))},
            {QStringLiteral("openSettings"), sorel::tr(QStringLiteral("Ouvrir les réglages"))}};
}

QStringList AiDesignDialogModel::suggestions() const
{
    QStringList out;
    if (base_)
        return out;
    for (const char* text : announcement_ ? announcementSuggestions : templateSuggestions)
        out << sorel::tr(u8(text));
    return out;
}

// The first row has an empty name, the same value category() returns when no layer is chosen, so
// the view can match the current row by name.
QVariantList AiDesignDialogModel::categories() const
{
    QVariantList out{QVariantMap{{QStringLiteral("name"), QString()},
                                 {QStringLiteral("label"), sorel::tr(QStringLiteral("Toutes catégories"))}}};
    for (const ProjectionLayer layer : offeredLayers)
        out << QVariantMap{{QStringLiteral("name"), projectionLayerName(layer)},
                           {QStringLiteral("label"), sorel::tr(projectionLayerLabel(layer))}};
    return out;
}

QString AiDesignDialogModel::category() const
{
    return category_ ? projectionLayerName(*category_) : QString();
}

QVariantList AiDesignDialogModel::providers() const
{
    QVariantList out;
    for (const AiProvider provider : aiProviders())
        out << QVariantMap{{QStringLiteral("name"), aiProviderInfo(provider).name},
                           {QStringLiteral("label"), aiProviderInfo(provider).label}};
    return out;
}

QString AiDesignDialogModel::provider() const
{
    return aiProviderInfo(inUse()).name;
}

bool AiDesignDialogModel::ready() const
{
    return shownSettings().ready(inUse());
}

QString AiDesignDialogModel::missingKeyText() const
{
    return sorel::tr(QStringLiteral("Aucune clé API pour {fournisseur}."),
              {{QStringLiteral("fournisseur"), aiProviderInfo(inUse()).label}});
}

QString AiDesignDialogModel::progressText() const
{
    const TrArgs args{{QStringLiteral("fournisseur"), aiProviderInfo(inUse()).label}};
    return announcement_ ? sorel::tr(QStringLiteral("{fournisseur} dessine votre annonce… (jusqu'à une minute)"), args)
                         : sorel::tr(QStringLiteral("{fournisseur} dessine votre modèle… (jusqu'à une minute)"), args);
}

// An equal text is dropped before the signal, so a view that writes its field back on
// promptChanged does not loop.
void AiDesignDialogModel::setPrompt(const QString& text)
{
    if (busy_ || text == prompt_)
        return;
    prompt_ = text;
    Q_EMIT promptChanged();
}

// With three suggestions, indexes 0 to 2 are accepted and 3 is ignored; with a base the list is
// empty, so no index passes. The translated text replaces whatever was typed.
void AiDesignDialogModel::pickSuggestion(int index)
{
    const QStringList all = suggestions();
    if (!busy_ && index >= 0 && index < all.size())
        setPrompt(all[index]);
}

void AiDesignDialogModel::setCategory(const QString& name)
{
    if (busy_ || !showsCategory())
        return;
    const std::optional<ProjectionLayer> layer = projectionLayerFromName(name);
    const bool offered = layer && std::find(std::begin(offeredLayers), std::end(offeredLayers), *layer)
                                      != std::end(offeredLayers);
    // A name that gives none of the offered layers is not refused: it resets the choice to no
    // category.
    category_ = offered ? layer : std::nullopt;
    Q_EMIT changed();
}

void AiDesignDialogModel::setProvider(const QString& name)
{
    if (busy_)
        return;
    provider_ = aiProviderByName(name);
    Q_EMIT changed();
}

void AiDesignDialogModel::run()
{
    if (busy_ || ended_ || !ready())
        return;
    if (prompt_.trimmed().isEmpty()) {
        error_ = sorel::tr(QStringLiteral("Décrivez ce que vous voulez."));
        Q_EMIT changed();
        return;
    }
    // busy_ is raised before the signal and before the coroutine starts, so a second run() called
    // from a slot returns at once. The settings and the provider go in by value and stay fixed for
    // this run even if the record changes meanwhile.
    busy_ = true;
    error_.clear();
    Q_EMIT changed();
    runDetached(running(shownSettings(), inUse()));
}

QCoro::Task<> AiDesignDialogModel::running(AiSettings settings, AiProvider provider)
{
    // Copied into the coroutine before the first co_await, because afterwards the model, and
    // alive_ with it, may be gone.
    const std::shared_ptr<bool> alive = alive_;
    AiRequest request;
    request.prompt = prompt_;
    request.announcement = announcement_;
    request.category = announcement_ ? std::nullopt : category_;
    request.base = base_;
    // A new designer, and so a new HTTP client, for each request; it keeps what it needs while it runs.
    // The prompt's example is the first built-in announcement design that can be shown to the model.
    const AiDesigner designer(std::move(settings), webTransport(limits_), AiDesigner::cliAskThrough(cli_), endpoints_,
                              announcementPresets([] { return QStringLiteral("exemple"); }));
    std::optional<SlideTemplate> designed;
    QString failure;
    try {
        designed = co_await designer.design(std::move(request), provider);
    } catch (const AiException& e) {
        // An AiException carries a text that is shown as it stands; the other errors get the
        // "Erreur inattendue" prefix and go through boundedText(). In each case designed stays
        // empty, which is what marks the failure below.
        failure = e.message();
    } catch (const SorelError& e) {
        failure = sorel::tr(QStringLiteral("Erreur inattendue : {e}"), {{QStringLiteral("e"), boundedText(e.message())}});
    } catch (const std::exception& e) {
        failure = sorel::tr(QStringLiteral("Erreur inattendue : {e}"), {{QStringLiteral("e"), boundedText(QString::fromUtf8(e.what()))}});
    }
    // The flag is tested first, since ended_ is a member and must not be read once the model is
    // destroyed. The second test covers a model that was closed but still exists.
    if (!*alive || ended_)
        co_return;
    busy_ = false;
    if (designed) {
        // Stored before finish(), so that a slot on done already finds the template in result().
        result_ = std::move(designed);
        finish();
        co_return;
    }
    error_ = failure;
    Q_EMIT changed();
}

// Lowering busy_ first lets the changed signal of finish() show the model at rest. The request is
// not cancelled here: it runs on, and ended_ makes running() discard what it brings.
void AiDesignDialogModel::close()
{
    if (busy_ && !ended_) {
        // The running request's answer will be dropped.
        busy_ = false;
    }
    finish();
}

void AiDesignDialogModel::openSettings()
{
    if (ended_)
        return;
    // Ending first means that done is emitted before settingsRequested.
    finish();
    Q_EMIT settingsRequested(QStringLiteral("/parametres?page=ia"));
}

// ended_ is set before the signals, so a slot that calls close() in response returns here and done
// is not emitted twice.
void AiDesignDialogModel::finish()
{
    if (ended_)
        return;
    ended_ = true;
    Q_EMIT changed();
    Q_EMIT done();
}

} // namespace sorel::app
