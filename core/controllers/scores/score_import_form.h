// The rules of the score import dialog's preview: what a result fills in, what a change of key or time does to
// the previewed document, which re-parse may still replace it, and the score and song an import makes of it.
// Values the user typed are never overwritten by a later result, except the title, which follows the document
// until a re-parse.
#pragma once

#include "core/models/solfa/solfa_source.h"
#include "core/models/songbooks/songbook.h"
#include "core/services/solfa/solfa_importer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {

struct SongbookMeta;

struct ScoreImportFields {
    QString title;
    QString number;
    QString author;
    QString choir;
    QString language;
    QString hymnType;
    QStringList themes;
    bool operator==(const ScoreImportFields&) const = default;
};

// What a change of key or time asks for.
enum class ScoreImportChange {
    none,     // nothing to preview, or the same choice
    inPlace,  // the document was set to the choice and normalised
    reparse,  // the source lines must be parsed again with the choice
};

class ScoreImportForm {
public:
    std::optional<SolfaAnalysis> analysis;
    std::optional<SolfaImportResult> result;
    QString key;
    QString time;
    ScoreImportFields fields;
    bool hasLyrics = false;
    bool extractLyrics = false;
    // The code of the songbook chosen for the lyrics; empty for none.
    QString targetSongbook;

    // A result to preview (a first reading or a recognition): the title follows the document, the other fields
    // take the document's values only while empty.
    void show(SolfaImportResult shown);
    // The user chose a key or a time (the other keeps its value); both are stored at once.
    ScoreImportChange choose(std::optional<QString> chosenKey, std::optional<QString> chosenTime);
    // A re-parse asked for (`forKey`, `forTime`) ended: taken only while that pair is still the chosen one. The
    // fields stay as they are.
    bool takeReparse(SolfaImportResult parsed, const QString& forKey, const QString& forTime);
    // The times offered: the usual ones, then the document's own when it is not one of them.
    QStringList timeChoices() const;

    // Whether a song is to be made of the lyrics.
    bool wantsSong() const { return extractLyrics && hasLyrics && !targetSongbook.isEmpty(); }
    // "Importer et ouvrir" can be pressed: a result, not importing, and a songbook chosen when one is needed.
    bool canImport(bool importing) const;
    // The previewed document completed with the fields (a copy; the preview keeps its own).
    std::shared_ptr<SolfaDoc> completed() const;
    // Forgets a target songbook that is no longer among the editable ones.
    bool keepTargetAmong(const std::vector<SongbookMeta>& editable);

    // The song made of a completed document's lyrics; its number only when the score's reads as a whole number.
    static SongContent songOf(const SolfaDoc& doc);
};

} // namespace sorel
