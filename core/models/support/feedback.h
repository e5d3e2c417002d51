// A message to the makers: an opinion, a problem report or a crash report. The draft is what the feedback dialog
// edits and keeps in memory only; `build` turns it into the request the API client sends, running the attachments'
// loaders then (the journal and the system description are taken at that moment, files are checked again).
#pragma once

#include "core/error.h"
#include "core/json/json.h"
#include "core/models/api/api_records.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

enum class FeedbackKind { feedback, issue, crash };
QString feedbackKindWire(FeedbackKind kind);

enum class FeedbackRequestType { technicalIssue, featureRequest, question, content, account, other };

// The request types in the order of the dialog's list, with their wire values and French labels.
struct FeedbackRequestTypeRow {
    FeedbackRequestType type;
    const char* wire;
    const char* label;
};
const QList<FeedbackRequestTypeRow>& feedbackRequestTypes();
QString feedbackRequestTypeWire(FeedbackRequestType type);
std::optional<FeedbackRequestType> feedbackRequestTypeFromWire(const QString& wire);

enum class AttachmentSource { journal, systemInfo, screenshot, file };

struct FeedbackLimits {
    static constexpr qsizetype subject = 200;
    static constexpr qsizetype description = 10000;
    static constexpr int attachments = 5;
    static constexpr qint64 fileSize = 10485760;
    static constexpr qint64 journalBytes = 1048576;
    static constexpr qint64 crashLogBytes = 204800;

    static const QStringList& extensions();
    // True when the last "." stands after the first character and what follows it is an accepted extension.
    static bool allowedName(const QString& name);
};

// One attachment of a draft; the journal's and the system description's content is produced only by `load`.
struct DraftAttachment {
    using Loader = std::function<QCoro::Task<FeedbackAttachment>()>;

    AttachmentSource source = AttachmentSource::file;
    QString name;
    std::optional<qint64> size;
    Loader load;

    // Reads the end of the journal, at most the given number of bytes.
    using JournalRead = std::function<QCoro::Task<QString>(qint64 limit)>;

    // The end of the journal (1 MiB at most) as UTF-8; empty bytes when there is no journal (`read` empty).
    static DraftAttachment journal(JournalRead read);
    // The description `collect` gives when the loader runs, as JSON indented by two blanks.
    static DraftAttachment systemInfo(std::function<Json()> collect);
    static DraftAttachment screenshot(QByteArray jpeg);
    // A file streamed from disk when sent; its size is checked again when the loader runs, since it may have
    // grown meanwhile (a `FeedbackFileError` with `checkFile`'s message).
    static DraftAttachment file(const QString& path, qint64 size);

    // The refusal message of a file a user chose, or nothing when it may be attached.
    static std::optional<QString> checkFile(const QString& path, qint64 size);
};

class FeedbackFileError : public ErrorOf<FeedbackFileError> {
    using ErrorOf::ErrorOf;
};

// One request to the server, built from a draft.
struct FeedbackRequest {
    FeedbackKind kind = FeedbackKind::feedback;
    std::optional<FeedbackRequestType> requestType;
    QString email;
    QString fullName;
    QString subject;
    QString description;
    QString appVersion;
    QString platform;
    QString osVersion;
    std::optional<Json> systemInfo;
    std::optional<QString> crashLog;
    QList<FeedbackAttachment> attachments;

    // The form's text fields in their order (absent values left out, texts cut to the server's limits).
    QList<QPair<QString, QString>> fields() const;
};

struct FeedbackDraft {
    FeedbackKind kind = FeedbackKind::feedback;
    std::optional<FeedbackRequestType> requestType;
    QString email;
    QString fullName;
    QString subject;
    QString description;
    QList<DraftAttachment> attachments;
    std::optional<QString> crashLog;
    std::optional<QString> crashSummary;
    std::optional<QString> reference; // of the automatic crash report, once it succeeded

    static FeedbackDraft create(FeedbackKind kind, std::optional<FeedbackRequestType> requestType = std::nullopt,
                                std::optional<QString> crashLog = std::nullopt,
                                std::optional<QString> crashSummary = std::nullopt);

    bool hasAttachment(AttachmentSource source) const;
    // French messages by field key ("email", "type", "subject", "description", "attachments"); empty when the
    // draft may be sent.
    QMap<QString, QString> validate() const;
    // The request of the running `appVersion`; the loaders run in the draft's order when `loadAttachments`.
    // A failing loader makes it fail.
    // `platform` is the name the API client reports.
    QCoro::Task<FeedbackRequest> build(QString osVersion, std::optional<Json> systemInfo, QString appVersion,
                                       QString platform, bool loadAttachments = true) const;
};

// `text` cut to its first `units` UTF-16 code units, one fewer when the cut would split a surrogate pair.
QString cutWhole(const QString& text, qsizetype units);
// The last `limit` bytes of `text` in UTF-8, beginning on a whole character.
QString utf8Tail(const QString& text, qint64 limit);

} // namespace sorel
