#include "core/services/scores/score_store.h"

#include "core/app/off_main_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel {

namespace {

QDateTime dateIn(const json::ObjectReader& reader, const char* key)
{
    const Json* value = reader.find(key);
    if (!value)
        return QDateTime::currentDateTime();
    if (!value->is_string())
        reader.fail(key, "un texte");
    const QDateTime date = QDateTime::fromString(json::text(value->get<std::string>()), Qt::ISODateWithMs);
    return date.isValid() ? date : QDateTime::currentDateTime();
}

} // namespace

ScoreEntry ScoreEntry::fromJson(const Json& object)
{
    const json::ObjectReader reader = json::readObject(object, QStringLiteral("partition"));
    ScoreEntry entry;
    const Json* id = reader.find("id");
    if (!id || !id->is_string())
        reader.fail("id", "un texte");
    entry.id = json::text(id->get<std::string>());
    const Json* doc = reader.find("doc");
    if (!doc || !doc->is_object())
        reader.fail("doc", "un objet");
    entry.doc = *doc;
    entry.created = dateIn(reader, "created");
    entry.updated = dateIn(reader, "updated");
    if (const Json* version = reader.find("version"); version && !version->is_null()) {
        if (!version->is_number())
            reader.fail("version", "un nombre");
        const double rounded = std::round(version->get<double>());
        constexpr double most = std::numeric_limits<int>::max();
        entry.version = int(std::clamp(std::isfinite(rounded) ? rounded : 1.0, -most, most));
    }
    const Json* trashed = reader.find("trashed");
    entry.trashed = trashed && trashed->is_boolean() && trashed->get<bool>();
    return entry;
}

ScoreStore::ScoreStore(QString folder)
    : folder_(std::move(folder))
{
}

std::vector<std::shared_ptr<ScoreEntry>> ScoreStore::loadAll() const
{
    std::vector<std::shared_ptr<ScoreEntry>> all(entries_.begin(), entries_.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->updated > b->updated; });
    return all;
}

std::vector<std::optional<ScoreEntry>> ScoreStore::decodeAll(const QStringList& texts)
{
    std::vector<std::optional<ScoreEntry>> decoded;
    decoded.reserve(texts.size());
    for (const QString& text : texts) {
        try {
            decoded.push_back(ScoreEntry::fromJson(json::parse(text.toUtf8())));
        } catch (const SorelError&) {
            decoded.push_back(std::nullopt);
        }
    }
    return decoded;
}

QCoro::Task<void> ScoreStore::preload()
{
    entries_.clear();
    const QFileInfo folder(folder_);
    if (!folder.exists())
        co_return;
    if (!folder.isDir() || !folder.isReadable())
        throw ScoreFolderError(QStringLiteral("Le dossier des partitions « %1 » ne peut pas être lu.")
                                   .arg(QDir::toNativeSeparators(folder_)));
    QStringList names;
    QStringList texts;
    qsizetype length = 0;
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        if (!info.fileName().endsWith(QLatin1String(".json"), Qt::CaseSensitive))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << QStringLiteral("Partition illisible, laissée en place : %1").arg(info.fileName());
            continue;
        }
        names.append(info.fileName());
        texts.append(QString::fromUtf8(file.readAll()));
        length += texts.last().size();
    }
    QFuture<std::vector<std::optional<ScoreEntry>>> decoding =
        offMainThread(length, [texts] { return ScoreStore::decodeAll(texts); });
    co_await decoding;
    const std::vector<std::optional<ScoreEntry>> decoded = decoding.result();
    QStringList unreadable;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i])
            entries_.insert(decoded[i]->id, std::make_shared<ScoreEntry>(*decoded[i])); // a later file wins
        else
            unreadable.append(names.at(qsizetype(i)));
    }
    if (!unreadable.isEmpty())
        qWarning().noquote() << QStringLiteral("Partitions illisibles, laissées en place : %1")
                                    .arg(unreadable.join(QStringLiteral(", ")));
}

} // namespace sorel
