/*
 * Chooses the monitor for a display output, builds a window's title and bounds, and supplies the
 * default sendShared, which passes the dereferenced payload to send.
 */
#include "core/services/projection/output_windows.h"

#include "core/json/json.h"

namespace sorel {

std::optional<OutputDisplay> resolveDisplay(const OutputScreen& output, const std::vector<OutputDisplay>& displays)
{
    if (output.kind != OutputKind::display)
        return std::nullopt;
    const bool chosen = !output.displayId.isEmpty() && output.displayId != QLatin1String("auto");
    for (const OutputDisplay& display : displays) {
        // A chosen id may name the primary display, whereas the automatic choice passes over it,
        // so a lone primary monitor resolves to none.
        if (chosen ? display.id == output.displayId : !display.primary)
            return display;
    }
    return std::nullopt;
}

Json displayBounds(const OutputDisplay& display)
{
    return Json::array({display.rect.left(), display.rect.top(), display.rect.width(), display.rect.height()});
}

QCoro::Task<Json> OutputWindows::sendShared(OutputWindowType kind, QString outputId, QString method,
                                            std::shared_ptr<const Json> arguments)
{
    return send(kind, std::move(outputId), std::move(method), *arguments);
}

QString outputWindowTitle(const QString& outputName)
{
    return QStringLiteral("La Sorel – sortie « %1 »").arg(outputName);
}

} // namespace sorel
