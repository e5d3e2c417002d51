// One change made on the primary element, carried over to the other selected ones: only the properties that
// differ between the element before and after the change reach them, so each keeps what made it different.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QSet>
#include <QString>

#include <vector>

namespace sorel {

// `elements` with the element of `changed`'s id replaced by it and every other element of `chosen` given the
// change from `from` to `changed`; the order and the unchosen elements are kept.
std::vector<TemplateElement> editChosen(const std::vector<TemplateElement>& elements, const QSet<QString>& chosen,
                                        const TemplateElement& changed, const TemplateElement& from);

} // namespace sorel
