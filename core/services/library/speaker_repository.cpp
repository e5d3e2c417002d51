/*
 * Reads and rewrites the speaker rows of the content database; the methods pass their SQL as one
 * job to the connection and return its future. Speakers are matched by name throughout, and ids
 * serve only inside the SQL to join tables. Loading gathers the categories by name, builds the
 * speakers from their rows, then puts the categories of content without a speaker under "Autres".
 * The stored portrait addresses can be read back, and a server list with its new picture bytes is
 * written in one transaction whose steps depend on their order.
 */
#include "core/services/library/speaker_repository.h"

#include "core/services/reader/content_package.h"

#include <QMap>

#include <algorithm>
#include <QSet>

namespace sorel {

namespace {

// NULL and any value that is not text both come back as an empty string, so callers cannot tell
// them apart from empty text.
QString textCell(const SqlValue& value)
{
    const auto* text = std::get_if<QString>(&value);
    return text ? *text : QString();
}

} // namespace

SpeakerRepository::SpeakerRepository(std::shared_ptr<SqliteConnection> content)
    : content_(std::move(content))
{
}

QFuture<QList<Speaker>> SpeakerRepository::load() const
{
    return content_->run([](SqliteDb& db) {
        QMap<QString, QSet<QString>> categories;
        // The links hold ids while the view gives names, so the join turns ids into names before
        // both sources are merged under the same key.
        for (const auto& row : db.query(QStringLiteral(R"(SELECT o."NomComplet", oc."CodeCategorie" FROM "Orateur_Categorie" oc
JOIN "Orateur" o ON o."IDOrateur" = oc."IDOrateur"
UNION SELECT orateur, categorie FROM "Vue_Contenus" WHERE orateur IS NOT NULL)"))
                                   .rows)
            categories[textCell(row[0])].insert(textCell(row[1]));
        QList<Speaker> speakers;
        for (const auto& row :
             db.query(QStringLiteral(R"(SELECT "NomComplet", "Image" FROM "Orateur" ORDER BY "NomComplet")")).rows) {
            Speaker speaker;
            speaker.name = textCell(row[0]);
            if (const auto* image = std::get_if<QByteArray>(&row[1]))
                speaker.image = *image;
            // A set has no stable order, so the codes are sorted to give the same list on each
            // load.
            QStringList codes = categories.value(speaker.name).values();
            codes.sort();
            speaker.categories = std::move(codes);
            speakers.append(std::move(speaker));
        }
        QStringList unattributed;
        for (const auto& row : db.query(QStringLiteral(
                 R"(SELECT DISTINCT categorie FROM "Vue_Contenus" WHERE orateur IS NULL ORDER BY categorie)")).rows)
            unattributed << textCell(row[0]);
        if (unattributed.isEmpty())
            return speakers;
        // An existing "Autres" row keeps its place and portrait and gains only the codes it lacks:
        // with B stored and A, B unattributed it ends as A, B. Without such a row the entry is
        // appended after the name-ordered speakers.
        const auto others = std::find_if(speakers.begin(), speakers.end(),
                                         [](const Speaker& speaker) { return speaker.name == Speaker::others(); });
        if (others == speakers.end()) {
            speakers.append(Speaker{Speaker::others(), std::nullopt, unattributed});
        } else {
            for (const QString& code : unattributed)
                if (!others->categories.contains(code))
                    others->categories << code;
            others->categories.sort();
        }
        return speakers;
    });
}

QFuture<QHash<QString, std::optional<QString>>> SpeakerRepository::knownImageUrls() const
{
    return content_->run([](SqliteDb& db) {
        QHash<QString, std::optional<QString>> known;
        for (const auto& row : db.query(QStringLiteral(
                 R"(SELECT "NomComplet", "urlimage" FROM "Orateur" WHERE "Image" IS NOT NULL)")).rows) {
            // A portrait whose address is NULL stays in the map with an empty optional, which
            // differs from a missing key: that means no portrait is stored.
            const auto* url = std::get_if<QString>(&row[1]);
            known.insert(textCell(row[0]), url ? std::optional(*url) : std::nullopt);
        }
        return known;
    });
}

QFuture<void> SpeakerRepository::replaceFromServer(QList<RemoteSpeaker> speakers, QHash<QString, QByteArray> images) const
{
    return content_->run([speakers = std::move(speakers), images = std::move(images)](SqliteDb& db) {
        inTransaction(db, [&] {
            std::vector<SqlValue> names;
            for (const RemoteSpeaker& speaker : speakers) {
                const SqlValue url = speaker.imageUrl ? SqlValue(*speaker.imageUrl) : SqlValue();
                // Without new bytes the update leaves the portrait alone, unless the address is gone.
                const auto image = images.constFind(speaker.name);
                // With bytes, the portrait is replaced; with an address but no bytes, only the
                // address is written; with neither, NULL is written over the portrait.
                const bool setsImage = image != images.constEnd() || !speaker.imageUrl;
                const SqlValue imageValue = image != images.constEnd() ? SqlValue(*image) : SqlValue();
                const int changed = setsImage
                                        ? db.exec(QStringLiteral(R"(UPDATE "Orateur" SET "urlimage" = ?, "Image" = ? WHERE "NomComplet" = ?)"),
                                                  {url, imageValue, speaker.name})
                                        : db.exec(QStringLiteral(R"(UPDATE "Orateur" SET "urlimage" = ? WHERE "NomComplet" = ?)"),
                                                  {url, speaker.name});
                // SQLite counts the rows an UPDATE matches even when their values stay the same,
                // so zero means that no row has this name yet.
                if (changed == 0)
                    db.exec(QStringLiteral(R"(INSERT INTO "Orateur" ("NomComplet", "urlimage", "Image") VALUES (?, ?, ?))"),
                            {speaker.name, url, imageValue});
                names.push_back(speaker.name);
            }
            // The links are rebuilt only after the loop above has created the missing speakers:
            // the INSERT takes the id from the speaker's row, and without that row it would add
            // nothing and raise no error. OR IGNORE lets a code listed twice pass.
            db.exec(QStringLiteral(R"(DELETE FROM "Orateur_Categorie")"));
            for (const RemoteSpeaker& speaker : speakers)
                for (const QString& code : speaker.categories)
                    db.exec(QStringLiteral(R"(INSERT OR IGNORE INTO "Orateur_Categorie" ("IDOrateur", "CodeCategorie")
SELECT "IDOrateur", ? FROM "Orateur" WHERE "NomComplet" = ?)"),
                            {code, speaker.name});
            // The NOT NULL tests are needed: NOT IN over a set containing NULL is never true, so
            // one message or book without a speaker would stop the whole deletion.
            db.exec(QStringLiteral(R"(DELETE FROM "Orateur" WHERE "NomComplet" NOT IN (%1)
 AND "IDOrateur" NOT IN (SELECT "IDOrateur" FROM "Contenus" WHERE "IDOrateur" IS NOT NULL)
 AND "IDOrateur" NOT IN (SELECT "IDOrateur" FROM "Ouvrage" WHERE "IDOrateur" IS NOT NULL))")
                        .arg(sqlPlaceholders(names.size())),
                    names);
        });
    });
}

} // namespace sorel
