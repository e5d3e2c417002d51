/*
 * Builds and caches the example data that templates are drawn with in the editor. sync turns the
 * agendas' named blocks into field values and placeholder labels; sample merges the values into a
 * category's example data, still derives a motionless copy from it, and scene joins either one to
 * a template, its layer and its contents. When sync finds other values or labels it empties both
 * data caches, so the next request builds them anew.
 */
#include "core/controllers/templates/editor_samples.h"

#include "core/controllers/screens/screen_editing.h"
#include "core/models/agendas/agenda.h"
#include "core/models/templates/standard_templates.h"
#include "core/models/templates/text_fields.h"

#include <algorithm>

namespace sorel {

namespace {

bool isStandardField(const QString& placeholder)
{
    const auto& fields = templateFields();
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == placeholder; });
}

void put(EditorSamples::Entries& entries, const QString& key, const QString& value)
{
    // A linear search keeps the entries in the order they were first seen: a repeated key takes
    // the newer value but keeps its place.
    for (auto& [k, v] : entries)
        if (k == key) {
            v = value;
            return;
        }
    entries.emplace_back(key, value);
}

} // namespace

QDateTime EditorSamples::now()
{
    return QDateTime(QDate(2026, 1, 4), QTime(10, 0));
}

QString EditorSamples::blocksKey(const AgendaState& state)
{
    // Control characters separate the parts, so a comma or a line break inside a block's text does
    // not blur where one part ends.
    QStringList parts;
    for (const Agenda& agenda : state.agendas)
        for (const AgendaBlock& block : agenda.blocks)
            if (!block.name.trimmed().isEmpty())
                parts << QStringList{agendaKindName(agenda.kind), agendaFieldName(block.name), block.name, block.text}
                             .join(QChar(1));
    return parts.join(QChar(2));
}

bool EditorSamples::sync(const AgendaState& state)
{
    const QString key = blocksKey(state);
    if (synced_ == key)
        return false;
    // Stored before the lists are compared, so a state that changes the key but neither list is
    // not worked through twice. New text in the second block of one field name is such a case.
    synced_ = key;
    Entries values;
    Entries labels;
    for (const Agenda& agenda : state.agendas)
        for (const AgendaBlock& block : agenda.blocks) {
            if (block.name.trimmed().isEmpty())
                continue;
            const QString field = agendaFieldName(block.name);
            // Here the first block of a field name wins, while put lets the last one win for the
            // labels below.
            if (std::none_of(values.begin(), values.end(), [&](const auto& v) { return v.first == field; }))
                values.emplace_back(field, block.text.trimmed().isEmpty() ? block.name : block.text);
            for (const QString& scope : {agendaKindName(agenda.kind), QStringLiteral("tous")}) {
                // Both markers are filled in one call, so a "%2" inside the scope is not taken for
                // a marker. A block also gets a placeholder under "tous", whatever its agenda's
                // kind.
                const QString placeholder = QStringLiteral("{agendas.%1.%2}").arg(scope, field);
                if (!isStandardField(placeholder))
                    put(labels, placeholder,
                        QStringLiteral("Agendas › %1 › bloc « %2 »").arg(scope, block.name));
            }
        }
    if (values == values_ && labels == labels_)
        return false;
    values_ = std::move(values);
    labels_ = std::move(labels);
    samples_.clear();
    stills_.clear();
    return true;
}

QString EditorSamples::valuesText() const
{
    QStringList printed;
    for (const auto& [field, text] : values_)
        printed << field + u'=' + text;
    return u'{' + printed.join(QStringLiteral(", ")) + u'}';
}

std::shared_ptr<const TemplateData> EditorSamples::sample(const std::optional<QString>& category)
{
    // A missing category is a key of its own, with its own cached sample.
    if (auto found = samples_.find(category); found != samples_.end())
        return found->second;
    TemplateData data = sampleTemplateData(category, now());
    const auto agenda = data.contents.find(QStringLiteral("agenda"));
    if (agenda != data.contents.end() && !values_.empty()) {
        FieldContent overlaid = *agenda;
        QHash<QString, QString> fields;
        for (const auto& [field, text] : values_)
            fields.insert(field, text);
        // The sample's own fields win over blocks of the same name.
        for (auto it = agenda->fields.begin(); it != agenda->fields.end(); ++it)
            fields.insert(it.key(), it.value());
        overlaid.fields = std::move(fields);
        // The data holds its current content beside the map, so an agenda shown there must be
        // replaced as well or the two would differ. This comes before the move below, which
        // empties `overlaid`.
        if (data.content && data.content->layer == overlaid.layer)
            data.content = overlaid;
        *agenda = std::move(overlaid);
    }
    data.preview = true;
    data.animate = true;
    data.clock.reset();
    auto made = std::make_shared<const TemplateData>(std::move(data));
    samples_.emplace(category, made);
    return made;
}

std::shared_ptr<const TemplateData> EditorSamples::still(const std::optional<QString>& category)
{
    if (auto found = stills_.find(category); found != stills_.end())
        return found->second;
    // Goes through sample, so the live entry is built too and the two differ in `animate` alone.
    auto data = std::make_shared<TemplateData>(*sample(category));
    data->animate = false;
    stills_.emplace(category, data);
    return data;
}

std::shared_ptr<TemplateScene> EditorSamples::scene(const SlideTemplate& slideTemplate, bool announcement, bool still,
                                                    const ProjectionSettings& settings)
{
    auto made = std::make_shared<TemplateScene>();
    made->slideTemplate = slideTemplate;
    made->layer = announcement ? std::optional(ProjectionLayer::annonces) : projectionLayerFromName(slideTemplate.category);
    // The cached data is copied into the scene. `this->` is needed because the parameter `still`
    // hides the method.
    made->data = still ? *this->still(slideTemplate.category) : *sample(slideTemplate.category);
    // The content zones show the sample content of the template's layer.
    const ProjectionLayer layer = made->layer.value_or(ProjectionLayer::bible);
    auto contents = contents_.find(layer);
    if (contents == contents_.end())
        contents = contents_.emplace(layer, sampleFrame(layer, now(), QStringLiteral("fr")).contents).first;
    made->contents = contents->second;
    // A template without a layer gets the Bible layer's sample contents for its zones, but no
    // content of its own.
    if (made->layer)
        if (auto it = made->contents.find(*made->layer); it != made->contents.end())
            made->content = it->second;
    made->settings = settings;
    return made;
}

} // namespace sorel
