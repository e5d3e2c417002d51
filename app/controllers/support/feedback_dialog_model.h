// The state of the feedback dialog ("Envoyer un avis", "Signaler un problème", "Rapport de plantage") over one
// draft, and the background send that goes on after the dialog closed, reporting in the snack bar.
//
// A crash dialog sends the crash report by itself after 30 s or when it is closed, without contact details; a
// later "Envoyer" waits for that report to end, so that its reference leads the complement.
#pragma once

#include "core/app/delay_timer.h"
#include "core/models/support/feedback.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {
class ApiClient;
class AppLog;
class SupportCenter;
struct UserAccount;
} // namespace sorel

namespace sorel::app {

// The one-line message at the bottom of the main window, with up to two actions. A message with an action stays
// until an action is used or the message dismissed; the others go after `duration` ms.
class SnackHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(QString secondActionLabel READ secondActionLabel NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    static constexpr int duration = 6000;
    using QObject::QObject;

    void show(const QString& text, const QString& actionLabel = {}, std::function<void()> action = {});
    void show(const QString& text, const QString& actionLabel, std::function<void()> action,
              const QString& secondActionLabel, std::function<void()> secondAction);
    QString text() const { return text_; }
    QString actionLabel() const { return actionLabel_; }
    QString secondActionLabel() const { return secondActionLabel_; }
    int serial() const { return serial_; }
    // The first or the second action of the message shown, once; the message goes.
    Q_INVOKABLE void act();
    Q_INVOKABLE void actSecond();
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

private:
    QString text_;
    QString actionLabel_;
    std::function<void()> action_;
    QString secondActionLabel_;
    std::function<void()> secondAction_;
    int serial_ = 0;
};

// What the dialog and the send use of the program; every member may be left empty in a test that does not need it.
struct FeedbackEnvironment {
    std::shared_ptr<ApiClient> api;
    QPointer<SupportCenter> center;
    AppLog* journal = nullptr;
    DraftAttachment::JournalRead readJournal;
    std::function<Json()> systemInfo;
    std::function<QString()> osVersion;
    QString appVersion;
    QString platform;
    std::function<std::optional<UserAccount>()> account;
    std::function<std::unique_ptr<DelayTimer>()> makeTimer;
    // Milliseconds of a steady clock, for the crash dialog's countdown (the process's own when empty).
    std::function<qint64()> steadyMs;
    // The native open dialog: a chosen path, or nothing when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QStringList extensions, QString label, QString title)> chooseFile;
    // Reopens the dialog on a draft (the retry of a failed send).
    std::function<void(FeedbackDraft)> reopen;
};

// The automatic crash report of one draft while it is on its way, shared by the dialog and the later send.
struct AutoReport;

class FeedbackDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList requestTypeLabels READ requestTypeLabels CONSTANT)
    // 0 is "Choisir…", then the request types in their order.
    Q_PROPERTY(int requestTypeIndex READ requestTypeIndex NOTIFY draftChanged)
    Q_PROPERTY(QString descriptionHint READ descriptionHint NOTIFY draftChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString fullName READ fullName WRITE setFullName NOTIFY fieldsChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY fieldsChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY fieldsChanged)
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY errorsChanged)
    // name, source, size text of each attachment
    Q_PROPERTY(QVariantList attachments READ attachments NOTIFY draftChanged)
    Q_PROPERTY(bool hasScreenshot READ hasScreenshot CONSTANT)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(QString reference READ reference NOTIFY draftChanged)
    // A crash dialog's first line: the countdown to the automatic report, its sending, its answer or its failure.
    Q_PROPERTY(QString crashText READ crashText NOTIFY crashTextChanged)
    Q_PROPERTY(bool autoCrashReports READ autoCrashReports WRITE setAutoCrashReports NOTIFY crashTextChanged)
public:
    static constexpr int autoSendMs = 30000;

    FeedbackDialogModel(FeedbackDraft draft, QImage screenshot, FeedbackEnvironment environment,
                        QPointer<SnackHost> snacks, QObject* parent = nullptr);
    ~FeedbackDialogModel() override;

    QString kind() const { return feedbackKindWire(draft_.kind); }
    QString title() const;
    QStringList requestTypeLabels() const;
    int requestTypeIndex() const;
    QString descriptionHint() const;
    QString email() const { return email_; }
    QString fullName() const { return fullName_; }
    QString subject() const { return subject_; }
    QString description() const { return description_; }
    void setEmail(const QString& value);
    void setFullName(const QString& value);
    void setSubject(const QString& value);
    void setDescription(const QString& value);
    QVariantMap errors() const { return errors_; }
    QVariantList attachments() const;
    bool hasScreenshot() const { return !screenshot_.isNull(); }
    bool sending() const { return sending_; }
    QString reference() const { return draft_.reference.value_or(QString()); }
    const FeedbackDraft& draft() const { return draft_; }
    bool autoCrashReports() const { return autoCrashReports_; }
    // Switches automatic crash reports on or off for this dialog and in the support preferences.
    void setAutoCrashReports(bool on);
    QString crashText() const;
    // The countdown's second went by: the crash text is told again when it changed.
    Q_INVOKABLE void tick();

    // The contacts of the preferences or the signed-in account and the automatic-report switch; then, for a crash,
    // the 30 s timer. Completes when the contacts are in.
    QCoro::Task<void> initialise();
    Q_INVOKABLE void start();

    Q_INVOKABLE void chooseRequestType(int index);
    // "journal", "systemInfo", "screenshot" or "file".
    Q_INVOKABLE void addAttachment(const QString& source);
    QCoro::Task<void> add(AttachmentSource source);
    Q_INVOKABLE void removeAttachment(int index);
    // Validates; on success closes the dialog and sends in the background. False when the dialog stays.
    Q_INVOKABLE bool send();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void openLink(const QString& page);

    // Whether the automatic crash report is on its way.
    bool autoReportRunning() const;

Q_SIGNALS:
    void fieldsChanged();
    void draftChanged();
    void errorsChanged();
    void sendingChanged();
    void closeRequested();
    void crashTextChanged();

private:
    void addDiagnostics();
    void setAttachmentsError(const QString& message);
    void startAutoReport();
    QCoro::Task<void> autoReport(std::shared_ptr<AutoReport> report);

    FeedbackDraft draft_;
    QImage screenshot_;
    FeedbackEnvironment env_;
    QPointer<SnackHost> snacks_;
    QString email_;
    QString fullName_;
    QString subject_;
    QString description_;
    QVariantMap errors_;
    bool sending_ = false;
    bool closed_ = false;
    bool autoCrashReports_ = true;
    qint64 countdownFromMs_ = 0;
    std::optional<QString> autoFailure_;
    QString shownCrashText_;
    std::unique_ptr<DelayTimer> timer_;
    std::shared_ptr<AutoReport> autoReport_;
};

// Sends a validated draft, with progress and outcome in `snacks`; a failure offers "Réessayer", which reopens the
// dialog on the same draft. When `pending` is an automatic crash report still on its way, it waits for it first.
QCoro::Task<std::optional<FeedbackReceipt>> sendFeedbackInBackground(FeedbackEnvironment environment,
                                                                      FeedbackDraft draft, QPointer<SnackHost> snacks,
                                                                      std::shared_ptr<AutoReport> pending = {});

// The JPEG (quality 80) of `image`, encoded on a one-shot worker; empty when there is no image.
QCoro::Task<QByteArray> encodeScreenshot(QImage image);
// The pixel ratio of the screenshot of an area `logicalWidth` wide: 1,920 pixels across when the display allows,
// between 0.5 and `devicePixelRatio` (1 for an empty area).
double screenshotRatio(double logicalWidth, double devicePixelRatio);

} // namespace sorel::app
