/*
 * Works out what the browser panel shows from plain values, with no state kept between calls. The
 * zoom functions search one fixed ascending table; webTabMark picks a mark, webTabHint puts it
 * into words and webTabTooltip joins that hint with the tab's label and address.
 */
#include "core/controllers/web/browser_panel.h"

#include "core/app/translations.h"

#include <QStringList>

#include <cmath>

namespace sorel {

const QList<double>& webZoomSteps()
{
    static const QList<double> steps{0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
    return steps;
}

double previousZoomStep(double zoom)
{
    const QList<double>& steps = webZoomSteps();
    for (auto step = steps.crbegin(); step != steps.crend(); ++step)
        if (*step < zoom - 0.001)
            return *step;
    return steps.first();
}

double nextZoomStep(double zoom)
{
    for (const double step : webZoomSteps())
        if (step > zoom + 0.001)
            return step;
    return webZoomSteps().last();
}

QString zoomLabel(double zoom)
{
    // Rounded and not cut off: 0.67 gives "67 %" even if the product falls just under 67.
    return QString::number(std::lround(zoom * 100)) + QStringLiteral(" %");
}

WebTabMark webTabMark(const WebTabInfo& tab, bool projected)
{
    if (projected)
        return WebTabMark::projected;
    if (tab.playing)
        return WebTabMark::playing;
    if (tab.sleeping)
        return WebTabMark::sleeping;
    if (tab.loading)
        return WebTabMark::loading;
    return WebTabMark::none;
}

QString webTabHint(WebTabMark mark)
{
    switch (mark) {
    case WebTabMark::projected:
        return tr(QStringLiteral("Projeté"));
    case WebTabMark::playing:
        return tr(QStringLiteral("Lecture en cours"));
    case WebTabMark::sleeping:
        return tr(QStringLiteral("En veille : la page est rechargée à l'ouverture"));
    case WebTabMark::loading:
        return tr(QStringLiteral("Chargement"));
    case WebTabMark::none:
        break;
    }
    return {};
}

QString webTabTooltip(const WebTabInfo& tab, bool projected)
{
    const QString label = tab.label();
    QStringList lines{label};
    if (!tab.url.isEmpty() && tab.url != label)
        lines.append(tab.url);
    const QString hint = webTabHint(webTabMark(tab, projected));
    if (!hint.isEmpty())
        lines.append(hint);
    return lines.join(u'\n');
}

} // namespace sorel
