/*
 * Keeps the edited state of a feedback form, turns it into a request and sends it from coroutines
 * that can outlive the dialog. Field edits stay in the model's own strings until send() copies
 * them into the draft, validates it and hands copies to sendFeedbackInBackground(). For a crash
 * draft, initialise() arms a timer whose expiry, like cancel(), leads to startAutoReport(). The
 * AutoReport made there is shared, so that a manual send can await it and take over its reference.
 * The model's coroutines hold a QPointer to it and test that after a wait, because the model may
 * be gone by then.
 */
#include "app/controllers/support/feedback_dialog_model.h"
#include "core/app/app_version.h"

#include "core/app/off_main_thread.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/models/api/api_records.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/support/journal.h"
#include "core/services/support/support_center.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QPromise>

#include <algorithm>

namespace sorel::app {

// A waiter reads `running` first and awaits `ended` while it is true; `reference` then holds the
// server's answer, or stays empty when the report failed.
struct AutoReport {
    QPromise<void> ended;
    bool running = true;
    std::optional<QString> reference;

    // Started at once, so that a future taken from the promise counts as running until end()
    // finishes it.
    AutoReport() { ended.start(); }
    // `reference` has to be set before this call, as a waiting send reads it as soon as it
    // resumes. The flag drops before finish() for the same reason: the resumed code must see the
    // final state.
    void end()
    {
        running = false;
        ended.finish();
    }
};

namespace {

// Sizes from 1,048,576 bytes (1024 × 1024) up are given in "Mo" with one decimal, smaller ones in
// whole "Ko": 1,572,864 bytes give 1.5 Mo.
QString sizeText(qint64 bytes)
{
    if (bytes >= 1048576)
        return sorel::tr(QStringLiteral("{n} Mo"), {{QStringLiteral("n"), QString::number(double(bytes) / 1048576.0, 'f', 1)}});
    // Adding 1023 before the integer division rounds up, so a small file does not show as 0: 1
    // byte gives 1, 1025 bytes give 2, and 0 stays 0.
    return sorel::tr(QStringLiteral("{n} Ko"), {{QStringLiteral("n"), QString::number((bytes + 1023) / 1024)}});
}

// These names are the same strings that addAttachment() accepts, so the view can use one set for
// both directions.
QString sourceName(AttachmentSource source)
{
    switch (source) {
    case AttachmentSource::journal: return QStringLiteral("journal");
    case AttachmentSource::systemInfo: return QStringLiteral("systemInfo");
    case AttachmentSource::screenshot: return QStringLiteral("screenshot");
    case AttachmentSource::file: return QStringLiteral("file");
    }
    return {};
}

// A null journal is allowed and drops the line, which lets the senders log without testing for it.
void writeJournal(AppLog* journal, bool warning, const QString& text)
{
    if (!journal)
        return;
    warning ? journal->warning(text) : journal->info(text);
}

QString errorText(std::exception_ptr error)
{
    return describeError(error);
}

// `env` and `draft` are references held across a suspension, so the caller must keep both alive
// until the task ends. The two callers do so by awaiting it with their own copies in their
// coroutine frames.
QCoro::Task<FeedbackRequest> buildRequest(const FeedbackEnvironment& env, const FeedbackDraft& draft,
                                          bool withSystemInfo, bool loadAttachments)
{
    // Awaited calls take named arguments only: the compiler mishandles temporaries that live across an await.
    std::optional<Json> systemInfo;
    // Without the request for it, or without a provider, `systemInfo` stays empty and build()
    // receives no description.
    if (withSystemInfo && env.systemInfo)
        systemInfo = env.systemInfo();
    const QString os = env.osVersion ? env.osVersion() : QString();
    QCoro::Task<FeedbackRequest> building = draft.build(os, std::move(systemInfo), env.appVersion, env.platform,
                                                        loadAttachments);
    FeedbackRequest request = co_await std::move(building);
    co_return request;
}

} // namespace

// Passing an empty second action also clears the one a previous message may have left.
void SnackHost::show(const QString& text, const QString& actionLabel, std::function<void()> action)
{
    show(text, actionLabel, std::move(action), {}, {});
}

void SnackHost::show(const QString& text, const QString& actionLabel, std::function<void()> action,
                     const QString& secondActionLabel, std::function<void()> secondAction)
{
    text_ = text;
    actionLabel_ = actionLabel;
    action_ = std::move(action);
    secondActionLabel_ = secondActionLabel;
    secondAction_ = std::move(secondAction);
    // Moves on even when the same text is shown twice in a row, so a listener can tell a new
    // message from the old one.
    ++serial_;
    Q_EMIT changed();
}

void SnackHost::act()
{
    // The action is taken out first because dismiss() clears it, and run last so that a message it
    // shows is not wiped by that dismiss().
    auto action = std::exchange(action_, nullptr);
    dismiss();
    if (action)
        action();
}

// Same order as act(); the first action is dropped without being run.
void SnackHost::actSecond()
{
    auto action = std::exchange(secondAction_, nullptr);
    dismiss();
    if (action)
        action();
}

// Clearing the callbacks also releases what they captured, such as the draft held by a retry.
void SnackHost::dismiss()
{
    action_ = nullptr;
    secondAction_ = nullptr;
    text_.clear();
    actionLabel_.clear();
    secondActionLabel_.clear();
    ++serial_;
    Q_EMIT changed();
}

// With a ratio limit of 2, a width of 1280 gives 1920 / 1280 = 1.5; with a limit of 1 it gives 1.
// A width of 4800 gives 0.4, raised to 0.5.
double screenshotRatio(double logicalWidth, double devicePixelRatio)
{
    if (logicalWidth <= 0)
        return 1.0;
    // The inner max keeps the upper bound from falling below 0.5, since std::clamp is undefined
    // when its bounds are crossed.
    return std::clamp(1920.0 / logicalWidth, 0.5, std::max(0.5, devicePixelRatio));
}

// The result is also empty when the JPEG cannot be written; add() treats both cases as an
// unavailable screenshot.
QCoro::Task<QByteArray> encodeScreenshot(QImage image)
{
    if (image.isNull())
        co_return QByteArray();
    // Four bytes per pixel leave no padding at the end of a row, which is what lets the worker
    // rebuild the image with a stride of width * 4: 1001 pixels take 4004 bytes.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = rgba.width();
    const int height = rgba.height();
    // A deep copy of the pixels, so the worker shares nothing with the QImage on this side.
    QByteArray pixels(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    if (pixels.isEmpty())
        co_return QByteArray();
    const QFuture<QByteArray> encoded = offMainThread(std::move(pixels), [width, height](QByteArray raw) {
        // This QImage only borrows the bytes; `raw` must stay alive and unchanged until the writer
        // is done, which its place as the lambda's parameter ensures.
        const QImage rebuilt(reinterpret_cast<const uchar*>(raw.constData()), width, height, width * 4,
                             QImage::Format_RGBA8888);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(80);
        // JPEG has no alpha channel, so the pixels are reduced to plain RGB before writing.
        if (!writer.write(rebuilt.convertToFormat(QImage::Format_RGB888)))
            return QByteArray();
        return jpeg;
    });
    co_return co_await encoded;
}

// The field strings are read from draft_, not from the parameter, which has been moved from by
// then. This depends on draft_ being declared before them in the class.
FeedbackDialogModel::FeedbackDialogModel(FeedbackDraft draft, QImage screenshot, FeedbackEnvironment environment,
                                         QPointer<SnackHost> snacks, QObject* parent)
    : QObject(parent)
    , draft_(std::move(draft))
    , screenshot_(std::move(screenshot))
    , env_(std::move(environment))
    , snacks_(std::move(snacks))
    , email_(draft_.email)
    , fullName_(draft_.fullName)
    , subject_(draft_.subject)
    , description_(draft_.description)
{
    if (env_.makeTimer)
        timer_ = env_.makeTimer();
    else
        timer_ = std::make_unique<QtDelayTimer>();
    // The countdown uses differences between two readings, so a clock that starts at construction
    // will do. The shared pointer keeps it valid in the copies of env_ given to the background
    // sends.
    if (!env_.steadyMs) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        env_.steadyMs = [started] { return started->elapsed(); };
    }
    // A draft that arrives with attachments keeps exactly those; diagnostics are filled in just
    // for an empty list.
    if (draft_.attachments.isEmpty()
        && (draft_.kind == FeedbackKind::crash || draft_.requestType == FeedbackRequestType::technicalIssue))
        addDiagnostics();
}

FeedbackDialogModel::~FeedbackDialogModel() = default;

QString FeedbackDialogModel::title() const
{
    switch (draft_.kind) {
    case FeedbackKind::feedback: return QStringLiteral("Envoyer un avis");
    case FeedbackKind::issue: return QStringLiteral("Signaler un problème");
    case FeedbackKind::crash: return QStringLiteral("Rapport de plantage");
    }
    return {};
}

// The placeholder takes index 0, so row i of the request types sits at i + 1, the shift that
// chooseRequestType() undoes.
QStringList FeedbackDialogModel::requestTypeLabels() const
{
    QStringList labels{QStringLiteral("Choisir…")};
    for (const FeedbackRequestTypeRow& row : feedbackRequestTypes())
        labels << QString::fromUtf8(row.label);
    return labels;
}

// Relies on the enumerators counting from 0 in the order of feedbackRequestTypes(), since
// chooseRequestType() goes through that table instead: an enumerator of value 2 is shown at index
// 3.
int FeedbackDialogModel::requestTypeIndex() const
{
    if (!draft_.requestType)
        return 0;
    return int(*draft_.requestType) + 1;
}

// A chosen request type decides the hint before the draft's kind does; `other` leaves the switch
// and gets the hint by kind.
QString FeedbackDialogModel::descriptionHint() const
{
    if (draft_.requestType) {
        switch (*draft_.requestType) {
        case FeedbackRequestType::technicalIssue: return QStringLiteral("Décrivez le problème rencontré.");
        case FeedbackRequestType::featureRequest:
            return QStringLiteral("Décrivez l'amélioration souhaitée et à quoi elle vous servirait.");
        case FeedbackRequestType::question: return QStringLiteral("Posez votre question le plus précisément possible.");
        case FeedbackRequestType::content:
            return QStringLiteral("Indiquez le contenu concerné (Bible, livre, chapitre, cantique, sermon) et ce qui ne va pas.");
        case FeedbackRequestType::account:
            return QStringLiteral("Décrivez le problème de compte ou de sauvegarde (compte, appareil concerné…).");
        case FeedbackRequestType::other: break;
        }
    }
    return draft_.kind == FeedbackKind::crash ? QStringLiteral("Que faisiez-vous au moment du plantage ? (facultatif)")
                                              : QStringLiteral("Décrivez votre demande.");
}

// The signal goes out on a real change only, which keeps a two-way binding from looping. The other
// setters work alike, and draft() does not show these edits until send() copies them.
void FeedbackDialogModel::setEmail(const QString& value)
{
    if (value != email_) {
        email_ = value;
        Q_EMIT fieldsChanged();
    }
}

void FeedbackDialogModel::setFullName(const QString& value)
{
    if (value != fullName_) {
        fullName_ = value;
        Q_EMIT fieldsChanged();
    }
}

void FeedbackDialogModel::setSubject(const QString& value)
{
    if (value != subject_) {
        subject_ = value;
        Q_EMIT fieldsChanged();
    }
}

void FeedbackDialogModel::setDescription(const QString& value)
{
    if (value != description_) {
        description_ = value;
        Q_EMIT fieldsChanged();
    }
}

// An attachment whose size is not known gets an empty size text instead of a zero.
QVariantList FeedbackDialogModel::attachments() const
{
    QVariantList rows;
    for (const DraftAttachment& attachment : draft_.attachments)
        rows << QVariantMap{{QStringLiteral("name"), attachment.name},
                            {QStringLiteral("source"), sourceName(attachment.source)},
                            {QStringLiteral("size"), attachment.size ? sizeText(*attachment.size) : QString()}};
    return rows;
}

// Can be called repeatedly without making duplicates. It emits nothing, so a caller with a view
// attached has to emit draftChanged() itself.
void FeedbackDialogModel::addDiagnostics()
{
    if (!draft_.hasAttachment(AttachmentSource::journal))
        draft_.attachments << DraftAttachment::journal(env_.readJournal);
    if (!draft_.hasAttachment(AttachmentSource::systemInfo))
        draft_.attachments << DraftAttachment::systemInfo(env_.systemInfo);
}

// Starts the work without waiting; code that must know when the contacts are in awaits
// initialise() instead.
void FeedbackDialogModel::start()
{
    runDetached(initialise());
}

QCoro::Task<void> FeedbackDialogModel::initialise()
{
    QPointer<FeedbackDialogModel> self(this);
    // The timer is armed before the preferences are awaited, so a slow read does not push back the
    // automatic report.
    if (draft_.kind == FeedbackKind::crash) {
        countdownFromMs_ = env_.steadyMs();
        // Once the dialog is closed the timer has nothing left to do: cancel() has already called
        // startAutoReport(), and send() has passed on the full request.
        timer_->start(autoSendMs, [this] {
            if (!closed_)
                startAutoReport();
        });
    }
    // Stays empty when there is no support center; automatic reports then count as on and the
    // contacts come from the account alone.
    std::optional<SupportPrefs> prefs;
    if (QPointer<SupportCenter> center = env_.center)
        prefs = co_await center->prefs();
    // `self` is tested before closed_, which is a member and cannot be read once the model is
    // deleted.
    if (!self || closed_)
        co_return;
    const std::optional<UserAccount> account = env_.account ? env_.account() : std::nullopt;
    autoCrashReports_ = prefs ? prefs->autoCrashReports : true;
    // If the preference is off, the countdown text gives way at once instead of at the next
    // second.
    tick();
    bool changed = false;
    // Tested after the wait, so an address brought by the draft or typed in the meantime is kept.
    // The preferences come before the account, and the name below follows the same rule.
    if (email_.isEmpty()) {
        const QString mail = prefs && !prefs->email.isEmpty() ? prefs->email : account ? account->email : QString();
        changed = changed || !mail.isEmpty();
        email_ = mail;
    }
    if (fullName_.isEmpty()) {
        const QString name = prefs && !prefs->fullName.isEmpty() ? prefs->fullName
                             : account                       ? account->displayName
                                                             : QString();
        changed = changed || !name.isEmpty();
        fullName_ = name;
    }
    if (changed)
        Q_EMIT fieldsChanged();
}

void FeedbackDialogModel::chooseRequestType(int index)
{
    const auto& rows = feedbackRequestTypes();
    // Index 1 selects row 0, and the last valid index equals the number of rows. Index 0, a
    // negative one or one past the end clears the type.
    draft_.requestType = index >= 1 && index <= rows.size() ? std::optional(rows[index - 1].type) : std::nullopt;
    errors_.remove(QStringLiteral("type"));
    // Diagnostics are only added here: choosing another type afterwards leaves them attached.
    if (draft_.requestType == FeedbackRequestType::technicalIssue)
        addDiagnostics();
    Q_EMIT draftChanged();
    Q_EMIT errorsChanged();
}

void FeedbackDialogModel::setAttachmentsError(const QString& message)
{
    errors_.insert(QStringLiteral("attachments"), message);
    Q_EMIT errorsChanged();
}

void FeedbackDialogModel::addAttachment(const QString& source)
{
    static const QHash<QString, AttachmentSource> sources{{QStringLiteral("journal"), AttachmentSource::journal},
                                                          {QStringLiteral("systemInfo"), AttachmentSource::systemInfo},
                                                          {QStringLiteral("screenshot"), AttachmentSource::screenshot},
                                                          {QStringLiteral("file"), AttachmentSource::file}};
    // An unknown name is ignored without an error message.
    if (sources.contains(source))
        runDetached(add(sources.value(source)));
}

// Makes the attachment first, which may suspend for the encoder or the file dialog, then tests the
// state again before touching the draft.
QCoro::Task<void> FeedbackDialogModel::add(AttachmentSource source)
{
    QPointer<FeedbackDialogModel> self(this);
    // Tested up front, so that no file dialog opens for a list that is already full.
    if (draft_.attachments.size() >= FeedbackLimits::attachments) {
        setAttachmentsError(QStringLiteral("%1 pièces jointes au plus.").arg(FeedbackLimits::attachments));
        co_return;
    }
    std::optional<DraftAttachment> made;
    switch (source) {
    case AttachmentSource::journal: made = DraftAttachment::journal(env_.readJournal); break;
    case AttachmentSource::systemInfo: made = DraftAttachment::systemInfo(env_.systemInfo); break;
    case AttachmentSource::screenshot: {
        QCoro::Task<QByteArray> encoding = encodeScreenshot(screenshot_);
        const QByteArray jpeg = co_await std::move(encoding);
        if (!self)
            co_return;
        if (jpeg.isEmpty()) {
            setAttachmentsError(QStringLiteral("Capture d'écran indisponible."));
            co_return;
        }
        made = DraftAttachment::screenshot(jpeg);
        break;
    }
    case AttachmentSource::file: {
        if (!env_.chooseFile)
            co_return;
        // The copy lives in the coroutine frame, so the chooser's closure survives even if the
        // model, and env_ with it, is deleted while the file dialog is open.
        const auto choose = env_.chooseFile;
        const QStringList extensions = FeedbackLimits::extensions();
        const QString label = QStringLiteral("Fichiers acceptés");
        const QString title = QStringLiteral("Joindre un fichier");
        QCoro::Task<std::optional<QString>> choosing = choose(extensions, label, title);
        const std::optional<QString> path = co_await std::move(choosing);
        // No path means the user cancelled, which is not an error and leaves the messages as they
        // are.
        if (!self || !path)
            co_return;
        const qint64 size = QFileInfo(*path).size();
        // checkFile() returns the reason for a refusal, or nothing when the file is accepted.
        if (const std::optional<QString> refusal = DraftAttachment::checkFile(*path, size)) {
            setAttachmentsError(*refusal);
            co_return;
        }
        made = DraftAttachment::file(*path, size);
        break;
    }
    }
    // If the dialog closed during the wait, the draft has already been handed on, and a late
    // attachment would reach nobody.
    if (closed_ || !made)
        co_return;
    // One journal, one system description and one screenshot at most; files may repeat.
    if (source != AttachmentSource::file && draft_.hasAttachment(source))
        co_return;
    // The duplicate test comes after the waits on purpose: of two screenshot requests encoding at
    // once, the second finds the first attached and stops there.
    draft_.attachments << std::move(*made);
    errors_.remove(QStringLiteral("attachments"));
    Q_EMIT draftChanged();
    Q_EMIT errorsChanged();
}

void FeedbackDialogModel::removeAttachment(int index)
{
    if (index < 0 || index >= draft_.attachments.size())
        return;
    draft_.attachments.removeAt(index);
    // A removal makes a message about too many attachments out of date.
    errors_.remove(QStringLiteral("attachments"));
    Q_EMIT draftChanged();
    Q_EMIT errorsChanged();
}

// Copies the fields into the draft, validates, and only then stops the timer and hands over the
// work. A refused send thus leaves a crash countdown running.
bool FeedbackDialogModel::send()
{
    if (sending_ || closed_)
        return false;
    draft_.email = email_;
    draft_.fullName = fullName_;
    draft_.subject = subject_;
    draft_.description = description_;
    const QMap<QString, QString> found = draft_.validate();
    // Earlier messages go before the new ones are put in, and the signal is sent even for a valid
    // draft so that the view drops the old ones.
    errors_.clear();
    for (auto it = found.begin(); it != found.end(); ++it)
        errors_.insert(it.key(), it.value());
    Q_EMIT errorsChanged();
    if (!found.isEmpty())
        return false;
    timer_->stop();
    // Not reset afterwards: this model is finished once a send begins, and a retry goes through
    // env_.reopen with the draft.
    sending_ = true;
    Q_EMIT sendingChanged();
    if (env_.center) {
        QPointer<SupportCenter> center = env_.center;
        const QString mail = email_.trimmed();
        const QString name = fullName_.trimmed();
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine frame. Captures would live in the temporary closure and dangle after the
        // first suspension.
        runDetached([](QPointer<SupportCenter> center, QString mail, QString name) -> QCoro::Task<void> {
            const SupportPrefs prefs = co_await center->prefs();
            if (!center)
                co_return;
            // Built on the preferences just read, so that settings other than the contacts are
            // saved back unchanged.
            const SupportPrefs saved = prefs.withEmail(mail).withFullName(name);
            QCoro::Task<void> saving = center->savePrefs(saved);
            co_await std::move(saving);
        }(center, mail, name));
    }
    closed_ = true;
    // The sender gets copies and does not need the model. The automatic report is passed along
    // only while it is running; one that succeeded earlier has already put its reference in
    // draft_.
    runDetached([](FeedbackEnvironment env, FeedbackDraft draft, QPointer<SnackHost> snacks,
                   std::shared_ptr<AutoReport> pending) -> QCoro::Task<void> {
        QCoro::Task<std::optional<FeedbackReceipt>> sending =
            sendFeedbackInBackground(std::move(env), std::move(draft), std::move(snacks), std::move(pending));
        co_await std::move(sending);
    }(env_, draft_, snacks_, autoReport_ && autoReport_->running ? autoReport_ : nullptr));
    // Comes last, because a handler may get rid of the dialog and no member is used after it.
    Q_EMIT closeRequested();
    return true;
}

void FeedbackDialogModel::cancel()
{
    if (sending_ || closed_)
        return;
    timer_->stop();
    // Closing a crash dialog brings the report forward instead of dropping it; startAutoReport()
    // still declines when reports are off, one is running or a reference exists.
    if (draft_.kind == FeedbackKind::crash)
        startAutoReport();
    closed_ = true;
    Q_EMIT closeRequested();
}

void FeedbackDialogModel::openLink(const QString& page)
{
    // The two parts are joined as they stand, with no separator added.
    SupportCenter::openUrl(siteAddress() + page);
}

bool FeedbackDialogModel::autoReportRunning() const
{
    return autoReport_ && autoReport_->running;
}

// Does nothing when reports are switched off, when the draft already has a reference or when a
// report is running, so the timer, cancel() and the switch can all call it without sending twice.
void FeedbackDialogModel::startAutoReport()
{
    if (!autoCrashReports_ || draft_.reference || autoReportRunning())
        return;
    if (!env_.api) {
        autoFailure_ = sorel::tr(QStringLiteral("Serveur injoignable"));
        tick();
        return;
    }
    // Forgets an earlier failure, so that a new attempt does not end up showing the old reason.
    autoFailure_.reset();
    autoReport_ = std::make_shared<AutoReport>();
    runDetached(autoReport(autoReport_));
    // Shows the report as under way, or its outcome if it has ended by now.
    tick();
}

void FeedbackDialogModel::setAutoCrashReports(bool on)
{
    if (on == autoCrashReports_)
        return;
    autoCrashReports_ = on;
    // Switched on again once the delay is over: the report goes now.
    if (on && draft_.kind == FeedbackKind::crash && !timer_->active() && !closed_)
        startAutoReport();
    tick();
    if (QPointer<SupportCenter> center = env_.center)
        runDetached([](QPointer<SupportCenter> center, bool on) -> QCoro::Task<void> {
            // Reads the stored preferences again and changes the switch alone, which keeps the
            // contacts saved there.
            auto reading = center->prefs();
            const SupportPrefs prefs = co_await reading;
            if (!center)
                co_return;
            auto saving = center->savePrefs(prefs.withAutoCrashReports(on));
            co_await saving;
        }(center, on));
}

// The order of the tests is the order of precedence: an answer received, a report on its way, a
// failure, reports switched off, then the countdown. A failure therefore stays visible even after
// the switch is turned off.
QString FeedbackDialogModel::crashText() const
{
    if (draft_.kind != FeedbackKind::crash)
        return {};
    if (draft_.reference)
        return sorel::tr(QStringLiteral("Nous avons reçu votre rapport de plantage. Si vous souhaitez nous donner des "
                                        "détails pour mieux résoudre le problème, indiquez-les ci-dessous."));
    if (autoReportRunning())
        return sorel::tr(QStringLiteral("La Sorel s'est arrêtée anormalement. Envoi du rapport de plantage…"));
    if (autoFailure_)
        return sorel::tr(QStringLiteral("La Sorel s'est arrêtée anormalement. Le rapport n'a pas pu être envoyé : "
                                        "{erreur}. « Envoyer » le transmet avec vos détails."),
                         {{QStringLiteral("erreur"), *autoFailure_}});
    if (!autoCrashReports_)
        return sorel::tr(QStringLiteral("La Sorel s'est arrêtée anormalement. Les rapports automatiques sont "
                                        "désactivés : rien n'est envoyé sans « Envoyer »."));
    // Held at 0 once the delay is over, then rounded up to whole seconds below: after 12,400 ms,
    // 17,600 are left and (17600 + 999) / 1000 shows 18. The text reaches 0 only when no time is
    // left.
    const qint64 left = std::max<qint64>(0, autoSendMs - (env_.steadyMs() - countdownFromMs_));
    return sorel::tr(QStringLiteral("La Sorel s'est arrêtée anormalement. Un rapport sera envoyé dans {n} s."),
                     {{QStringLiteral("n"), int((left + 999) / 1000)}});
}

// Compares with the text last announced, so extra calls within the same second emit nothing; state
// changes call it too, not just the clock.
void FeedbackDialogModel::tick()
{
    const QString text = crashText();
    if (text == shownCrashText_)
        return;
    shownCrashText_ = text;
    Q_EMIT crashTextChanged();
}

// Works on its own copies, so the report completes even if the dialog is deleted meanwhile; the
// model is touched only at the end, if it still exists.
QCoro::Task<void> FeedbackDialogModel::autoReport(std::shared_ptr<AutoReport> report)
{
    QPointer<FeedbackDialogModel> self(this);
    // The draft as it was created: no contacts from the fields, no attachments.
    const FeedbackDraft draft = draft_;
    const FeedbackEnvironment env = env_;
    try {
        // System information is included, while the contents of attachments are not loaded.
        QCoro::Task<FeedbackRequest> building = buildRequest(env, draft, true, false);
        const FeedbackRequest request = co_await std::move(building);
        const QList<QPair<QString, QString>> fields = request.fields();
        const QList<FeedbackAttachment> none;
        // startAutoReport() has checked that there is a client before starting this coroutine.
        QCoro::Task<FeedbackReceipt> sending = env.api->sendFeedback(fields, none);
        const FeedbackReceipt receipt = co_await std::move(sending);
        writeJournal(env.journal, false, QStringLiteral("Rapport de plantage envoyé : ") + receipt.reference);
        // Stored before end(), which may resume a send that reads it immediately.
        report->reference = receipt.reference;
        report->end();
        if (self) {
            draft_.reference = receipt.reference;
            Q_EMIT draftChanged();
            tick();
        }
        co_return;
    } catch (...) {
        const QString failure = errorText(std::current_exception());
        writeJournal(env.journal, true, QStringLiteral("Rapport de plantage non envoyé : ") + failure);
        // A failed report has to end as well, or a send waiting for it would never continue. With
        // `reference` left empty, that send goes out as a request of its own.
        report->end();
        if (self) {
            autoFailure_ = failure;
            tick();
        }
    }
}

// The parameters are taken by value so that the coroutine frame owns them after the dialog has
// gone. Failures while building or sending are reported in the snack bar and give an empty result
// instead of an exception.
QCoro::Task<std::optional<FeedbackReceipt>> sendFeedbackInBackground(FeedbackEnvironment env, FeedbackDraft draft,
                                                                      QPointer<SnackHost> snacks,
                                                                      std::shared_ptr<AutoReport> pending)
{
    // The snack bar is tested at each call, as it can disappear during a long upload; the send
    // then goes on without messages.
    const auto snack = [&snacks](const QString& text, const QString& action = {}, std::function<void()> act = {}) {
        if (snacks)
            snacks->show(text, action, std::move(act));
    };
    snack(sorel::tr(draft.attachments.isEmpty()
                        ? QStringLiteral("Envoi de votre demande…")
                        : QStringLiteral("Envoi de votre demande… Les pièces jointes continuent de s'envoyer en arrière-plan.")));
    // A crash report still on its way comes first, so that this request is its complement.
    if (pending && pending->running) {
        // `pending` is held by this frame, so the promise outlives the wait even when the model
        // has been deleted.
        const QFuture<void> ended = pending->ended.future();
        co_await ended;
    }
    // A reference the draft already carries is kept; a failed report has none to offer.
    if (pending && pending->reference && !draft.reference)
        draft.reference = pending->reference;
    try {
        // Thrown instead of returned, so that a missing client takes the same path as a failed
        // send, with its journal entry and retry offer.
        if (!env.api)
            throw ApiException(sorel::tr(QStringLiteral("Serveur injoignable")));
        // A crash request describes the system in any case, the other kinds only when the draft
        // holds that attachment.
        const bool withSystemInfo = draft.kind == FeedbackKind::crash || draft.hasAttachment(AttachmentSource::systemInfo);
        QCoro::Task<FeedbackRequest> building = buildRequest(env, draft, withSystemInfo, true);
        const FeedbackRequest request = co_await std::move(building);
        const QList<QPair<QString, QString>> fields = request.fields();
        QCoro::Task<FeedbackReceipt> sending = env.api->sendFeedback(fields, request.attachments);
        const FeedbackReceipt receipt = co_await std::move(sending);
        writeJournal(env.journal, false,
                     QStringLiteral("Retour envoyé (%1) : %2").arg(feedbackKindWire(draft.kind), receipt.reference));
        snack(sorel::tr(QStringLiteral("Merci ! Votre demande a été envoyée (référence {ref})."),
                        {{QStringLiteral("ref"), receipt.reference}}));
        co_return receipt;
    } catch (...) {
        // Kept so that it can be described first and then rethrown below to be sorted by type.
        const std::exception_ptr failure = std::current_exception();
        const QString text = errorText(failure);
        writeJournal(env.journal, true, QStringLiteral("Retour non envoyé : ") + text);
        QString message;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException& error) {
            // An error without a status means no HTTP answer came; 413 is the HTTP status for a
            // body that is too large. Other errors leave `message` empty and get the general text
            // with the error's description.
            if (!error.status())
                message = sorel::tr(QStringLiteral("Serveur injoignable : votre demande est gardée. Réessayez une fois connecté."));
            else if (*error.status() == 413)
                message = sorel::tr(QStringLiteral("Pièces jointes trop volumineuses pour le serveur : retirez-en une ou plusieurs."));
        } catch (...) {
        }
        if (message.isEmpty())
            message = sorel::tr(QStringLiteral("Envoi impossible : {erreur}. Votre demande est gardée."),
                                {{QStringLiteral("erreur"), text}});
        // Copied out so that the retry action does not depend on this coroutine's frame, which is
        // gone by the time the user clicks.
        const auto reopen = env.reopen;
        // The captured draft includes a reference taken over from the crash report, so a dialog
        // reopened on it does not send that report again.
        snack(message, sorel::tr(QStringLiteral("Réessayer")), [reopen, draft] {
            if (reopen)
                reopen(draft);
        });
    }
    co_return std::nullopt;
}

} // namespace sorel::app

#include "moc_feedback_dialog_model.cpp"
