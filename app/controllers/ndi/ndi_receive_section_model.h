// The "Réception NDI" section of the projection settings as its view sees it: the switch that allows reception,
// the network's NDI sources with the chosen one's state, and the choice of the source. While the section is shown
// with reception allowed it follows the network: one discovery, polled every second, closed when the section
// goes or reception is forbidden. A poll that finds the same names and the same status changes nothing.
#pragma once

#include "core/services/ndi/ndi_receive.h"
#include "core/session/projection_providers.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {
class DelayTimer;
class NdiReceiveController;
} // namespace sorel

namespace sorel::app {

class NdiReceiveSectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    // The section follows the network now (its spinner turns).
    Q_PROPERTY(bool following READ following NOTIFY changed)
    Q_PROPERTY(bool runtimeMissing READ runtimeMissing NOTIFY changed)
    Q_PROPERTY(QString runtimeMissingText READ runtimeMissingText NOTIFY changed)
    // {name, selected, own, enabled, detail, tone ("accent", "error" or "muted")}: the discovered names sorted,
    // then the stored source when the network lacks it.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // "Aucune source NDI trouvée…" and "Cliquez sur une source pour la recevoir.".
    Q_PROPERTY(bool noSources READ noSources NOTIFY changed)
    Q_PROPERTY(bool clickHint READ clickHint NOTIFY changed)
public:
    using StatusSource = std::function<NdiReceiveStatus()>;

    // `receive` may be null (no profile): the section then shows reception forbidden. Without `status` the chosen
    // row has no state to tell and says only that it is chosen. `poll` spaces the polls (an event-loop timer when
    // none is given).
    NdiReceiveSectionModel(std::shared_ptr<NdiReceiveController> receive, NdiOwnSource ownSource,
        NdiSourceFinderFactory finder, StatusSource status, std::unique_ptr<DelayTimer> poll = {},
        QObject* parent = nullptr);
    ~NdiReceiveSectionModel() override;

    bool enabled() const;
    bool following() const { return finderStarted_; }
    bool runtimeMissing() const { return runtimeMissing_; }
    QString runtimeMissingText() const;
    QVariantList rows() const { return rows_; }
    bool noSources() const { return !runtimeMissing_ && rows_.isEmpty(); }
    bool clickHint() const;
    // How many times the rows were rebuilt (the polls' cost, for tests and the benchmark).
    int rebuilds() const { return rebuilds_; }

    // The view appears (true) or goes (false).
    Q_INVOKABLE void setShown(bool shown);
    Q_INVOKABLE void setEnabled(bool on);
    // A tap on a row: chooses its source, or clears the choice when it is the chosen one. Own sources refuse.
    Q_INVOKABLE void tap(const QString& name);
    // One poll of the discovery and the runner's status (the timer's tick).
    void refresh();
    void retranslate() { rebuild(); }

Q_SIGNALS:
    void changed();

private:
    void follow(bool on);
    void stop();
    void rebuild();
    void scheduleNext();

    std::shared_ptr<NdiReceiveController> receive_;
    NdiOwnSource ownSource_;
    NdiSourceFinderFactory finder_;
    StatusSource status_;
    std::unique_ptr<DelayTimer> poll_;
    std::unique_ptr<NdiSourceList> sources_;
    bool shown_ = false;
    bool finderStarted_ = false;
    bool runtimeMissing_ = false;
    bool followedEnabled_ = false;
    QStringList names_;
    // The status read at the last poll of this following (none before it, or without a status source).
    std::optional<NdiReceiveStatus> lastStatus_;
    QVariantList rows_;
    int rebuilds_ = 0;
};

} // namespace sorel::app
