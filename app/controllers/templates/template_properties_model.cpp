/*
 * Turns the editor page's working copy into two maps for the view and sends the view's edits back
 * to it. Both maps are rebuilt from the editor at every read, and nothing of the template is
 * cached here; only the agenda-derived samples are kept, refreshed when the agendas change. They
 * exclude each other: the template map is shown while no element is chosen, the banner while
 * exactly one is. The setters emit nothing themselves, since the editor's own change signal comes
 * back as `changed`.
 */
#include "app/controllers/templates/template_properties_model.h"

#include "app/app/read_optional.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/translations.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/templates/text_fields.h"

namespace sorel::app {

// Without an editor page nothing is connected and both maps stay at shown = false. The agendas are
// optional: when they can't be read, the banner still works with the labels of templateFields()
// alone.
TemplatePropertiesModel::TemplatePropertiesModel(ProviderScope* scope, TemplateEditorPageModel* editorPage,
                                                 QObject* parent)
    : QObject(parent)
    , editorPage_(editorPage)
    , agendas_(readOptional(scope, agendaControllerProvider()))
{
    if (!editorPage)
        return;
    connect(&editorPage->editor(), &TemplateEditor::changed, this, &TemplatePropertiesModel::changed);
    if (agendas_) {
        // The first sync fills the samples before anyone can listen, so its result is dropped;
        // later ones emit only when sync reports a difference, which spares the view agenda
        // changes that don't touch the samples.
        samples_.sync(agendas_->state());
        connect(agendas_.get(), &StateNotifierBase::stateChanged, this, [this] {
            if (samples_.sync(agendas_->state()))
                emit changed();
        });
    }
}

QVariantMap TemplatePropertiesModel::templateMap() const
{
    // The two branches have different types, so the conditional yields a temporary optional that
    // this reference keeps alive to the end of the method. The page is held by a QPointer and may
    // already be gone, which reads like having no open template.
    const std::optional<SlideTemplate>& t = editorPage_ ? editorPage_->editor().workingCopy() : std::nullopt;
    if (!t)
        return {{QStringLiteral("shown"), false}};
    // A category that names no projection layer gives an empty text and leaves the rest of the map
    // intact.
    const std::optional<ProjectionLayer> layer = projectionLayerFromName(t->category);
    return {{QStringLiteral("shown"), editorPage_->editor().element() == nullptr},
            {QStringLiteral("id"), t->id},
            {QStringLiteral("name"), t->name},
            {QStringLiteral("background"), t->background},
            {QStringLiteral("alwaysVisible"), t->alwaysVisible},
            {QStringLiteral("category"), layer ? sorel::tr(projectionLayerLabel(*layer)) : QString()}};
}

QVariantMap TemplatePropertiesModel::banner() const
{
    const TemplateEditor* editor = editorPage_ ? &editorPage_->editor() : nullptr;
    const TemplateElement* e = editor ? editor->element() : nullptr;
    // A non-null element implies a non-null editor, so others() can be called after the first
    // test. With further elements selected the banner hides, as it could describe only one of
    // them.
    if (!e || !editor->others().isEmpty())
        return {{QStringLiteral("shown"), false}};
    const ElementBinding binding = bindingOf(*e);
    QString badge = sorel::tr(label(binding));
    QString description;
    switch (binding) {
    case ElementBinding::freeText:
        description = sorel::tr(QStringLiteral("Texte libre : écrit dans le modèle (double-clic pour écrire) ; un nom "
                                               "logique se choisit dans Texte"));
        break;
    case ElementBinding::linked: {
        badge = sorel::tr(QStringLiteral("Lié"));
        const QString placeholder = e->text.trimmed();
        QString named;
        // Neither loop stops at a match, so the last one wins and a block label from the agendas
        // replaces a fixed field's label for the same placeholder. The element's text is trimmed
        // first because the comparison is exact.
        for (const auto& [field, text] : templateFields())
            if (field == placeholder)
                named = text;
        for (const auto& [field, text] : samples_.blockLabels())
            if (field == placeholder)
                named = text;
        // The label comes first, then the logical name after the dot; a placeholder found in
        // neither list gets the generic "Nom logique" in place of its label.
        description = (named.isEmpty() ? sorel::tr(QStringLiteral("Nom logique")) : sorel::tr(named))
            + QStringLiteral("  ·  ") + logicalNameOf(*e).value_or(QString());
        break;
    }
    case ElementBinding::freeImage:
        description = sorel::tr(QStringLiteral("Image libre (choisie dans ce modèle)"));
        break;
    case ElementBinding::audio:
        badge = sorel::tr(QStringLiteral("Lié"));
        description = sorel::tr(QStringLiteral("Lié à l'audio en lecture (Médiathèque › Audios)"));
        break;
    case ElementBinding::function:
        description = sorel::tr(QStringLiteral("{fonction} (onglet Texte › Fonction)"),
                                {{QStringLiteral("fonction"), sorel::tr(label(e->textFn))}});
        break;
    case ElementBinding::shape:
        description = sorel::tr(QStringLiteral("Forme dessinée (double-clic : y écrire un texte)"));
        break;
    }
    // Indexed by the enum's numeric value, so the order here must follow ElementBinding and a new
    // binding needs its entry at the same position.
    static const char* const kinds[] = {"freeText", "linked", "freeImage", "audio", "function", "shape"};
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("kind"), QString::fromLatin1(kinds[int(binding)])},
            {QStringLiteral("badge"), badge},
            {QStringLiteral("description"), description},
            {QStringLiteral("accent"), binding == ElementBinding::linked || binding == ElementBinding::audio}};
}

void TemplatePropertiesModel::setName(const QString& typed)
{
    // Trimming comes before both tests: " Title " typed over "Title" counts as unchanged and makes
    // no edit.
    const QString name = typed.trimmed();
    if (!editorPage_ || name.isEmpty() || !editorPage_->editor().workingCopy()
        || editorPage_->editor().workingCopy()->name == name)
        return;
    editorPage_->editor().edit([&](const SlideTemplate& t) { return t.copyWith({}, name); });
}

void TemplatePropertiesModel::setBackground(bool on)
{
    // Setting the value the template already has makes no edit, so a control that writes back what
    // it just read adds no step. The flag's place in copyWith is what selects the field: fourth
    // here, fifth for alwaysVisible.
    if (editorPage_ && editorPage_->editor().workingCopy() && editorPage_->editor().workingCopy()->background != on)
        editorPage_->editor().edit([&](const SlideTemplate& t) { return t.copyWith({}, {}, {}, on); });
}

void TemplatePropertiesModel::setAlwaysVisible(bool on)
{
    if (editorPage_ && editorPage_->editor().workingCopy() && editorPage_->editor().workingCopy()->alwaysVisible != on)
        editorPage_->editor().edit([&](const SlideTemplate& t) { return t.copyWith({}, {}, {}, {}, on); });
}

} // namespace sorel::app
