// What the projection controller asks of the output windows, and what the output synchronisation that does it
// reads and changes of the controllers in return. Declared here, below both, so that neither side includes the
// other: the controllers implement the two small interfaces, the synchronisation implements OutputSync.
#pragma once

#include "core/models/projection/projection_state.h"
#include "core/services/projection/output_windows.h"

#include <QString>

#include <vector>

namespace sorel {

struct ScreensState;

// What the controller asks of the output windows; the output synchronisation implements it.
class OutputSync {
public:
    virtual ~OutputSync() = default;
    // Brings every output in line with the state (shows, updates, hides or stops them as the state says).
    virtual void sync(const ProjectionState& state) = 0;
    // Creates the output windows ahead of the first projection.
    virtual void prepare() = 0;
    // Hides every output window (at shutdown).
    virtual void hideAll() = 0;
    // Moves the audio clock of the open outputs without rebuilding their payloads.
    virtual void sendAudioClock(const Json& clock) { (void)clock; }
    // Moves the projected score of the open outputs to a beat ({"id", "rev", "beat"}), no payload rebuilt.
    virtual void sendScoreBeat(const Json& beat) { (void)beat; }
    // Hands an event of the projected web page to the outputs that show the page.
    virtual void sendWebEvent(const Json& event) { (void)event; }
    // The monitors now, primary first.
    virtual std::vector<OutputDisplay> displays() const { return {}; }
    // Shows each display's number on it.
    virtual void identify(const std::vector<OutputDisplay>& displays) { (void)displays; }
    // Whether some output is still shown or started (so a change of the screens must reach it).
    virtual bool hasOpenOutputs() const { return false; }
};

// The projection whose state the outputs follow; the projection controller implements it.
class SyncedProjection {
public:
    virtual ~SyncedProjection() = default;
    virtual const ProjectionState& projectionState() const = 0;
    // Whether the outputs receive anything: live, or kept on by the test pattern or identification.
    virtual bool outputsOn() const = 0;
    // Ends live projection (the last open output was closed by the user).
    virtual void stop() = 0;
    // Publishes a failure of an output window as the state's error text.
    virtual void setOutputError(const QString& text) = 0;
};

// The output setup the outputs are built from; the screens controller implements it.
class SyncedScreens {
public:
    virtual ~SyncedScreens() = default;
    virtual const ScreensState& state() const = 0;
    // Shows or hides an output in the active look.
    virtual void setScreenOn(const QString& outputId, bool on) = 0;
};

} // namespace sorel
