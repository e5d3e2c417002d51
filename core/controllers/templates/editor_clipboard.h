// The template editor's own clipboards, in memory for the whole run and never the system's: the copied elements
// and the element whose style is pasted. One pair serves every editor page, of templates and of announcements
// alike, so what is copied in one can be pasted in the other.
#pragma once

#include "core/models/templates/slide_template.h"

#include <optional>
#include <vector>

namespace sorel {

class EditorClipboard {
public:
    // The clipboard every editor page uses.
    static EditorClipboard& shared();

    // Values, as they were when copied: later edits of the copied elements do not reach them.
    std::vector<TemplateElement> elements;
    std::optional<TemplateElement> style;
};

// Copies of `elements`, in their order, each with a new id, 30 template pixels right and down and unlocked.
std::vector<TemplateElement> offsetCopies(const std::vector<TemplateElement>& elements);

// `target` with the text style, fill, outline and line fill of `kept`; its id, kind, name, place, text, motion,
// visibility, lock and every other property unchanged.
TemplateElement withStyleOf(const TemplateElement& target, const TemplateElement& kept);

} // namespace sorel
