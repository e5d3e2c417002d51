// The sample data every template is drawn with inside the editor (canvas, list thumbnails, preset gallery,
// preview): the sample of its category at a fixed Sunday, 10:00, with the agenda's block fields added to the
// sample agenda. One live and one still sample per category, shared by every template of that category, and
// built again only when the agendas' blocks really change.
#pragma once

#include "core/models/agendas/agenda_settings.h"
#include "core/models/rendering/screen_plan.h"
#include "core/models/templates/template_fill.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

class EditorSamples {
public:
    using Entries = std::vector<std::pair<QString, QString>>;

    // 4 January 2026 at 10:00 local time: clocks, dates and countdowns stand still in the editor.
    static QDateTime now();
    // One flat text of every named block of every agenda: kind, field name, name and text.
    static QString blocksKey(const AgendaState& state);

    // Takes the blocks of `state` when its key differs from the last one taken; true when the values or labels
    // changed, which empties both caches.
    bool sync(const AgendaState& state);
    // Field name to text, the first block of a field name winning; a block without text gives its name.
    const Entries& blockValues() const { return values_; }
    // The placeholders of block fields that the standard fields lack, with their labels.
    const Entries& blockLabels() const { return labels_; }
    // The printed block values, part of the thumbnails' key.
    QString valuesText() const;

    // Live (animated, running clocks) and still data of a category; the same object until the blocks change.
    std::shared_ptr<const TemplateData> sample(const std::optional<QString>& category);
    std::shared_ptr<const TemplateData> still(const std::optional<QString>& category);
    // The scene a template is drawn in inside the editor: on its category's layer (announcements on theirs), with
    // the live or still sample and the sample contents of that layer, and the projection's `settings`.
    std::shared_ptr<TemplateScene> scene(const SlideTemplate& slideTemplate, bool announcement, bool still,
                                         const ProjectionSettings& settings);

private:
    std::optional<QString> synced_;
    Entries values_;
    Entries labels_;
    std::map<std::optional<QString>, std::shared_ptr<const TemplateData>> samples_;
    std::map<std::optional<QString>, std::shared_ptr<const TemplateData>> stills_;
    // The sample contents of each layer, which no block changes.
    std::map<ProjectionLayer, std::map<ProjectionLayer, ProjectedContent>> contents_;
};

} // namespace sorel
