// The library's speakers as the application sees them: the stored list at once, then, after a refresh from the
// server (portraits downloaded only when new or moved), the stored list again. Failures of the refresh never
// reach the user; the stored list stays.
#pragma once

#include "core/models/library/speaker.h"
#include "core/services/library/speaker_repository.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel {

class ApiClient;

struct SpeakersState {
    enum class Status { loading, loaded, failed };
    Status status = Status::loading;
    QList<Speaker> speakers;
    QString error; // French, with `failed`
};

class SpeakerController : public QObject {
    Q_OBJECT
public:
    // `api` may be null (no server address): the stored list only. Starts loading at once and schedules a
    // refresh after the load.
    SpeakerController(std::shared_ptr<SpeakerRepository> repository, std::shared_ptr<ApiClient> api,
                      QObject* parent = nullptr);

    const SpeakersState& state() const { return state_; }
    // Stores the server's list with the portraits that changed, then publishes the stored list.
    QCoro::Task<void> refresh();

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<void> build();
    void publish(SpeakersState next);

    std::shared_ptr<SpeakerRepository> repository_;
    std::shared_ptr<ApiClient> api_;
    SpeakersState state_;
};

} // namespace sorel
