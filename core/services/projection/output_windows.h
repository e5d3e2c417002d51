// What the output synchronisation needs of the output windows: one projection window per display output and
// one NDI window per NDI output, reached by output id, plus the identification windows of the displays. The
// application implements it over its multi-window facility; tests script it in memory.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/projection/screen_setup.h"

#include <QRectF>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// A monitor as projection sees it: the primary first, then by number.
struct OutputDisplay {
    QString id;   // device name
    QRectF rect;  // physical pixels of the virtual desktop
    bool primary = false;
    int number = 0;
};

// The display an output is shown on: its chosen display, or for "auto" (or none) the first that is not the
// primary one; none for an output that is not a display output or whose display is absent.
std::optional<OutputDisplay> resolveDisplay(const OutputScreen& output, const std::vector<OutputDisplay>& displays);

// [left, top, width, height] of a display, as windows are placed.
Json displayBounds(const OutputDisplay& display);

// The title of an output's window, so that a task list tells the outputs apart: "La Sorel – sortie « {nom} »".
QString outputWindowTitle(const QString& outputName);

enum class OutputWindowType { projection, ndi };

class OutputWindows {
public:
    virtual ~OutputWindows() = default;

    // "show" to the output's projection window, created when there is none (and once more when it turns out
    // to be gone). Throws when no window can be had.
    virtual QCoro::Task<Json> show(QString outputId, Json arguments) = 0;
    // "ndi-start" to the output's NDI window, created when there is none: null when the output runs, else the
    // text to show to the user. Throws when no window can be had.
    virtual QCoro::Task<Json> startNdi(QString outputId, Json ndi, Json payload) = 0;
    // Sends to an existing window only: false when the output has no window or it is gone; a null answer
    // comes back as true.
    virtual QCoro::Task<Json> send(OutputWindowType kind, QString outputId, QString method, Json arguments) = 0;
    // Creates the windows ahead of their first use; failures are passed on.
    virtual QCoro::Task<void> prepare(QString outputId) = 0;
    virtual QCoro::Task<void> prepareNdi(QString outputId) = 0;
    // Hides every projection window and stops every NDI window; failures are swallowed.
    virtual QCoro::Task<void> hideAll() = 0;
    // Shows each display's number on it.
    virtual void identify(std::vector<OutputDisplay> displays) = 0;
    // Told the output id of a projection window that the user closed.
    virtual void setOnClosed(std::function<void(const QString& outputId)> onClosed) = 0;
    // As send, with a payload the caller keeps as well: windows that can read it where it is take it without a
    // copy; the others get their own copy.
    virtual QCoro::Task<Json> sendShared(OutputWindowType kind, QString outputId, QString method,
                                         std::shared_ptr<const Json> arguments);
};

} // namespace sorel
