#include "core/models/sync/cloud_sync.h"

#include "core/app/translations.h"
#include "core/json/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace sorel {

namespace {

const QString mediaToken = QStringLiteral("@medias/");

std::optional<QString> textField(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return json::text(found->get<std::string>());
}

template <typename Mark, typename ReadMark>
QMap<QString, Mark> readPart(const Json& whole, const char* part, ReadMark readMark)
{
    QMap<QString, Mark> marks;
    const auto found = whole.find(part);
    if (found == whole.end() || !found->is_object())
        return marks;
    for (const auto& [key, value] : found->items())
        if (value.is_object())
            marks.insert(json::text(key), readMark(value));
    return marks;
}

HashMark readHashMark(const Json& value)
{
    return {textField(value, "local"), textField(value, "remote")};
}

SectionMark readSectionMark(const Json& value)
{
    SectionMark mark;
    if (const auto version = value.find("version"); version != value.end() && version->is_number_integer())
        mark.version = version->get<qint64>();
    mark.sha = textField(value, "sha");
    return mark;
}

Json hashPart(const QMap<QString, HashMark>& marks)
{
    Json part = Json::object();
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        Json mark = Json::object();
        if (it->local)
            mark["local"] = json::utf8(*it->local);
        if (it->remote)
            mark["remote"] = json::utf8(*it->remote);
        part[json::utf8(it.key())] = mark;
    }
    return part;
}

Json sorted(const Json& value)
{
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json& item : value)
            list.push_back(sorted(item));
        return list;
    }
    if (!value.is_object())
        return value;
    // Keys in UTF-16 code-unit order: a key above U+FFFF (a surrogate pair) sorts below U+E000..U+FFFF here,
    // unlike in UTF-8 byte order.
    std::vector<std::pair<QString, const Json*>> keys;
    keys.reserve(value.size());
    for (const auto& [key, item] : value.items())
        keys.emplace_back(json::text(key), &item);
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json object = Json::object();
    for (const auto& [key, item] : keys)
        object[json::utf8(key)] = sorted(*item);
    return object;
}

template <typename Rewrite>
Json rewriteTexts(const Json& value, const Rewrite& rewrite)
{
    if (value.is_string())
        return json::value(rewrite(json::text(value.get<std::string>())));
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json& item : value)
            list.push_back(rewriteTexts(item, rewrite));
        return list;
    }
    if (value.is_object()) {
        Json object = Json::object();
        for (const auto& [key, item] : value.items())
            object[key] = rewriteTexts(item, rewrite);
        return object;
    }
    return value;
}

bool changedSince(const ItemSituation& item)
{
    return !item.record || item.record->local != item.localHash;
}

bool remoteMoved(const ItemSituation& item)
{
    return item.record && item.record->remote != item.remoteHash;
}

} // namespace

SyncRecord SyncRecord::read(const std::optional<QString>& text)
{
    const Json whole = json::parseOrDiscarded(text.value_or(QStringLiteral("{}")).toUtf8());
    SyncRecord record;
    if (!whole.is_object())
        return record;
    record.sections = readPart<SectionMark>(whole, "sections", readSectionMark);
    record.scores = readPart<HashMark>(whole, "scores", readHashMark);
    record.files = readPart<HashMark>(whole, "files", readHashMark);
    record.mine = readPart<HashMark>(whole, "mine", readHashMark);
    return record;
}

QString SyncRecord::toText() const
{
    Json whole = Json::object();
    Json part = Json::object();
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        Json mark = Json::object();
        if (it->version)
            mark["version"] = *it->version;
        if (it->sha)
            mark["sha"] = json::utf8(*it->sha);
        part[json::utf8(it.key())] = mark;
    }
    whole["sections"] = part;
    whole["scores"] = hashPart(scores);
    whole["files"] = hashPart(files);
    whole["mine"] = hashPart(mine);
    return QString::fromUtf8(json::dump(whole));
}

QString bytesSha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray canonicalText(const Json& value)
{
    return json::dump(sorted(value));
}

QString canonicalSha(const Json& value)
{
    return bytesSha(canonicalText(value));
}

QString scoreKey(const QString& scoreId)
{
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    return QUuid::createUuidV5(urlNamespace, QStringLiteral("lasorel-solfa:") + scoreId).toString(QUuid::WithoutBraces);
}

bool isScoreKey(const QString& key)
{
    const QUuid parsed = QUuid::fromString(key);
    return !parsed.isNull() && parsed.version() == QUuid::Sha1 && parsed.toString(QUuid::WithoutBraces) == key;
}

bool isSyncCode(const QString& code)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9-]{0,59}$"));
    return pattern.match(code).hasMatch();
}

std::optional<std::pair<QString, QString>> splitFileKey(const QString& key)
{
    const QStringList parts = key.split(u'/');
    if (parts.size() != 2 || (parts[0] != QLatin1String("bible") && parts[0] != QLatin1String("songbook"))
        || !isSyncCode(parts[1]))
        return std::nullopt;
    return std::pair{parts[0], parts[1]};
}

Json tokenizeMedia(const Json& data, const std::optional<QString>& root)
{
    if (!root)
        return data;
    const QString base = QDir::cleanPath(*root);
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    return rewriteTexts(data, [&](const QString& text) {
        if (text.isEmpty())
            return text;
        const QString path = QDir::cleanPath(text);
        if (!path.startsWith(prefix) || path.size() == prefix.size())
            return text;
        return mediaToken + path.mid(prefix.size());
    });
}

Json detokenizeMedia(const Json& data, const std::optional<QString>& root)
{
    if (!root)
        return data;
    const QDir base(*root);
    return rewriteTexts(data, [&](const QString& text) {
        if (!text.startsWith(mediaToken))
            return text;
        const QStringList segments = text.mid(mediaToken.size()).split(u'/');
        for (const QString& segment : segments)
            if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
                || segment.contains(u'\\') || segment.contains(QChar(0)))
                return text; // not a path under the media folder: it travels as the text it is
        return base.filePath(segments.join(u'/'));
    });
}

QString syncSummary(const SyncCounts& counts)
{
    QStringList parts;
    if (counts.sent != 0 || counts.received != 0) {
        const QString sent = counts.sent < 2 ? tr(QStringLiteral("{n} élément envoyé, "), {{QStringLiteral("n"), counts.sent}})
                                             : tr(QStringLiteral("{n} éléments envoyés, "), {{QStringLiteral("n"), counts.sent}});
        const QString received = counts.received < 2
                                     ? tr(QStringLiteral("{n} reçu."), {{QStringLiteral("n"), counts.received}})
                                     : tr(QStringLiteral("{n} reçus."), {{QStringLiteral("n"), counts.received}});
        parts << sent + received;
    } else {
        parts << tr(QStringLiteral("Tout est à jour."));
    }
    if (!counts.refused.isEmpty())
        parts << tr(QStringLiteral("Refusé par le serveur (gardé sur ce poste) : {liste}."),
                    {{QStringLiteral("liste"), counts.refused.join(QStringLiteral(" ; "))}});
    return parts.join(u' ');
}

namespace {

// Scores and files decide alike until both sides hold a copy; none when they both do.
std::optional<SyncAction> unlessBothPresent(const ItemSituation& item)
{
    if (item.local == LocalState::unreadable)
        return SyncAction::nothing;
    if (item.local == LocalState::absent) {
        if (item.remote != ServerCopy::present)
            return SyncAction::forget;
        if (!item.record || remoteMoved(item) || item.restore)
            return SyncAction::fetch;
        return SyncAction::deleteRemote;
    }
    const bool changed = changedSince(item);
    switch (item.remote) {
    case ServerCopy::absent:
        return changed || (item.record && item.record->remote) ? SyncAction::send : SyncAction::nothing;
    case ServerCopy::deleted:
        // Never exchanged: this computer's own item, which a tombstone on the server must not remove.
        if (!item.record)
            return SyncAction::send;
        return changed ? SyncAction::send : SyncAction::removeLocal;
    case ServerCopy::present:
        break;
    }
    return std::nullopt;
}

} // namespace

SyncAction scoreAction(const ItemSituation& item)
{
    if (const std::optional<SyncAction> decided = unlessBothPresent(item))
        return *decided;
    if (item.record && !item.restore) {
        if (changedSince(item))
            return SyncAction::send;
        return remoteMoved(item) ? SyncAction::fetch : SyncAction::nothing;
    }
    if (item.remoteClientTime && *item.remoteClientTime > item.localUpdated)
        return SyncAction::fetch;
    return item.restore ? SyncAction::fetch : SyncAction::send;
}

SyncAction fileAction(const ItemSituation& item)
{
    if (const std::optional<SyncAction> decided = unlessBothPresent(item))
        return *decided;
    if (item.remoteHash == item.localHash)
        return SyncAction::recordSame;
    if (item.restore)
        return SyncAction::fetch;
    if (!item.record)
        return !item.remoteClientTime || !(item.localUpdated < *item.remoteClientTime) ? SyncAction::send
                                                                                       : SyncAction::fetch;
    if (changedSince(item))
        return SyncAction::send;
    return remoteMoved(item) ? SyncAction::fetch : SyncAction::nothing;
}

} // namespace sorel
