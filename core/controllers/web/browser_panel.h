// The rules of the browser panel, without a window: the operator's zoom steps and their label, and the mark of a
// tab chip (its icon, hint and tooltip). Texts are translated.
#pragma once

#include "core/models/web/web_browser_state.h"

#include <QList>
#include <QString>

namespace sorel {

// 0.5 to 3.0, in thirteen steps.
const QList<double>& webZoomSteps();
// The largest step below `zoom` - 0.001, else 0.5: a zoom between two steps goes to the lower one.
double previousZoomStep(double zoom);
// The smallest step above `zoom` + 0.001, else 3.0.
double nextZoomStep(double zoom);
// The zoom times 100 to the nearest integer, then " %".
QString zoomLabel(double zoom);

// What a tab chip shows beside its label, the first that applies: projected, playing, sleeping, loading, none.
enum class WebTabMark { projected, playing, sleeping, loading, none };
WebTabMark webTabMark(const WebTabInfo& tab, bool projected);
// The translated hint of a mark; empty for none.
QString webTabHint(WebTabMark mark);
// The label, the url when it is not empty and differs from the label, then the hint when there is one, one a line.
QString webTabTooltip(const WebTabInfo& tab, bool projected);

} // namespace sorel
