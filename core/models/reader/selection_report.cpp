#include "core/models/reader/selection_report.h"

namespace sorel {

void SelectionReport::pressed(bool primary, bool secondary)
{
    if (secondary)
        secondaryDown_ = true;
    else if (primary)
        primaryDown_ = true;
}

void SelectionReport::released()
{
    primaryDown_ = false;
    secondaryDown_ = false;
    flush();
}

void SelectionReport::selectionChanged(const QString& text)
{
    if (text == lastText_)
        return;
    lastText_ = text;
    if (secondaryDown_)
        return;
    pending_ = true;
    flush();
}

void SelectionReport::flush()
{
    if (primaryDown_ || !pending_ || !report_)
        return;
    pending_ = false;
    report_(lastText_);
}

} // namespace sorel
