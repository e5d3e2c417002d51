/*
 * Runs two flows on the UI thread: crash dialogs, and one delayed what's-new step. The centre's
 * signal and the delayed call both lead to the crash step, and an open-dialog flag keeps a second
 * dialog from opening over the first. The what's-new step comes after any crash dialog has closed.
 * Each flow can outlive this object, so it checks a guarded pointer after waiting.
 */
#include "core/services/support/support_startup.h"

#include "core/app/signal_wait.h"
#include "core/app/uncaught_error.h"
#include "core/services/support/whats_new.h"


namespace sorel {

namespace {
// Shared by every start-up built without its own flag, so a second one in the same process does
// not repeat the what's-new step.
bool processWhatsNewRan = false;
}

SupportStartup::SupportStartup(SupportCenter* center, bool firstRun, QString version, Hooks hooks,
                               DelayedCallFactory timers, bool* whatsNewRan, QObject* parent)
    : QObject(parent)
    , center_(center)
    , firstRun_(firstRun)
    , version_(std::move(version))
    , hooks_(std::move(hooks))
    , delay_(timers())
    , whatsNewRan_(whatsNewRan ? whatsNewRan : &processWhatsNewRan)
{
}

SupportStartup::~SupportStartup() { dispose(); }

void SupportStartup::start()
{
    if (!center_)
        return;
    // A crash published before this connection is not lost: the delayed steps look for a waiting
    // crash themselves.
    crashWatch_ = connect(center_.data(), &SupportCenter::crashChanged, this, [this] { runDetached(crashStep()); });
    delay_->start(startDelayMs, [this] { runDetached(delayedSteps()); });
}

void SupportStartup::dispose()
{
    disconnect(crashWatch_);
    if (delay_)
        delay_->cancel();
}

QCoro::Task<void> SupportStartup::crashStep()
{
    QPointer<SupportStartup> self(this);
    // When no dialog can be shown yet, the crash stays in the centre and a later call can still
    // take it.
    if (!center_ || !center_->crash() || crashOpen_ || !hooks_.canShow || !hooks_.canShow())
        co_return;
    // Set before the crash is taken, so that a change signal arriving from here on stops at the
    // check above.
    crashOpen_ = true;
    std::optional<CrashInfo> crash = center_->takeCrash();
    // Copied into this frame: the start-up (and its hooks) may go while the dialog is open.
    const auto showCrash = hooks_.showCrash;
    if (crash && showCrash) {
        // Awaited calls take named arguments only: the compiler mishandles temporaries across an await.
        QCoro::Task<void> shown = showCrash(std::move(*crash));
        co_await std::move(shown);
    }
    if (!self)
        co_return;
    crashOpen_ = false;
    Q_EMIT crashDialogClosed();
}

QCoro::Task<void> SupportStartup::delayedSteps()
{
    QPointer<SupportStartup> self(this);
    co_await crashStep();
    if (!self)
        co_return;
    // A crash dialog opened on publication comes first too: what's new waits for it to close.
    if (crashOpen_) {
        QCoro::Task<void> closed = nextEmission(this, &SupportStartup::crashDialogClosed);
        co_await std::move(closed);
    }
    // Tested after the waits, since another start-up sharing the flag may have run the step
    // meanwhile.
    if (!self || *whatsNewRan_)
        co_return;
    *whatsNewRan_ = true;
    co_await whatsNewStep();
}

QCoro::Task<void> SupportStartup::whatsNewStep()
{
    QPointer<SupportStartup> self(this);
    QPointer<SupportCenter> center = center_;
    SupportPrefs prefs = co_await center->prefs();
    if (!self || !center)
        co_return;
    if (WhatsNew::shouldShow(firstRun_, prefs.whatsNewSeen, version_)) {
        const auto loadNote = hooks_.loadNote;
        const auto showWhatsNew = hooks_.showWhatsNew;
        std::optional<ReleaseNote> note;
        if (loadNote) {
            QCoro::Task<std::optional<ReleaseNote>> loading = loadNote();
            note = co_await std::move(loading);
        }
        if (!self || !center)
            co_return;
        // Nothing is marked as seen unless the dialog really opens, so the next start tries again.
        if (!note || note->highlights.isEmpty() || !hooks_.canShow || !hooks_.canShow())
            co_return;
        // Read again because loading the note can take seconds: saving the earlier copy would undo
        // preferences changed in between.
        prefs = co_await center->prefs();
        if (!self || !center)
            co_return;
        const SupportPrefs seen = prefs.withWhatsNewSeen(version_);
        QCoro::Task<void> saving = center->savePrefs(seen);
        // Saved before the dialog opens, so quitting while it is open does not bring it back at
        // the next start.
        co_await std::move(saving);
        if (!self)
            co_return;
        if (showWhatsNew) {
            QCoro::Task<void> shown = showWhatsNew(std::move(*note));
            co_await std::move(shown);
        }
        co_return;
    }
    // Reached with a differing version only on a first run: with "2.0" running and nothing seen,
    // "2.0" is stored silently, and a later "2.1" shows its note.
    if (prefs.whatsNewSeen != version_) {
        const SupportPrefs seen = prefs.withWhatsNewSeen(version_);
        QCoro::Task<void> saving = center->savePrefs(seen);
        co_await std::move(saving);
    }
}

} // namespace sorel
