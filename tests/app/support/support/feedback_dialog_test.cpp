// The feedback dialog's state and its background send against a local server that logs every request: the
// diagnostics a dialog starts with, the attachment limits, the automatic crash report on virtual time and its
// complement, the messages of a failed send and its retry; then the screenshot's size and its JPEG, and the
// pages of the what's-new dialog.
#include "app/controllers/support/feedback_dialog_model.h"
#include "app/controllers/support/support_dialogs.h"
#include "app/controllers/support/whats_new_dialog_model.h"

#include "core/services/api/api_client.h"
#include "core/services/support/journal.h"
#include "core/services/support/support_center.h"
#include "core/services/support/virtual_delayed_call.h"

#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include "core/app/uncaught_error.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// The text fields of a logged multipart form, by name.
QMap<QString, QString> formFields(const QByteArray& body)
{
    // The blank line must follow the name directly, so a part that also carries a file name does
    // not match. The value runs, over several lines if need be, to the first line break followed
    // by two dashes, where the next boundary starts.
    static const QRegularExpression part(uR"re(form-data; name="([^"]+)"\r\n\r\n(.*?)\r\n--)re"_s,
                                         QRegularExpression::DotMatchesEverythingOption);
    QMap<QString, QString> fields;
    const QString text = QString::fromUtf8(body);
    for (auto it = part.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // If a name came twice, the last value would win.
        fields.insert(match.captured(1), match.captured(2));
    }
    return fields;
}

int attachmentParts(const QByteArray& body)
{
    // All attached files share one field name, so counting it in the raw body gives their number
    // without parsing the parts.
    return int(body.count("name=\"attachments\""));
}

QStringList names(const FeedbackDialogModel& dialog)
{
    // Keeps the order of the draft, which the tests compare as well as the contents.
    QStringList out;
    for (const DraftAttachment& attachment : dialog.draft().attachments)
        out << attachment.name;
    return out;
}

// Runs on two separate virtual clocks: logClock_ drives the journal's delayed writes and clock_
// the dialog's timers. Advancing the countdown therefore does not write the journal.
class FeedbackDialogTest : public testing::Test {
protected:
    FeedbackDialogTest()
    {
        SessionSources sources;
        // Fixed answers for the time, the boot time and running processes keep the session
        // independent of the machine that runs the test.
        sources.now = [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 0)); };
        sources.bootTime = [] { return std::optional<QDateTime>(); };
        sources.isRunningInstance = [](qint64) { return false; };
        sources.ownPid = 1;
        center_ = std::make_unique<SupportCenter>(dir_.filePath(u"journal"_s), log_, sources, u"1.7.1"_s);
        center_->begin();
        server_.route("POST", u"/api/feedback/"_s, [this](const test::LoggedRequest& request) {
            // Applies to one request and then resets itself, so the request after a held one is
            // answered normally.
            if (holdNext_) {
                holdNext_ = false;
                return test::ScriptedResponse::held();
            }
            // The request being answered is already in the log, so the first gets LS-000001 and
            // the second LS-000002. A held request counts too.
            const int n = int(server_.requestsTo(u"/api/feedback/"_s).size());
            Q_UNUSED(request);
            return test::ScriptedResponse::json(answerStatus_, QByteArray(R"({"id":)") + QByteArray::number(n)
                                                                     + R"(,"reference":"LS-00000)" + QByteArray::number(n) + R"("})");
        });
    }

    FeedbackEnvironment environment(const QString& origin = {})
    {
        FeedbackEnvironment env;
        // Without an address the client talks to the fixture's server; a test passes its own to
        // reach a port where nobody answers.
        env.api = std::make_shared<ApiClient>(origin.isEmpty() ? server_.origin() : origin,
                                              std::make_shared<SessionTokenStore>());
        env.center = center_.get();
        env.journal = &log_;
        env.readJournal = [this](qint64 limit) -> QCoro::Task<QString> {
            const QFuture<QString> read = log_.read(limit);
            co_return co_await read;
        };
        env.systemInfo = [] { return Json{{"os", "Debian"}}; };
        env.osVersion = [] { return u"Debian 12"_s; };
        env.appVersion = u"1.7.1"_s;
        env.platform = u"linux"_s;
        // The timers and the elapsed time share one clock, so the countdown shown and the moment
        // the report leaves agree after each advance.
        env.makeTimer = [this] { return std::make_unique<test::VirtualTimer>(clock_); };
        env.steadyMs = [this] { return qint64(clock_->now); };
        env.chooseFile = [this](QStringList, QString, QString) -> QCoro::Task<std::optional<QString>> {
            // A copy: the task's result is moved from what `co_return` names.
            std::optional<QString> path = chosen_;
            co_return path;
        };
        return env;
    }
    // The frame's part: every screenshot request is answered with `image_`.
    std::unique_ptr<SupportDialogs> dialogs(const QString& origin = {})
    {
        auto support = std::make_unique<SupportDialogs>(SupportDialogs::Context{nullptr, false, {}, environment(origin)});
        SupportDialogs* raw = support.get();
        // Sender and receiver live on the same thread, so the answer runs inside the signal: the
        // dialog exists by the time requestFeedback returns. A null picture is passed on as an
        // empty variant, meaning that no screenshot is available.
        QObject::connect(raw, &SupportDialogs::screenshotRequested, raw,
                         [this, raw] { raw->openFeedback(image_.isNull() ? QVariant() : QVariant(image_)); });
        return support;
    }
    // Opens the dialog as the help menu does.
    FeedbackDialogModel* open(SupportDialogs& support, std::optional<FeedbackRequestType> type, QImage image = {})
    {
        // Must be set before the request, because the connected answer reads it during the call.
        image_ = std::move(image);
        support.requestFeedback(type);
        return support.feedbackDialog();
    }
    // Waits until the dialog has finished its initial loading, so that later checks do not race
    // with it.
    void await(FeedbackDialogModel* dialog) { test::await(dialog->initialise()); }
    QList<test::LoggedRequest> sent() const { return server_.requestsTo(u"/api/feedback/"_s); }
    QString file(const QString& name, qint64 size = 10)
    {
        const QString path = dir_.filePath(name);
        // The content is plain filler; only the name and the size matter to the limits.
        test::writeFile(path, QByteArray(size, 'a'));
        return path;
    }

    // The folder comes first and so is removed last, after the log and the support center that
    // work in it. The log likewise precedes the center, which is built on it.
    QTemporaryDir dir_;
    VirtualClock logClock_;
    AppLog log_{[this] { return std::make_unique<VirtualDelayedCall>(logClock_); }};
    std::unique_ptr<SupportCenter> center_;
    test::ApiTestServer server_;
    std::shared_ptr<test::VirtualTimer::Clock> clock_ = std::make_shared<test::VirtualTimer::Clock>();
    std::optional<QString> chosen_;
    QImage image_;
    bool holdNext_ = false;
    int answerStatus_ = 201;
};

TEST_F(FeedbackDialogTest, diagnosticsOfTheHelpMenuEntries)
{
    auto support = dialogs();
    FeedbackDialogModel* problem = open(*support, FeedbackRequestType::technicalIssue);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->title(), u"Signaler un problème"_s);
    EXPECT_EQ(names(*problem), (QStringList{u"journal-la-sorel.log"_s, u"informations-systeme.json"_s}));

    // Opened without a type, the dialog starts with no diagnostics; choosing the technical problem
    // adds them.
    FeedbackDialogModel* opinion = open(*support, std::nullopt);
    EXPECT_EQ(opinion->title(), u"Envoyer un avis"_s);
    EXPECT_TRUE(names(*opinion).isEmpty());
    opinion->chooseRequestType(1);
    // Choosing the same type again must not attach the diagnostics twice.
    opinion->chooseRequestType(1);
    EXPECT_EQ(names(*opinion), (QStringList{u"journal-la-sorel.log"_s, u"informations-systeme.json"_s}));
    opinion->removeAttachment(0);
    // Changing to another type leaves in place what is attached. Coming back to the technical
    // problem adds only what is missing, so the journal now stands after the system information.
    opinion->chooseRequestType(3);
    EXPECT_EQ(names(*opinion), QStringList{u"informations-systeme.json"_s});
    opinion->chooseRequestType(1);
    EXPECT_EQ(names(*opinion), (QStringList{u"informations-systeme.json"_s, u"journal-la-sorel.log"_s}));
    EXPECT_EQ(opinion->descriptionHint(), u"Décrivez le problème rencontré."_s);
}

TEST_F(FeedbackDialogTest, attachmentLimits)
{
    auto support = dialogs();
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    FeedbackDialogModel* dialog = open(*support, std::nullopt, picture);
    test::await(dialog->add(AttachmentSource::screenshot));
    // A second screenshot does not add a second file: one capture remains in the draft.
    test::await(dialog->add(AttachmentSource::screenshot));
    EXPECT_EQ(names(*dialog), QStringList{u"capture-la-sorel.jpg"_s});

    chosen_ = file(u"notes.txt"_s);
    // The same file may be attached repeatedly. Four copies and the screenshot make five, which is
    // exactly the limit.
    for (int i = 0; i < 4; ++i)
        test::await(dialog->add(AttachmentSource::file));
    EXPECT_EQ(dialog->draft().attachments.size(), 5);
    // The sixth attachment is refused: the draft stays at five and the reason is stored under the
    // field's name.
    test::await(dialog->add(AttachmentSource::journal));
    EXPECT_EQ(dialog->draft().attachments.size(), 5);
    EXPECT_EQ(dialog->errors().value(u"attachments"_s), u"5 pièces jointes au plus."_s);

    // Refused files leave the draft as it was and say why.
    dialog->removeAttachment(0);
    // Removing a file also clears the message. It brings the draft to four as well, so the
    // refusals that follow come from the type and the size, not from the number.
    EXPECT_FALSE(dialog->errors().contains(u"attachments"_s));
    chosen_ = file(u"video.mkv"_s);
    test::await(dialog->add(AttachmentSource::file));
    EXPECT_TRUE(dialog->errors().value(u"attachments"_s).toString().startsWith(u"Type de fichier non accepté (.txt"_s));
    // One byte over the limit, the smallest size that must be refused.
    chosen_ = file(u"large.log"_s, FeedbackLimits::fileSize + 1);
    test::await(dialog->add(AttachmentSource::file));
    EXPECT_EQ(dialog->errors().value(u"attachments"_s), u"Fichier trop volumineux (10 Mo au plus)."_s);
    EXPECT_EQ(dialog->draft().attachments.size(), 4);

    // Five files and the diagnostics of a technical problem make seven: sending is refused until two go.
    chosen_ = file(u"notes.txt"_s);
    test::await(dialog->add(AttachmentSource::file));
    // The diagnostics are added even past the limit, 5 + 2 = 7; the number is checked again when
    // sending.
    dialog->chooseRequestType(1);
    EXPECT_EQ(dialog->draft().attachments.size(), 7);
    // The other fields are filled in so that the attachments are the only error left.
    dialog->setEmail(u"anne@example.org"_s);
    dialog->setSubject(u"Objet"_s);
    dialog->setDescription(u"Texte"_s);
    EXPECT_FALSE(dialog->send());
    EXPECT_EQ(dialog->errors(), (QVariantMap{{u"attachments"_s, u"5 pièces jointes au plus."_s}}));
    // The list closes up after each removal, so index 0 twice takes the first two files. Three
    // notes and the two diagnostics remain.
    dialog->removeAttachment(0);
    dialog->removeAttachment(0);
    EXPECT_TRUE(dialog->send());
    // send() only starts the request; it reaches the server while events are processed.
    ASSERT_TRUE(test::processEventsUntil([&] { return sent().size() == 1; }));
    EXPECT_EQ(attachmentParts(sent()[0].body), 5);

    // No screenshot: the menu entry is not offered, and asking anyway says so.
    FeedbackDialogModel* bare = open(*support, std::nullopt);
    EXPECT_FALSE(bare->hasScreenshot());
    test::await(bare->add(AttachmentSource::screenshot));
    EXPECT_EQ(bare->errors().value(u"attachments"_s), u"Capture d'écran indisponible."_s);
}

TEST_F(FeedbackDialogTest, crashDialogReportsAfterThirtySecondsThenSendsAComplement)
{
    // Saved before the dialog opens, because the dialog takes its contact details and the
    // automatic setting from these preferences.
    test::await(center_->savePrefs(SupportPrefs{u"anne@example.org"_s, u"Anne B."_s, true, std::nullopt}));
    auto support = dialogs();
    runDetached(support->showCrash(CrashInfo{u"Erreur non interceptée : Boum\n--- Journal ---\n"_s, u"Boum"_s}));
    FeedbackDialogModel* dialog = support->feedbackDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), u"Rapport de plantage"_s);
    // The preferences are loaded in the background, so the address appears a little after the
    // dialog.
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog->email() == u"anne@example.org"_s; }));
    EXPECT_EQ(names(*dialog), (QStringList{u"journal-la-sorel.log"_s, u"informations-systeme.json"_s}));

    // Stops one millisecond short of the 30 seconds, then crosses the line with the next advance.
    // The 100 ms of real time let a report sent too early reach the server.
    clock_->advance(29'999);
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(sent().isEmpty());
    clock_->advance(1);
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog->reference() == u"LS-000001"_s; }));
    ASSERT_EQ(sent().size(), 1);
    const QMap<QString, QString> report = formFields(sent()[0].body);
    EXPECT_EQ(report.value(u"kind"_s), u"crash"_s);
    // The automatic report leaves out the name and address although the preferences hold both;
    // they go only with what the user sends.
    EXPECT_EQ(report.value(u"email"_s), u""_s);
    EXPECT_EQ(report.value(u"full_name"_s), u""_s);
    EXPECT_EQ(report.value(u"subject"_s), u"Boum"_s);
    EXPECT_TRUE(report.value(u"crash_log"_s).startsWith(u"Erreur non interceptée : Boum"_s));
    EXPECT_TRUE(report.contains(u"system_info"_s));
    // The log and the system information travel as text fields here, not as attached files.
    EXPECT_EQ(attachmentParts(sent()[0].body), 0);

    dialog->setDescription(u"J'ouvrais un cantique."_s);
    // After a report has gone, sending makes a second request that quotes the first one's
    // reference, so the two can be matched.
    ASSERT_TRUE(dialog->send());
    ASSERT_TRUE(test::processEventsUntil([&] { return sent().size() == 2; }));
    const QMap<QString, QString> complement = formFields(sent()[1].body);
    EXPECT_EQ(complement.value(u"description"_s), u"Complément du rapport LS-000001\n\nJ'ouvrais un cantique."_s);
    EXPECT_EQ(complement.value(u"email"_s), u"anne@example.org"_s);
    EXPECT_EQ(attachmentParts(sent()[1].body), 2);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return support->snacks().text() == u"Merci ! Votre demande a été envoyée (référence LS-000002)."_s; }));
    // The journal writes on its own virtual clock, which no test advances, so the lines must be
    // flushed before the file is read.
    log_.flush();
    EXPECT_TRUE(test::readFile(dir_.filePath(u"journal/sorel.log"_s)).contains("Rapport de plantage envoyé : LS-000001"));
}

TEST_F(FeedbackDialogTest, sendWaitsForTheAutomaticReportStillOnItsWay)
{
    auto support = dialogs();
    runDetached(support->showCrash(CrashInfo{u"log"_s, u"Boum"_s}));
    FeedbackDialogModel* dialog = support->feedbackDialog();
    await(dialog);
    // Set before the clock moves, so that it is the automatic report that stays unanswered.
    holdNext_ = true;
    clock_->advance(30'000);
    ASSERT_TRUE(test::processEventsUntil([&] { return sent().size() == 1; }));
    EXPECT_TRUE(dialog->autoReportRunning());
    // Accepted at once, but the request waits: its text needs the reference that the pending
    // report has yet to receive.
    ASSERT_TRUE(dialog->send());
    test::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(sent().size(), 1);
    // The reference differs from the LS-000001 the fixture would give, which shows that the
    // complement uses the answer actually received.
    ASSERT_TRUE(server_.answerHeld(sent()[0].order, test::ScriptedResponse::json(201, R"({"id":9,"reference":"LS-000009"})")));
    ASSERT_TRUE(test::processEventsUntil([&] { return sent().size() == 2; }));
    // With an empty description, only the line with the reference is sent, without the blank line
    // that would follow it.
    EXPECT_EQ(formFields(sent()[1].body).value(u"description"_s), u"Complément du rapport LS-000009"_s);
}

TEST_F(FeedbackDialogTest, crashReportOnCloseAndNotWhenSwitchedOff)
{
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        test::await(center_->savePrefs(SupportPrefs{{}, {}, automatic, std::nullopt}));
        // The server keeps its log over both rounds, so each round compares with the number at its
        // start.
        const qsizetype before = sent().size();
        auto support = dialogs();
        runDetached(support->showCrash(CrashInfo{u"log"_s, u"Boum"_s}));
        FeedbackDialogModel* dialog = support->feedbackDialog();
        await(dialog);
        // Closing before the countdown ends must not lose the report: it leaves on closing if the
        // setting is on.
        dialog->cancel();
        // Lets a countdown that outlived the dialog run out, which would send a report in the
        // round where none is expected.
        clock_->advance(30'000);
        // An expected request gets up to 5 seconds and ends the wait when it comes; its absence is
        // judged after 300 ms.
        test::processEventsUntil([&] { return sent().size() > before; }, automatic ? 5000 : 300);
        EXPECT_EQ(sent().size(), before + (automatic ? 1 : 0));
    }
}

// The crash dialog says that a report was received only once the server answered: before, the countdown and the
// switch; while it goes, that it goes; a refused report says why; switched off, that nothing goes by itself.
TEST_F(FeedbackDialogTest, theCrashTextFollowsTheAutomaticReport)
{
    const QString stopped = u"La Sorel s'est arrêtée anormalement. "_s;
    auto support = dialogs();
    runDetached(support->showCrash(CrashInfo{u"log"_s, u"Boum"_s}));
    FeedbackDialogModel* dialog = support->feedbackDialog();
    await(dialog);
    EXPECT_EQ(dialog->crashText(), stopped + u"Un rapport sera envoyé dans 30 s."_s);
    // 30 - 12.5 leaves 17.5 seconds, shown as 18. The text is recomputed from the elapsed time
    // when tick() is called.
    clock_->advance(12'500);
    dialog->tick();
    EXPECT_EQ(dialog->crashText(), stopped + u"Un rapport sera envoyé dans 18 s."_s);
    holdNext_ = true;
    // 12,500 + 17,500 reaches 30,000 exactly, so the report starts inside advance() and the text
    // changes before any event is processed.
    clock_->advance(17'500);
    EXPECT_EQ(dialog->crashText(), stopped + u"Envoi du rapport de plantage…"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return sent().size() == 1; }));
    // Created after the change to the sending text, so it counts only changes that come with the
    // answer.
    QSignalSpy told(dialog, &FeedbackDialogModel::crashTextChanged);
    ASSERT_TRUE(server_.answerHeld(sent()[0].order, test::ScriptedResponse::json(201, R"({"id":4,"reference":"LS-000004"})")));
    ASSERT_TRUE(test::processEventsUntil([&] { return !dialog->reference().isEmpty(); }));
    EXPECT_EQ(dialog->crashText(), u"Nous avons reçu votre rapport de plantage. Si vous souhaitez nous donner des détails "
                                   "pour mieux résoudre le problème, indiquez-les ci-dessous."_s);
    EXPECT_GE(told.count(), 1);

    // Read when the next request is answered; the report above got its answer by hand and is not
    // affected.
    answerStatus_ = 500;
    auto refused = dialogs();
    runDetached(refused->showCrash(CrashInfo{u"log"_s, u"Boum"_s}));
    FeedbackDialogModel* failing = refused->feedbackDialog();
    await(failing);
    // A new dialog counts from its own opening, so a further 30 seconds are needed although the
    // shared clock already stands at 30,000.
    clock_->advance(30'000);
    // The report is already running when advance() returns, so this waits for its end and not for
    // a start.
    ASSERT_TRUE(test::processEventsUntil([&] { return !failing->autoReportRunning(); }));
    EXPECT_TRUE(failing->crashText().startsWith(stopped + u"Le rapport n'a pas pu être envoyé : "_s)) << failing->crashText().toStdString();
    EXPECT_TRUE(failing->reference().isEmpty());

    // Switched off in the dialog: nothing goes, and the preference is kept for the next crash.
    auto quiet = dialogs();
    runDetached(quiet->showCrash(CrashInfo{u"log"_s, u"Boum"_s}));
    FeedbackDialogModel* off = quiet->feedbackDialog();
    await(off);
    const qsizetype before = sent().size();
    off->setAutoCrashReports(false);
    EXPECT_EQ(off->crashText(), stopped + u"Les rapports automatiques sont désactivés : rien n'est envoyé sans « Envoyer »."_s);
    clock_->advance(30'000);
    test::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(sent().size(), before);
    // The preference is written in the background, so it is read again until the change shows.
    ASSERT_TRUE(test::processEventsUntil([&] { return !test::await(center_->prefs()).autoCrashReports; }));
}

TEST_F(FeedbackDialogTest, failedSendKeepsTheDraftForTheRetry)
{
    quint16 closedPort = 0;
    {
        // Listening without a port lets the system pick a free one. The probe closes at the end of
        // the block, which leaves a port that refuses connections.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char* name;
        bool stopped;
        // Not used when the server is stopped, since no request reaches the fixture's route.
        int status;
        QString message;
    };
    const QList<Case> cases{
        {"server stopped", true, 0, u"Serveur injoignable : votre demande est gardée. Réessayez une fois connecté."_s},
        {"answer 413", false, 413, u"Pièces jointes trop volumineuses pour le serveur : retirez-en une ou plusieurs."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerStatus_ = c.status;
        auto support = dialogs(c.stopped ? u"http://127.0.0.1:%1"_s.arg(closedPort) : QString());
        FeedbackDialogModel* dialog = open(*support, FeedbackRequestType::question);
        await(dialog);
        chosen_ = file(u"notes.txt"_s);
        test::await(dialog->add(AttachmentSource::file));
        dialog->setEmail(u"anne@example.org"_s);
        dialog->setFullName(u"Anne B."_s);
        dialog->setSubject(u"Objet"_s);
        dialog->setDescription(u"Texte"_s);
        // Must exist before send(), which asks for the dialog to close before it returns, without
        // waiting for the server.
        QSignalSpy closed(dialog, &FeedbackDialogModel::closeRequested);
        ASSERT_TRUE(dialog->send());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(support->snacks().text(),
                  u"Envoi de votre demande… Les pièces jointes continuent de s'envoyer en arrière-plan."_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return support->snacks().text() == c.message; }));
        EXPECT_EQ(support->snacks().actionLabel(), u"Réessayer"_s);

        // Retrying opens a new dialog filled from the kept draft instead of sending again straight
        // away, so the user can remove files after a 413.
        support->snacks().act();
        FeedbackDialogModel* again = support->feedbackDialog();
        ASSERT_NE(again, dialog);
        EXPECT_EQ(again->email(), u"anne@example.org"_s);
        EXPECT_EQ(again->fullName(), u"Anne B."_s);
        EXPECT_EQ(again->subject(), u"Objet"_s);
        EXPECT_EQ(again->description(), u"Texte"_s);
        EXPECT_EQ(again->requestTypeIndex(), 3);
        // The attachment survives as well, and a question brings no diagnostics with it.
        EXPECT_EQ(names(*again), QStringList{u"notes.txt"_s});
        EXPECT_TRUE(support->snacks().text().isEmpty());
    }
}

TEST(ScreenshotTest, widthAndEncoding)
{
    struct Case {
        double width;
        double ratio;
        int pixels;
    };
    // The ratio is lowered to keep the picture at 1920 pixels, but not below one half. 3840 x 0.5
    // gives 1920, while 6000 would need 0.32 and stops at 0.5, giving 3000. Narrow windows keep
    // their own ratio: 800 stays 800.
    const Case cases[] = {{1280, 1.5, 1920}, {800, 1.0, 800}, {3840, 1.0, 1920}, {6000, 1.0, 3000}, {960, 2.0, 1920}};
    for (const Case& c : cases)
        EXPECT_EQ(qRound(c.width * screenshotRatio(c.width, c.ratio)), c.pixels) << c.width << " at " << c.ratio;
    // A width of zero cannot be divided by and falls back to a ratio of 1.
    EXPECT_EQ(screenshotRatio(0, 2.0), 1.0);

    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(20, 120, 200));
    const QByteArray jpeg = test::await(encodeScreenshot(picture));
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "jpeg");
    const QImage decoded = reader.read();
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), QSize(1920, 1080));
    const QColor middle = decoded.pixelColor(960, 540);
    // JPEG is lossy, so the colour is compared with a margin.
    EXPECT_NEAR(middle.blue(), 200, 8);
    // A null picture gives empty data rather than an error.
    EXPECT_TRUE(test::await(encodeScreenshot(QImage())).isEmpty());
}

TEST(WhatsNewDialogTest, pagesOfTheHighlightsAndTheSummary)
{
    ReleaseNote note{u"1.7.1"_s, {}, {}, {}, {}, {}, {}};
    // Three highlights and the closing summary make the four pages expected below, numbered 0 to
    // 3.
    for (int i = 1; i <= 3; ++i)
        note.highlights << ReleaseHighlight{u"T%1"_s.arg(i), {}, {}, i};
    WhatsNewDialogModel dialog(note);
    EXPECT_EQ(dialog.pageCount(), 4);
    EXPECT_EQ(dialog.shortVersion(), u"1.7"_s);
    EXPECT_EQ(dialog.title(), u"Nouveautés"_s);
    QSignalSpy closed(&dialog, &WhatsNewDialogModel::closeRequested);
    // Page changes stop at both ends: going back from 0 stays at 0, and page 9 becomes 3.
    dialog.previous();
    EXPECT_EQ(dialog.page(), 0);
    dialog.goTo(9);
    EXPECT_EQ(dialog.page(), 3);
    EXPECT_TRUE(dialog.lastPage());
    // On the last page next() neither moves nor closes the dialog.
    dialog.next();
    EXPECT_EQ(dialog.page(), 3);
    EXPECT_EQ(closed.count(), 0);
    // On the last page proceed() closes the dialog, and the close() after it must not ask a second
    // time.
    dialog.proceed();
    dialog.close();
    EXPECT_EQ(closed.count(), 1);
    // The short form keeps two parts at most, 1.7.1 becoming 1.7; a version of one part is left as
    // it is.
    EXPECT_EQ(WhatsNewDialogModel(ReleaseNote{u"2"_s, {}, {}, {}, {}, {}, {}}).shortVersion(), u"2"_s);
}

} // namespace
