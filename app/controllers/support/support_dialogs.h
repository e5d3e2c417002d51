// The support side of the main window's root: the feedback, crash and what's-new dialogs (their states made here,
// shown by the frame), the snack bar that reports a background send, and the support start-up that brings the
// crash and what's-new dialogs up by themselves.
#pragma once

#include "app/controllers/support/feedback_dialog_model.h"
#include "app/controllers/support/whats_new_dialog_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {
class ProviderScope;
class SupportStartup;
struct CrashInfo;
} // namespace sorel

namespace sorel::app {

class SupportDialogs : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* snacks READ snacksObject CONSTANT)
public:
    struct Context {
        ProviderScope* scope = nullptr;
        // The root started on the welcome route.
        bool firstRun = false;
        // The frame is there to show a dialog.
        std::function<bool()> canShow;
        // The environment the dialogs use; the program's own when empty (tests give theirs).
        std::optional<FeedbackEnvironment> environment;
    };
    explicit SupportDialogs(Context context, QObject* parent = nullptr);
    ~SupportDialogs() override;

    QObject* snacksObject() { return &snacks_; }
    SnackHost& snacks() { return snacks_; }
    const FeedbackEnvironment& environment() const { return env_; }

    // Starts the support start-up (once the content state is first ready).
    void startStartup();

    // The help menu: asks the frame for a screenshot of its page area, then `openFeedback` follows.
    void requestFeedback(std::optional<FeedbackRequestType> type);
    void requestFeedbackDraft(FeedbackDraft draft);
    // The frame's answer: the image grabbed (a null variant when none could be made).
    Q_INVOKABLE void openFeedback(const QVariant& image);
    // The pixel ratio the frame grabs its page area with.
    Q_INVOKABLE double screenshotRatio(double logicalWidth, double devicePixelRatio) const;
    QCoro::Task<void> showCrash(CrashInfo crash);
    QCoro::Task<void> showWhatsNew(ReleaseNote note);
    // "Quoi de neuf dans {app} ?": the note of the running version, or the snack "Aucune nouveauté à afficher.".
    QCoro::Task<void> whatsNewFromMenu();

    FeedbackDialogModel* feedbackDialog() const { return feedback_.get(); }
    WhatsNewDialogModel* whatsNewDialog() const { return whatsNew_.get(); }

Q_SIGNALS:
    void screenshotRequested();
    void feedbackDialogOpened(QObject* model);
    void whatsNewDialogOpened(QObject* model);

private:
    void openDraft(FeedbackDraft draft, QImage image);

    QPointer<ProviderScope> scope_;
    bool firstRun_;
    std::function<bool()> canShow_;
    FeedbackEnvironment env_;
    SnackHost snacks_;
    std::optional<FeedbackDraft> pendingDraft_;
    std::unique_ptr<FeedbackDialogModel> feedback_;
    std::unique_ptr<WhatsNewDialogModel> whatsNew_;
    std::unique_ptr<SupportStartup> startup_;
};

} // namespace sorel::app
