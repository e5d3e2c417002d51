#include "core/models/support/feedback.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace sorel {

QString feedbackKindWire(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::feedback: return QStringLiteral("feedback");
    case FeedbackKind::issue: return QStringLiteral("issue");
    case FeedbackKind::crash: return QStringLiteral("crash");
    }
    return {};
}

const QList<FeedbackRequestTypeRow>& feedbackRequestTypes()
{
    static const QList<FeedbackRequestTypeRow> rows{
        {FeedbackRequestType::technicalIssue, "technical_issue", "J'ai un problème technique"},
        {FeedbackRequestType::featureRequest, "feature_request", "Je propose une amélioration"},
        {FeedbackRequestType::question, "question", "J'ai une question"},
        {FeedbackRequestType::content, "content", "Contenu (Bible, cantiques, sermons)"},
        {FeedbackRequestType::account, "account", "Compte et sauvegarde"},
        {FeedbackRequestType::other, "other", "Autre"},
    };
    return rows;
}

QString feedbackRequestTypeWire(FeedbackRequestType type)
{
    for (const FeedbackRequestTypeRow& row : feedbackRequestTypes())
        if (row.type == type)
            return QString::fromUtf8(row.wire);
    return {};
}

std::optional<FeedbackRequestType> feedbackRequestTypeFromWire(const QString& wire)
{
    for (const FeedbackRequestTypeRow& row : feedbackRequestTypes())
        if (wire == QLatin1String(row.wire))
            return row.type;
    return std::nullopt;
}

const QStringList& FeedbackLimits::extensions()
{
    static const QStringList list{QStringLiteral("txt"), QStringLiteral("log"), QStringLiteral("json"),
                                  QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                  QStringLiteral("zip"), QStringLiteral("pdf"), QStringLiteral("mp4")};
    return list;
}

bool FeedbackLimits::allowedName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 1 && extensions().contains(name.mid(dot + 1).toLower());
}

QString cutWhole(const QString& text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    qsizetype kept = units;
    if (kept > 0 && text.at(kept - 1).isHighSurrogate() && text.at(kept).isLowSurrogate())
        --kept;
    return text.left(kept);
}

QString utf8Tail(const QString& text, qint64 limit)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return text;
    qsizetype start = bytes.size() - limit;
    while (start < bytes.size() && (uchar(bytes.at(start)) & 0xC0) == 0x80)
        ++start;
    return QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
}

namespace {

QString lastComponent(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

const QString& tooLarge()
{
    static const QString text = QStringLiteral("Fichier trop volumineux (10 Mo au plus).");
    return text;
}

} // namespace

DraftAttachment DraftAttachment::journal(JournalRead read)
{
    const QString name = QStringLiteral("journal-la-sorel.log");
    return {AttachmentSource::journal, name, std::nullopt, [read = std::move(read), name]() -> QCoro::Task<FeedbackAttachment> {
                QByteArray bytes("");
                if (read) {
                    QCoro::Task<QString> reading = read(FeedbackLimits::journalBytes);
                    const QString text = co_await std::move(reading);
                    bytes = text.toUtf8();
                }
                co_return FeedbackAttachment{name, bytes, {}};
            }};
}

DraftAttachment DraftAttachment::systemInfo(std::function<Json()> collect)
{
    const QString name = QStringLiteral("informations-systeme.json");
    return {AttachmentSource::systemInfo, name, std::nullopt,
            [collect = std::move(collect), name]() -> QCoro::Task<FeedbackAttachment> {
                co_return FeedbackAttachment{name, json::dumpIndented(collect ? collect() : Json::object()), {}};
            }};
}

DraftAttachment DraftAttachment::screenshot(QByteArray jpeg)
{
    const QString name = QStringLiteral("capture-la-sorel.jpg");
    const qint64 size = jpeg.size();
    return {AttachmentSource::screenshot, name, size, [jpeg = std::move(jpeg), name]() -> QCoro::Task<FeedbackAttachment> {
                co_return FeedbackAttachment{name, jpeg, {}};
            }};
}

DraftAttachment DraftAttachment::file(const QString& path, qint64 size)
{
    const QString name = lastComponent(path);
    return {AttachmentSource::file, name, size, [path, name]() -> QCoro::Task<FeedbackAttachment> {
                // A file that disappeared fails when it is streamed; one that grew past the limit fails here.
                const QFileInfo info(path);
                if (info.exists() && info.size() > FeedbackLimits::fileSize)
                    throw FeedbackFileError(tooLarge());
                co_return FeedbackAttachment{name, std::nullopt, path};
            }};
}

std::optional<QString> DraftAttachment::checkFile(const QString& path, qint64 size)
{
    if (!FeedbackLimits::allowedName(lastComponent(path))) {
        QStringList dotted;
        for (const QString& extension : FeedbackLimits::extensions())
            dotted << u'.' + extension;
        return QStringLiteral("Type de fichier non accepté (%1).").arg(dotted.join(u' '));
    }
    if (size > FeedbackLimits::fileSize)
        return tooLarge();
    return std::nullopt;
}

QList<QPair<QString, QString>> FeedbackRequest::fields() const
{
    QList<QPair<QString, QString>> out;
    out.append({QStringLiteral("kind"), feedbackKindWire(kind)});
    if (requestType)
        out.append({QStringLiteral("request_type"), feedbackRequestTypeWire(*requestType)});
    out.append({QStringLiteral("email"), email.trimmed()});
    out.append({QStringLiteral("full_name"), fullName.trimmed()});
    out.append({QStringLiteral("subject"), cutWhole(subject.trimmed(), FeedbackLimits::subject)});
    out.append({QStringLiteral("description"), cutWhole(description.trimmed(), FeedbackLimits::description)});
    out.append({QStringLiteral("app_version"), appVersion});
    out.append({QStringLiteral("platform"), platform});
    out.append({QStringLiteral("os_version"), osVersion});
    if (systemInfo)
        out.append({QStringLiteral("system_info"), QString::fromUtf8(json::dump(*systemInfo))});
    if (crashLog)
        out.append({QStringLiteral("crash_log"), utf8Tail(*crashLog, FeedbackLimits::crashLogBytes)});
    out.append({QStringLiteral("source"), QStringLiteral("app")});
    return out;
}

FeedbackDraft FeedbackDraft::create(FeedbackKind kind, std::optional<FeedbackRequestType> requestType,
                                    std::optional<QString> crashLog, std::optional<QString> crashSummary)
{
    FeedbackDraft draft;
    draft.kind = kind;
    draft.requestType = requestType;
    draft.crashLog = std::move(crashLog);
    draft.crashSummary = std::move(crashSummary);
    return draft;
}

bool FeedbackDraft::hasAttachment(AttachmentSource source) const
{
    return std::any_of(attachments.begin(), attachments.end(),
                       [source](const DraftAttachment& attachment) { return attachment.source == source; });
}

QMap<QString, QString> FeedbackDraft::validate() const
{
    static const QRegularExpression address(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    QMap<QString, QString> errors;
    const bool crash = kind == FeedbackKind::crash;
    const QString mail = email.trimmed();
    if (mail.isEmpty() && !crash)
        errors.insert(QStringLiteral("email"),
                      QStringLiteral("Indiquez votre adresse e-mail pour que nous puissions vous répondre."));
    if (!mail.isEmpty() && !address.match(mail).hasMatch())
        errors.insert(QStringLiteral("email"), QStringLiteral("Adresse e-mail invalide."));
    if (!crash) {
        if (!requestType)
            errors.insert(QStringLiteral("type"), QStringLiteral("Choisissez un type de demande."));
        if (subject.trimmed().isEmpty())
            errors.insert(QStringLiteral("subject"), QStringLiteral("Indiquez un objet."));
        if (description.trimmed().isEmpty())
            errors.insert(QStringLiteral("description"), QStringLiteral("Décrivez votre demande."));
    }
    if (subject.trimmed().size() > FeedbackLimits::subject)
        errors.insert(QStringLiteral("subject"), QStringLiteral("Objet trop long (200 caractères au plus)."));
    if (description.trimmed().size() > FeedbackLimits::description)
        errors.insert(QStringLiteral("description"),
                      QStringLiteral("Description trop longue (10000 caractères au plus)."));
    if (attachments.size() > FeedbackLimits::attachments)
        errors.insert(QStringLiteral("attachments"), QStringLiteral("5 pièces jointes au plus."));
    return errors;
}

QCoro::Task<FeedbackRequest> FeedbackDraft::build(QString osVersion, std::optional<Json> systemInfo,
                                                  QString appVersion, QString platform, bool loadAttachments) const
{
    // Copied first: the draft may change (or go) while the loaders run.
    const FeedbackDraft draft = *this;
    FeedbackRequest request;
    request.kind = draft.kind;
    request.requestType = draft.requestType;
    request.email = draft.email;
    request.fullName = draft.fullName;
    request.subject = !draft.subject.trimmed().isEmpty() ? draft.subject : draft.crashSummary.value_or(QString());
    QString description = draft.description;
    if (draft.reference)
        description = QStringLiteral("Complément du rapport ") + *draft.reference + QStringLiteral("\n\n") + description;
    request.description = description.trimmed();
    request.appVersion = std::move(appVersion);
    request.platform = std::move(platform);
    request.osVersion = std::move(osVersion);
    request.systemInfo = std::move(systemInfo);
    request.crashLog = draft.crashLog;
    if (loadAttachments)
        for (const DraftAttachment& attachment : draft.attachments)
        {
            QCoro::Task<FeedbackAttachment> loading = attachment.load();
            FeedbackAttachment loaded = co_await std::move(loading);
            request.attachments.append(std::move(loaded));
        }
    co_return request;
}

} // namespace sorel
