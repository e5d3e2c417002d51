#include "ui/reading_tools.h"

#include "core/models/reader/reading_layout.h"
#include "core/models/reader/reading_toolbar.h"

#include <QVariantList>

namespace sorel::ui {

namespace {

QString actionName(ReadingToolbarEntry::Action action)
{
    using Action = ReadingToolbarEntry::Action;
    switch (action) {
    case Action::ToggleProjection: return QStringLiteral("toggleProjection");
    case Action::ToggleFreeze: return QStringLiteral("toggleFreeze");
    case Action::ToggleTextHidden: return QStringLiteral("toggleTextHidden");
    case Action::Previous: return QStringLiteral("previous");
    case Action::Next: return QStringLiteral("next");
    }
    return {};
}

} // namespace

QVariantMap ReadingTools::readingPadding(double windowWidth, double top, double bottom, double left) const
{
    const ReadingPadding p = sorel::readingPadding(windowWidth, top, bottom, left);
    return {{QStringLiteral("left"), p.left}, {QStringLiteral("top"), p.top}, {QStringLiteral("right"), p.right},
            {QStringLiteral("bottom"), p.bottom}};
}

bool ReadingTools::titleRecallVisible(int attachedScrollables, double offset, double threshold) const
{
    return sorel::titleRecallVisible(attachedScrollables, offset, threshold);
}

QVariantMap ReadingTools::toolbarLayout(const QVariantMap& inputs) const
{
    auto flag = [&](const char* name) { return inputs.value(QLatin1String(name)).toBool(); };
    const ReadingToolbarLayout layout = readingToolbarLayout({flag("projectionMode"), flag("live"), flag("frozen"),
        flag("textHidden"), flag("hasListen"), flag("listenWhileLive"), flag("hasExport")});
    QVariantList fixed;
    for (const ReadingToolbarEntry& entry : layout.fixed)
        fixed.append(QVariantMap{{QStringLiteral("action"), actionName(entry.action)},
                                 {QStringLiteral("tooltip"), entry.tooltip},
                                 {QStringLiteral("selected"), entry.selected},
                                 {QStringLiteral("enabled"), entry.enabled}});
    return {{QStringLiteral("fixed"), fixed}, {QStringLiteral("separator"), layout.separator},
            {QStringLiteral("listen"), layout.listen}, {QStringLiteral("exportPdf"), layout.exportPdf}};
}

} // namespace sorel::ui
