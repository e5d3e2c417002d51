/*
 * Rebuilds an element list after one edit, putting the edited element in whole and passing its
 * property difference on to the other chosen ones.
 */
#include "core/controllers/templates/edit_chosen.h"

#include "core/models/templates/property_maps.h"

namespace sorel {

std::vector<TemplateElement> editChosen(const std::vector<TemplateElement>& elements, const QSet<QString>& chosen,
                                        const TemplateElement& changed, const TemplateElement& from)
{
    std::vector<TemplateElement> result;
    result.reserve(elements.size());
    for (const TemplateElement& element : elements) {
        // Tested before `chosen`, so the edited element is taken as it is even when its own id is
        // in the set.
        if (element.id == changed.id)
            result.push_back(changed);
        else if (chosen.contains(element.id))
            result.push_back(applyPropertyChange(element, from, changed));
        else
            result.push_back(element);
    }
    return result;
}

} // namespace sorel
