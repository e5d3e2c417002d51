// Holds the profile's output setup and the unsaved output switches (masked outputs, preview output, test pattern,
// identification), publishes every change as a new ScreensState and saves the setup to "ecrans.json".
// The slide templates of the projection layers join this state when the template model is merged.
#pragma once

#include "core/models/projection/screen_setup.h"
#include "core/services/projection/coalesced_writer.h"
#include "core/services/projection/output_store.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>

namespace sorel {

struct ScreensState {
    QSet<QString> masked;
    std::optional<QString> previewId;
    ScreenSetup setup;
    bool testPattern = false;
    bool identify = false;

    // The first active audience output, else the first audience output, else none.
    std::optional<OutputScreen> primaryScreen() const;
};

class ScreensController : public QObject {
    Q_OBJECT
public:
    // `store` may be null (no profile open): nothing is then loaded or saved. `display` is the projection
    // settings' display choice, used when the profile has no readable "ecrans.json".
    ScreensController(OutputStore* store, const QString& display, QObject* parent = nullptr);

    const ScreensState& state() const { return state_; }

    void setSetup(const ScreenSetup& setup);
    void updateScreen(const OutputScreen& screen);
    OutputScreen addScreen(ScreenRole role);
    void removeScreen(const QString& outputId);
    void setGroupEnabled(ScreenRole role, bool on);
    void setScreenOn(const QString& outputId, bool on);
    Look addLook(const QString& name);
    void removeLook(const QString& lookId);
    void activateLook(const QString& lookId);
    void updateLook(const Look& look);
    void setTestPattern(bool on);
    // Shows every output's identification label for four seconds; a second call restarts the four seconds.
    void identify();
    void setMasked(const QString& outputId, bool masked);
    const ScreensState& setPreview(const QString& outputId);

signals:
    void stateChanged();
    // The outputs must be synchronised again with the new state.
    void refreshOutputs();

private:
    void publish(ScreensState next, bool setupChanged);

    OutputStore* store_;
    ScreensState state_;
    QTimer identifyTimer_;
    std::unique_ptr<CoalescedWriter> setupWriter_;
};

} // namespace sorel
