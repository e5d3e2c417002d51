// A songbook in memory: the map the VideoPsalm codec decoded, with thin views over it.
//
// `Songbook` owns the map; `Song` and `SongVerse` only point into it, so reading a property reads a key and an
// edit writes the key in place. Keys the system does not know, and the order of all keys, survive a load, edit
// and save unchanged except where an operation says otherwise. Decoding checks the types the views read, so a
// malformed book is refused at once rather than failing later in a page.
//
// A `Song&` stays valid until that song is removed; the views of a song's blocks until its blocks, title or play
// order are written.
// Everything here belongs to one thread at a time.
#pragma once

#include "core/error.h"
#include "core/json/json.h"
#include "core/models/songbooks/verse_tag.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// A decoded value that is not a songbook, or a book whose songs cannot be read; the message is French.
class SongbookFormatError : public ErrorOf<SongbookFormatError> {
public:
    using ErrorOf::ErrorOf;
};

// Draws the identifier of a new book or song.
using GuidSource = std::function<QString()>;
// 22 characters drawn uniformly from "A"-"Z", "a"-"z", "0"-"9", "+" and "/" by the system's secure random source.
QString newSongbookGuid();

// Gives every map item whose "ID" is not an integer its current number (VideoPsalm numbering) as its "ID".
void freezeIds(Json& list);

// One block as the editors and importers hand it over.
struct VerseContent {
    VerseTag tag = VerseTag::verse;
    std::int64_t number = 0;
    QString text;
};

// A song as an importer hands it over.
struct SongContent {
    QString author;
    std::vector<SequenceItem> sequence;
    QString title;
    std::vector<VerseContent> verses;
    std::optional<std::int64_t> number;
    QString copyright;
    QString ccli;
};

class SongVerse {
public:
    explicit SongVerse(Json& map)
        : map_(&map)
    {
    }
    // The "Text" value (inline markup), empty when absent.
    QString text() const;
    void setText(const QString& text);
    VerseTag tag() const;
    // Writes the kind's alias as the first key, or removes "Tag" for `verse`; nothing changes when the block
    // already reads as that kind in the form the kind is written.
    void setTag(VerseTag tag);
    const Json& raw() const { return *map_; }

private:
    Json* map_;
};

class Song {
public:
    // Throws SongbookFormatError when a value the views read has the wrong type.
    explicit Song(Json& map);

    QString title() const;
    void setTitle(const QString& title);
    // The "Guid" text, empty when absent.
    QString guid() const;
    // The "Author" text, empty when absent.
    QString author() const;
    QString copyright() const;
    // The "Number" value when it is not blank, else `n` when it is 1 or more, else empty.
    QString shownNumber(std::int64_t n) const;
    // The block numbers (VideoPsalm numbering over "Verses").
    std::vector<std::int64_t> verseNumbers() const;

    // The first play order of "Sequence"; unknown or malformed tokens are skipped.
    std::vector<SequenceItem> sequence() const;
    // Writes the tokens, keeping the other play orders after them; removes "Sequence" when nothing is left.
    void setSequence(const std::vector<SequenceItem>& items);
    // The blocks in stored order, with the choruses after every verse when `insertChorus`.
    std::vector<SequenceItem> defaultSequence(bool insertChorus = true) const;
    // The block indices of the play order, or every block when it names none.
    std::vector<int> slideOrder() const;
    // Replaces the blocks, keeping the maps (and unknown keys) of those that survive, renumbers them and rewrites
    // the play order to the new numbers.
    void replaceVerses(const std::vector<VerseContent>& blocks);

    const std::vector<SongVerse>& verses() const { return verses_; }
    std::vector<SongVerse>& verses() { return verses_; }

    // The search key of the title and the lyrics without markup; computed once, again after `touch`.
    const QString& searchText() const;
    void touch() { searchText_.reset(); }

    const Json& raw() const { return *map_; }

private:
    friend class Songbook;
    void rebuildVerses();

    Json* map_;
    std::vector<SongVerse> verses_;
    mutable std::optional<QString> searchText_;
};

class Songbook {
public:
    // Decodes file bytes (on a worker from 262,144 bytes on) and checks them. The future fails with
    // VideoPsalmFormatError or SongbookFormatError.
    static QFuture<std::shared_ptr<Songbook>> decode(QByteArray bytes);
    // Builds the views over a decoded value: a map whose "Songs" is a list, every song readable.
    // Throws SongbookFormatError.
    static Songbook checked(Json value, GuidSource guids = {});
    static Songbook create(const QString& name, const QString& abbreviation = {}, GuidSource guids = {});

    Songbook(Songbook&&) noexcept = default;
    Songbook& operator=(Songbook&&) noexcept = default;

    QByteArray toBytes() const;
    // The trimmed "Text", empty when absent.
    QString name() const;
    std::vector<std::int64_t> numbers() const;

    qsizetype songCount() const { return static_cast<qsizetype>(songs_.size()); }
    Song& song(qsizetype index) { return *songs_.at(static_cast<size_t>(index)); }
    const Song& song(qsizetype index) const { return *songs_.at(static_cast<size_t>(index)); }

    // Appends "Nouveau cantique" with one empty block, numbered after the greatest number of the book.
    Song& addSong();
    // Appends a song; its number is the given one when no song has it yet, else the greatest plus one.
    Song& addSongFrom(const SongContent& content);
    // Removes a song; every song keeps its number (the numbers are frozen as explicit "ID"s first).
    void removeSong(qsizetype index);

    const Json& raw() const { return *root_; }
    void setGuidSource(GuidSource guids);

private:
    Songbook(Json root, GuidSource guids);
    Json& songList() { return (*root_)["Songs"]; }
    std::int64_t nextNumber() const;
    void rebindSongs();
    QString newGuid() const;

    std::unique_ptr<Json> root_;
    std::vector<std::unique_ptr<Song>> songs_;
    GuidSource guids_;
};

} // namespace sorel
