/*
 * Supplies the texts, edits and sample frames behind a projection settings page, as functions that
 * keep no state. The transition functions share one convention: a target layer means that layer's
 * own transition, and no target means the default one. An edit reads the value with
 * editedTransition and puts it back with withEditedTransition, which returns new settings for the
 * caller to adopt. The preview functions build on the same calls, with fixed Bible verses as
 * content.
 */
#include "core/models/projection/projection_settings_page.h"

#include "core/app/translations.h"

#include <QColor>
#include <QStringList>

#include <algorithm>

namespace sorel {

namespace {

ProjectedContent sampleContent(ProjectionLayer layer, const QString& key, const QString& title, const QString& text)
{
    ProjectedContent content;
    content.layer = layer;
    content.key = key;
    content.title = title;
    content.bands.push_back(ProjectedBand{QStringLiteral("fr"), text, false, {}, false});
    return content;
}

} // namespace

// The sentence goes to tr whole, with named placeholders, so a translation can put the screens and
// the look in another order. Screen names keep the order of setup.active().
QString activeOutputsText(const ScreenSetup& setup)
{
    const std::vector<OutputScreen> active = setup.active();
    if (active.empty())
        return tr(QStringLiteral("Aucun écran actif"));
    QStringList names;
    for (const OutputScreen& screen : active)
        names << screen.name;
    return tr(QStringLiteral("{ecrans} · look « {look} »"),
        {{QStringLiteral("ecrans"), names.join(QStringLiteral(", "))}, {QStringLiteral("look"), setup.look().name}});
}

QString backgroundText(const ProjectionSettings& settings)
{
    switch (settings.background) {
    case ProjectionBackground::color:
        // Just an alpha of zero counts as transparent; a partly transparent colour is still
        // described as plain.
        return tr(qAlpha(settings.bgColor) == 0 ? QStringLiteral("Transparent") : QStringLiteral("Couleur unie"));
    case ProjectionBackground::image:
        // Named gradients must be tested first: backgroundGradient accepts their keys too, so
        // "ciel" would otherwise be described as a catalogue gradient and lose its name.
        for (const NamedGradient& gradient : namedGradients())
            if (settings.bgImage == QLatin1String(gradient.key))
                return tr(QStringLiteral("Modèle « {nom} »"),
                    {{QStringLiteral("nom"), tr(QString::fromUtf8(gradient.label))}});
        if (backgroundGradient(settings.bgImage))
            return tr(QStringLiteral("Dégradé du Catalogue"));
        // Reached by elimination: the key is no gradient, and no file is looked up.
        return tr(QStringLiteral("Image importée"));
    case ProjectionBackground::video:
        return tr(QStringLiteral("Vidéo"));
    }
    return {};
}

// Language slots and display survive the reset; the rest, including transitions per layer,
// template and last message, returns to its default. A new field is reset too unless it is copied
// here.
ProjectionSettings resetProjectionSettings(const ProjectionSettings& current)
{
    ProjectionSettings reset;
    reset.languageSlots = current.languageSlots;
    reset.display = current.display;
    return reset;
}

// The functions below do not check this, so a caller offering a choice of layers has to apply it.
bool isTransitionTarget(ProjectionLayer layer)
{
    return layer == ProjectionLayer::cantiques || layer == ProjectionLayer::bible
           || layer == ProjectionLayer::citations || layer == ProjectionLayer::agenda;
}

ProjectionTransition editedTransition(const ProjectionSettings& settings, std::optional<ProjectionLayer> target)
{
    return target ? settings.transitionOf(*target) : settings.defaultTransition();
}

// Tells apart what transitionOf cannot: a layer whose own transition happens to equal the default,
// and a layer that merely follows it.
bool hasOwnTransition(const ProjectionSettings& settings, ProjectionLayer layer)
{
    return std::any_of(settings.transitions.begin(), settings.transitions.end(),
        [layer](const auto& entry) { return entry.first == layer; });
}

ProjectionSettings withEditedTransition(const ProjectionSettings& settings, std::optional<ProjectionLayer> target,
    const ProjectionTransition& transition)
{
    return target ? settings.withTransition(*target, transition) : settings.withDefaultTransition(transition);
}

// Turning it on copies the present default into the layer, which then stops following it; any
// transition the layer already had is replaced. Turning it off removes the entry.
ProjectionSettings withOwnTransition(const ProjectionSettings& settings, ProjectionLayer layer, bool own)
{
    return settings.withTransition(layer, own ? std::optional(settings.defaultTransition()) : std::nullopt);
}

// Limits the value for the slider alone; a stored duration may lie outside the slider's span.
std::int64_t transitionSliderMs(std::int64_t durationMs)
{
    return std::clamp(durationMs, transitionSliderMinMs, transitionSliderMaxMs);
}

QString transitionSecondsText(std::int64_t durationMs)
{
    // QString::number writes a point whatever the locale, so the replacement is reliable: 1250
    // gives "1,25 s".
    return QString::number(double(durationMs) / 1000.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
           + QStringLiteral(" s");
}

ProjectionLayer transitionPreviewLayer(std::optional<ProjectionLayer> target)
{
    return target.value_or(ProjectionLayer::citations);
}

ProjectionSettings transitionPreviewSettings(const ProjectionSettings& settings, std::optional<ProjectionLayer> target,
    const ProjectionTransition& transition)
{
    // The transition is installed as the layer's own, so a default being edited shows in the
    // preview even when citations has its own entry. The result is meant for the preview, not for
    // saving.
    return settings.withTransition(transitionPreviewLayer(target), transition);
}

// Alternating flip gives two frames that differ in key, title and text, so going from one to the
// other is a real change of content.
ScreenFrame transitionPreviewFrame(ProjectionLayer layer, bool flip)
{
    const QString reference = flip ? QStringLiteral("Jean 3:16") : QStringLiteral("Psaume 23:1");
    const QString text = flip ? QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique.")
                              : QStringLiteral("L'Éternel est mon berger : je ne manquerai de rien.");
    ScreenFrame frame;
    frame.contents.emplace(
        layer, sampleContent(layer, QStringLiteral("apercu-transition-") + reference, reference, text));
    return frame;
}

ScreenFrame mainPreviewSampleFrame(const ScreenFrame& background)
{
    return background.withContents(std::nullopt,
        {{ProjectionLayer::citations,
            sampleContent(ProjectionLayer::citations, QStringLiteral("exemple"), QStringLiteral("Genèse 1:1"),
                QStringLiteral("Au commencement, Dieu créa les cieux et la terre."))}});
}

} // namespace sorel
