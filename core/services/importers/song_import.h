// Songs read from the files of other presentation programs, before they become songs of a book.
//
// `importSongFile` picks the reader by the file's extension from one table of formats; every refusal is an
// ImportFormatError with a French message. Whole VideoPsalm books (".json", ".vpc") are not songs: they go through
// `readVideoPsalmFile` (video_psalm_file.h).
#pragma once

#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/verse_tag.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

struct ImportedVerse {
    VerseTag tag = VerseTag::verse;
    // 0: the block has no number.
    int number = 0;
    // Lines separated by a single line feed; never empty.
    QString text;

    bool operator==(const ImportedVerse&) const = default;
};

struct ImportedSong {
    explicit ImportedSong(QString title = {})
        : title(std::move(title))
    {
    }

    QString title;
    QString author;
    QString copyright;
    // The CCLI song number as text.
    QString ccli;
    std::vector<ImportedVerse> verses;
    // The play order given by the file, if any.
    std::vector<SequenceItem> sequence;

    // Appends a verse once each line has lost its trailing white space and the whole is trimmed; an empty text
    // adds nothing.
    void addVerse(VerseTag tag, int number, const QString& text);
    // The song as a book's song takes it; a song without title is "Sans titre".
    SongContent content() const;

    bool operator==(const ImportedSong&) const = default;
};

struct VerseLabel {
    VerseTag tag = VerseTag::verse;
    int number = 0;

    bool operator==(const VerseLabel&) const = default;
};

// A free label ("Verse 2", "Refrain", "v1a", "[Pré-refrain]") as a kind and number; none when it is no label.
// Never gives `slide`.
std::optional<VerseLabel> parseVerseLabel(const QString& label);

// One importable song format: its label, the extensions that choose it and its reader. A text reader gets the
// decoded file and the default title (the file's base name) and its songs without verses are dropped; a path
// reader (databases) opens the file itself and its songs come back as they are.
struct SongFormat {
    using ReadText = std::vector<ImportedSong> (*)(const QString& text, const QString& defaultTitle);
    using ReadPath = std::vector<ImportedSong> (*)(const QString& path);

    QString label;
    // Lower case, without dot. Empty: every other extension, and none.
    QStringList extensions;
    ReadText readText = nullptr;
    ReadPath readPath = nullptr;
};

// The table of song formats, in the order the extension is tested.
const std::vector<SongFormat>& songFormats();
// The format that reads files of this extension (any case, without dot): its row, else the fallback row.
const SongFormat& songFormatFor(const QString& extension);

// Reads and parses one file on the calling thread. Throws ImportFormatError when the file holds no song or its
// content is not recognised; a file that cannot be read throws SorelError (not a format error).
std::vector<ImportedSong> readSongFile(const QString& path);

// `readSongFile` on a worker thread, so no reader ever stalls the user interface.
QFuture<std::vector<ImportedSong>> importSongFile(const QString& path);

} // namespace sorel
