// Elements flattened into named properties, so the editor can compare and change several selected elements
// together without knowing their fields one by one. A map holds exactly what the JSON writer writes.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/templates/slide_template.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace sorel {

// Property name to value, in the order of the element's JSON keys.
using PropertyMap = Json;

PropertyMap elementProperties(const TemplateElement& element);
// The colour keys ("fill", "stroke"…), each flattened into its ".a" and ".rgb".
bool isColorProperty(std::string_view key);
// Equal as property values (none only to none); lists and maps by their JSON text.
bool samePropertyValue(const Json* a, const Json* b);
// The value of a property, or none.
const Json* propertyValue(const PropertyMap& map, const std::string& name);
// Names in first-seen order; empty when nothing differs.
QStringList changedProperties(const TemplateElement& before, const TemplateElement& after);
QStringList mixedProperties(const std::vector<TemplateElement>& elements);
// The change from `before` to `after` carried over to `target`; the target unchanged when nothing applies.
TemplateElement applyPropertyChange(const TemplateElement& target, const TemplateElement& before,
    const TemplateElement& after);
Json unflatten(const PropertyMap& properties, const TemplateElement& element);
// The element the properties describe (`element` gives its id, type and the keys the map leaves out), its text
// exactly as the map holds it: old placeholder prefixes are rewritten where stored templates are read, never in
// what is being edited ("{agenda." typed stays "{agenda.").
TemplateElement elementFromProperties(const PropertyMap& properties, const TemplateElement& element);
// Moves the chosen elements one step (±1..998) or all the way (±999) to the front (positive) or back.
std::vector<TemplateElement> reorderElements(
    const std::vector<TemplateElement>& elements, const QSet<QString>& chosen, int step);

} // namespace sorel
