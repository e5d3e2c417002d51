// The feedback draft: its checks, the form fields it sends and the files it accepts, then the request built with
// real attachments and sent to a local server that logs the form as it arrived.
#include "core/models/support/feedback.h"

#include "core/services/api/api_client.h"
#include "core/services/support/journal.h"

#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Returns the first value under the key. The marker sets a field that was not sent apart from one
// sent empty, which several rows below depend on.
QString field(const QList<QPair<QString, QString>>& fields, const QString& key)
{
    for (const auto& [name, value] : fields)
        if (name == key)
            return value;
    return u"<absent>"_s;
}

// Keeps order and duplicates, so a comparison covers the sequence of the form as well as its
// content.
QStringList keys(const QList<QPair<QString, QString>>& fields)
{
    QStringList out;
    for (const auto& pair : fields)
        out << pair.first;
    return out;
}

// The system name, version and platform are fixed here, so a difference between results comes from
// the draft or the system description. An exception thrown while building passes through await to
// the caller.
FeedbackRequest built(const FeedbackDraft& draft, std::optional<Json> systemInfo = std::nullopt)
{
    return test::await(draft.build(u"Debian 12"_s, std::move(systemInfo), u"1.7.1"_s, u"linux"_s));
}

// A draft that passes validation. The cases start from it and change one thing, so the message
// they expect is due to that change.
FeedbackDraft filledIssue()
{
    FeedbackDraft draft = FeedbackDraft::create(FeedbackKind::issue, FeedbackRequestType::question);
    draft.email = u"anne@example.org"_s;
    draft.subject = u"Objet"_s;
    draft.description = u"Texte"_s;
    return draft;
}

TEST(FeedbackDraftTest, validationMessagesByField)
{
    // change may alter the filled draft or replace it altogether. expected maps a field to its
    // message, and an empty map means that the draft passes.
    struct Case {
        const char* name;
        std::function<void(FeedbackDraft&)> change;
        QMap<QString, QString> expected;
    };
    // An address needs a dot after the at sign, though not directly after it, and no blank inside;
    // blanks around it are dropped first. A crash draft may leave it out, but one that is given is
    // still checked. The subject is measured after trimming: 2 + 200 + 2 characters pass because
    // 200 remain.
    const QList<Case> cases{
        {"crash draft passes empty", [](FeedbackDraft& d) { d = FeedbackDraft::create(FeedbackKind::crash); }, {}},
        {"issue draft left empty gets four messages",
         [](FeedbackDraft& d) { d = FeedbackDraft::create(FeedbackKind::issue); },
         {{u"email"_s, u"Indiquez votre adresse e-mail pour que nous puissions vous répondre."_s},
          {u"type"_s, u"Choisissez un type de demande."_s},
          {u"subject"_s, u"Indiquez un objet."_s},
          {u"description"_s, u"Décrivez votre demande."_s}}},
        {"filled issue passes", [](FeedbackDraft&) {}, {}},
        {"no dot after the at sign", [](FeedbackDraft& d) { d.email = u"anne.b@example"_s; },
         {{u"email"_s, u"Adresse e-mail invalide."_s}}},
        {"dot right after the at sign", [](FeedbackDraft& d) { d.email = u"anne@.org"_s; },
         {{u"email"_s, u"Adresse e-mail invalide."_s}}},
        {"second dot after the at sign will do", [](FeedbackDraft& d) { d.email = u" a@b.c.d "_s; }, {}},
        {"blank inside the address", [](FeedbackDraft& d) { d.email = u"an ne@example.org"_s; },
         {{u"email"_s, u"Adresse e-mail invalide."_s}}},
        {"crash with a bad address", [](FeedbackDraft& d) { d.kind = FeedbackKind::crash; d.email = u"x@y"_s; },
         {{u"email"_s, u"Adresse e-mail invalide."_s}}},
        {"subject of 250 characters", [](FeedbackDraft& d) { d.subject = QString(250, u'a'); },
         {{u"subject"_s, u"Objet trop long (200 caractères au plus)."_s}}},
        {"subject of 200 characters in blanks", [](FeedbackDraft& d) { d.subject = u"  "_s + QString(200, u'a') + u"  "_s; }, {}},
        {"description of 10001 characters", [](FeedbackDraft& d) { d.description = QString(10001, u'a'); },
         {{u"description"_s, u"Description trop longue (10000 caractères au plus)."_s}}},
        {"six attachments",
         [](FeedbackDraft& d) {
             // Six is one over the limit. The test never creates these files, as their number is
             // what counts here.
             for (int i = 0; i < 6; ++i)
                 d.attachments << DraftAttachment::file(u"/tmp/f%1.txt"_s.arg(i), 1);
         },
         {{u"attachments"_s, u"5 pièces jointes au plus."_s}}},
    };
    for (const Case& c : cases) {
        FeedbackDraft draft = filledIssue();
        c.change(draft);
        // The whole map is compared, so an unexpected extra message fails the case too.
        EXPECT_EQ(draft.validate(), c.expected) << c.name;
    }
}

TEST(FeedbackDraftTest, formFields)
{
    // One character on screen but two UTF-16 units, the unit in which the length limits are
    // counted.
    const QString emoji = u"\U0001F600"_s;
    // 300,000 bytes, mostly three-byte characters: the cut at 204,800 from the end falls inside one.
    const QString crashLog = u"xx"_s + QString(99'999, QChar(0x20AC)) + u"y"_s;
    // 2 + 99,999 × 3 + 1 bytes. The cut lands at 300,000 - 204,800 = 95,200, two bytes into a
    // character, and the next one starts at 95,201. That leaves 99,999 - 31,733 = 68,266 whole
    // characters and the "y", or 204,799 bytes, which is the value expected below.
    ASSERT_EQ(crashLog.toUtf8().size(), 300'000);
    struct Case {
        const char* name;
        std::function<void(FeedbackDraft&)> change;
        QString key;
        QString expected;
    };
    // Building shortens what validation would refuse, so these drafts are not validated first.
    // With 199 letters the emoji would take units 200 and 201, so it is dropped whole rather than
    // split. With 198 it ends exactly at 200 and stays, and the "b" after it goes. The description
    // follows the same rule: 9,999 + 2 is one over 10,000.
    const QList<Case> cases{
        {"no request type, no field", [](FeedbackDraft& d) { d.requestType.reset(); }, u"request_type"_s, u"<absent>"_s},
        {"request type wire value", [](FeedbackDraft& d) { d.requestType = FeedbackRequestType::technicalIssue; },
         u"request_type"_s, u"technical_issue"_s},
        {"no system description, no field", [](FeedbackDraft&) {}, u"system_info"_s, u"<absent>"_s},
        {"no crash log, no field", [](FeedbackDraft&) {}, u"crash_log"_s, u"<absent>"_s},
        {"250 characters give 200 units", [](FeedbackDraft& d) { d.subject = QString(250, u'a'); }, u"subject"_s,
         QString(200, u'a')},
        {"an emoji at the cut stays whole", [&](FeedbackDraft& d) { d.subject = QString(199, u'a') + emoji + u"b"_s; },
         u"subject"_s, QString(199, u'a')},
        {"an emoji before the cut is kept", [&](FeedbackDraft& d) { d.subject = QString(198, u'a') + emoji + u"b"_s; },
         u"subject"_s, QString(198, u'a') + emoji},
        {"description cut whole too",
         [&](FeedbackDraft& d) { d.description = QString(9'999, u'a') + emoji; }, u"description"_s,
         QString(9'999, u'a')},
        {"contacts trimmed", [](FeedbackDraft& d) { d.fullName = u"  Anne B.  "_s; }, u"full_name"_s, u"Anne B."_s},
        {"reference prefix", [](FeedbackDraft& d) { d.reference = u"LS-000007"_s; }, u"description"_s,
         u"Complément du rapport LS-000007\n\nTexte"_s},
        {"reference prefix alone for an empty description",
         [](FeedbackDraft& d) { d.reference = u"LS-000007"_s; d.description = u"  "_s; }, u"description"_s,
         u"Complément du rapport LS-000007"_s},
        {"crash with a blank subject sends its summary",
         [](FeedbackDraft& d) { d = FeedbackDraft::create(FeedbackKind::crash, {}, u"log"_s, u"Plantage : x"_s); },
         u"subject"_s, u"Plantage : x"_s},
        {"crash log sends its last 204,800 bytes from a whole character",
         [&](FeedbackDraft& d) { d.crashLog = crashLog; }, u"crash_log"_s,
         QString(68'266, QChar(0x20AC)) + u"y"_s},
        {"platform and source", [](FeedbackDraft&) {}, u"source"_s, u"app"_s},
    };
    for (const Case& c : cases) {
        FeedbackDraft draft = filledIssue();
        c.change(draft);
        const auto fields = built(draft).fields();
        EXPECT_EQ(field(fields, c.key), c.expected) << c.name;
    }

    FeedbackDraft full = filledIssue();
    full.crashLog = u"log"_s;
    const auto fields = built(full, Json{{"os", "Debian"}}).fields();
    // full_name is in the list although the draft leaves it empty, whereas the request type,
    // system description and crash log are left out altogether when they are not set.
    EXPECT_EQ(keys(fields), (QStringList{u"kind"_s, u"request_type"_s, u"email"_s, u"full_name"_s, u"subject"_s,
                                         u"description"_s, u"app_version"_s, u"platform"_s, u"os_version"_s,
                                         u"system_info"_s, u"crash_log"_s, u"source"_s}));
    // The form field carries the description as compact JSON; the attachment of the same data in
    // the last test is indented.
    EXPECT_EQ(field(fields, u"system_info"_s), uR"({"os":"Debian"})"_s);
    EXPECT_EQ(field(fields, u"platform"_s), u"linux"_s);
}

TEST(FeedbackDraftTest, filesAcceptedByNameAndSize)
{
    const QString refusedType = u"Type de fichier non accepté (.txt .log .json .png .jpg .jpeg .zip .pdf .mp4)."_s;
    const QString tooLarge = u"Fichier trop volumineux (10 Mo au plus)."_s;
    struct Case {
        QString path;
        qint64 size;
        std::optional<QString> expected;
    };
    // The limit is inclusive: 10 × 1024 × 1024 = 10,485,760 bytes pass and one more is refused,
    // while an empty file is accepted. The last extension decides, in either case of letters, so
    // "archive.tar.gz" is judged as ".gz". A name that is nothing but ".txt" counts as having no
    // extension.
    const QList<Case> cases{
        {u"/home/anne/NOTES.TXT"_s, 10'485'760, std::nullopt},
        {u"/home/anne/NOTES.TXT"_s, 10'485'761, tooLarge},
        {u"C:\\Users\\anne\\video.Mp4"_s, 5, std::nullopt},
        {u"/home/anne/.txt"_s, 5, refusedType},
        {u"/home/anne/README"_s, 5, refusedType},
        {u"/home/anne/archive.tar.gz"_s, 5, refusedType},
        {u"/home/anne/capture.jpeg"_s, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraftAttachment::checkFile(c.path, c.size), c.expected) << c.path.toStdString() << " " << c.size;
    // A backslash separates folders here even though the tests run with the platform "linux".
    EXPECT_EQ(DraftAttachment::file(u"C:\\Users\\anne\\notes.txt"_s, 3).name, u"notes.txt"_s);
}

TEST(FeedbackDraftTest, fileGrownPastTheLimitIsRefusedWhenBuilt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"grows.log"_s);
    test::writeFile(path, QByteArray(100, 'a'));
    FeedbackDraft draft = filledIssue();
    // The file passes when it is chosen. The draft then keeps the size of 100, so the later
    // refusal shows that building looks at the file again.
    ASSERT_FALSE(DraftAttachment::checkFile(path, 100));
    draft.attachments << DraftAttachment::file(path, 100);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // One byte over the limit. Resizing grows the file without having to write 10 MiB.
    ASSERT_TRUE(file.resize(FeedbackLimits::fileSize + 1));
    file.close();
    try {
        built(draft);
        // Reached only if build did not throw, in which case the test must fail by itself.
        FAIL() << "a file over 10 MiB was built into the request";
    } catch (const FeedbackFileError& error) {
        EXPECT_EQ(error.message(), u"Fichier trop volumineux (10 Mo au plus)."_s);
    }
    // Without loading the attachments the request carries none, and nothing is checked.
    EXPECT_TRUE(test::await(draft.build(u"os"_s, {}, u"1.7.1"_s, u"linux"_s, false)).attachments.isEmpty());
}

// The form as a local server received it: the fields in their order, then one "attachments" part each, with the
// journal's end, the system description indented and a file streamed from disk.
TEST(FeedbackDraftTest, formAsTheServerLoggedIt)
{
    QTemporaryDir dir;
    AppLog journal;
    journal.open(dir.filePath(u"journal"_s));
    journal.info(u"Démarrage"_s);
    const QString notes = dir.filePath(u"notes.txt"_s);
    test::writeFile(notes, "mes notes");

    FeedbackDraft draft = filledIssue();
    // The journal is read when the request is built, not when the attachment is added. The closure
    // holds a reference, so the journal must outlive the build.
    draft.attachments << DraftAttachment::journal([&journal](qint64 limit) -> QCoro::Task<QString> {
        const QFuture<QString> read = journal.read(limit);
        co_return co_await read;
    });
    draft.attachments << DraftAttachment::systemInfo([] { return Json{{"os", "Debian"}}; });
    draft.attachments << DraftAttachment::screenshot("JPEG");
    draft.attachments << DraftAttachment::file(notes, 9);
    // The system description goes in twice, as a form field from this argument and as a file from
    // the attachment above.
    const FeedbackRequest request = built(draft, Json{{"os", "Debian"}});

    test::ApiTestServer server;
    server.route("POST", u"/api/feedback/"_s, [](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(201, R"({"id":3,"reference":"LS-000003"})");
    });
    ApiClient client(server.origin(), std::make_shared<SessionTokenStore>());
    const FeedbackReceipt receipt = test::await(client.sendFeedback(request.fields(), request.attachments));
    EXPECT_EQ(receipt.reference, u"LS-000003"_s);

    const QList<test::LoggedRequest> sent = server.requestsTo(u"/api/feedback/"_s);
    ASSERT_EQ(sent.size(), 1);
    // Group 1 is the field name and group 2 the file name, if there is one. The rest skips further
    // header lines up to the blank one, so the end of the match is where the part's content
    // begins.
    static const QRegularExpression part(uR"re(form-data; name="([^"]+)"(?:; filename="([^"]*)")?\r\n(?:[^\r\n]+\r\n)*\r\n)re"_s);
    QStringList names;
    QStringList files;
    QList<QByteArray> bodies;
    // Positions below count characters of the decoded text, not bytes. Converting each body back
    // to UTF-8 restores its bytes because the attachments used here are all plain text.
    const QString body = QString::fromUtf8(sent[0].body);
    for (auto it = part.globalMatch(body); it.hasNext();) {
        const auto match = it.next();
        names << match.captured(1);
        // Ordinary fields have no file name and add to names alone.
        if (!match.captured(2).isEmpty()) {
            files << match.captured(2);
            // The content ends at the line break before the next boundary, so an attachment in
            // this test must not contain a line that starts with two dashes.
            const qsizetype end = body.indexOf(u"\r\n--"_s, match.capturedEnd());
            bodies << body.mid(match.capturedEnd(), end - match.capturedEnd()).toUtf8();
        }
    }
    // crash_log is missing because the draft has none. The four equal names at the end are one
    // part per attachment.
    EXPECT_EQ(names, (QStringList{u"kind"_s, u"request_type"_s, u"email"_s, u"full_name"_s, u"subject"_s,
                                  u"description"_s, u"app_version"_s, u"platform"_s, u"os_version"_s,
                                  u"system_info"_s, u"source"_s, u"attachments"_s, u"attachments"_s,
                                  u"attachments"_s, u"attachments"_s}));
    // The first three names are given by the attachment kind; the file keeps its own. They come in
    // the order in which they were added.
    EXPECT_EQ(files, (QStringList{u"journal-la-sorel.log"_s, u"informations-systeme.json"_s,
                                  u"capture-la-sorel.jpg"_s, u"notes.txt"_s}));
    ASSERT_EQ(bodies.size(), 4);
    // A journal line carries more than the message, so the test looks for the level and text
    // inside it.
    EXPECT_TRUE(bodies[0].contains("[INFO] Démarrage")) << bodies[0].toStdString();
    EXPECT_EQ(bodies[1], "{\n  \"os\": \"Debian\"\n}");
    EXPECT_EQ(bodies[2], "JPEG");
    EXPECT_EQ(bodies[3], "mes notes");
}

} // namespace
