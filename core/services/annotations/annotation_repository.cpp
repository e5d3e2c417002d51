#include "core/services/annotations/annotation_repository.h"

#include <QDebug>

namespace sorel {

namespace {

// Only a "Supprime" of 1 marks a row deleted; any other value is live.
const QString kColors = QStringLiteral(
    R"(SELECT h."NumPhrases", c."couleurCat_surl" FROM "LigneSurligne_des_contenus" h
  JOIN "Categorie_Surligne" c ON c."GUID" = h."GUIDCategorie_Surligne" AND c."Supprime" IS NOT 1
  WHERE h."IDMessage" = ? AND h."Supprime" IS NOT 1 ORDER BY h."IDLigneSurligne")");

} // namespace

AnnotationRepository::AnnotationRepository(std::shared_ptr<SqliteConnection> user)
    : user_(std::move(user))
{
}

QFuture<HighlightColors> AnnotationRepository::highlightColorsFor(const QString& messageId) const
{
    return user_->run([messageId](SqliteDb& db) {
        HighlightColors colors;
        for (const auto& row : db.query(kColors, {messageId}).rows) {
            const auto* ids = std::get_if<QString>(&row[0]);
            const auto* color = std::get_if<qint64>(&row[1]);
            if (!ids || !color)
                continue;
            // The sentence ids are stored as a JSON array of integers; a row that is not one is skipped
            // rather than costing the whole message its highlights.
            Json list;
            try {
                list = json::parse(ids->toUtf8());
            } catch (const JsonReadError&) {
                qWarning().noquote() << "Surlignage illisible dans" << messageId << ":" << *ids;
                continue;
            }
            if (!list.is_array()) {
                qWarning().noquote() << "Surlignage illisible dans" << messageId << ":" << *ids;
                continue;
            }
            for (const Json& id : list)
                if (id.is_number_integer())
                    colors.insert(id.get<std::int64_t>(), json::Argb(*color));
        }
        return colors;
    });
}

QFuture<std::optional<QString>> AnnotationRepository::getValue(const QString& key) const
{
    return user_->run([key](SqliteDb& db) -> std::optional<QString> {
        const SqlResult result = db.query(QStringLiteral("SELECT value FROM kv WHERE key = ?"), {key});
        if (result.rows.empty())
            return std::nullopt;
        const auto* text = std::get_if<QString>(&result.rows.front()[0]);
        return text ? *text : sqlValueText(result.rows.front()[0]);
    });
}

QFuture<void> AnnotationRepository::setValue(const QString& key, const QString& value) const
{
    return user_->run([key, value](SqliteDb& db) {
        db.exec(QStringLiteral("INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)"), {key, value});
    });
}

} // namespace sorel
