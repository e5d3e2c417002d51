// What the main window's root does for support once its content is first ready: it brings up the crash dialog
// whenever the support centre holds a crash, and, 1.5 s after starting, the what's-new dialog once per process
// when the running version was not seen yet. The dialogs themselves are the window's (`Hooks`).
#pragma once

#include "core/models/api/api_records.h"
#include "core/services/support/delayed_call.h"
#include "core/services/support/support_center.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class SupportStartup : public QObject {
    Q_OBJECT
public:
    static constexpr int startDelayMs = 1500;

    struct Hooks {
        // Whether the main window can show a dialog now (its navigator exists and is mounted).
        std::function<bool()> canShow;
        // Open the dialog and complete when it closes.
        std::function<QCoro::Task<void>(CrashInfo)> showCrash;
        std::function<QCoro::Task<void>(ReleaseNote)> showWhatsNew;
        // The release note of the running version in the interface language (`WhatsNew::load`).
        std::function<QCoro::Task<std::optional<ReleaseNote>>()> loadNote;
    };

    // `center` may be null (then `start` does nothing). `whatsNewRan` is the flag of the process unless a test
    // gives its own.
    SupportStartup(SupportCenter* center, bool firstRun, QString version, Hooks hooks,
                   DelayedCallFactory timers = makeTimerDelayedCall, bool* whatsNewRan = nullptr,
                   QObject* parent = nullptr);
    ~SupportStartup() override;

    void start();
    void dispose();

    bool crashDialogOpen() const { return crashOpen_; }

Q_SIGNALS:
    void crashDialogClosed();

private:
    QCoro::Task<void> crashStep();
    QCoro::Task<void> delayedSteps();
    QCoro::Task<void> whatsNewStep();

    QPointer<SupportCenter> center_;
    bool firstRun_;
    QString version_;
    Hooks hooks_;
    std::unique_ptr<DelayedCall> delay_;
    bool* whatsNewRan_;
    bool crashOpen_ = false;
    QMetaObject::Connection crashWatch_;
};

} // namespace sorel
