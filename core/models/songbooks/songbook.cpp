/*
 * Keeps a decoded songbook as one JSON tree and lets songs and verses read and write it through
 * pointers. A book enters through `decode`, `checked` or `create`, edits go straight into the
 * tree, and `toBytes` encodes that same tree. Because the views hold addresses, code that adds or
 * removes keys or items has to renew them afterwards: `rebuildVerses` within a song, `rebindSongs`
 * across the book. Block and song numbers come from the VideoPsalm numbering, and play orders
 * refer to blocks by kind and number, so renumbering blocks also means rewriting the play order.
 */
#include "core/models/songbooks/songbook.h"

#include "core/app/off_main_thread.h"
#include "core/models/songbooks/normalize_for_search.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/models/markup/markup.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace sorel {

namespace {

// A value that is not a string reads as empty, just like an absent key; where that must be an
// error, `songbookRequireText` has to run first.
QString songbookText(const Json& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get_ref<const std::string&>());
}

// Replaces the value of `key` in place, or appends the key when the map has none.
void songbookSet(Json& map, const char* key, Json value)
{
    map[key] = std::move(value);
}

[[noreturn]] void songbookUnreadable(const QString& detail)
{
    throw SongbookFormatError(QStringLiteral("Recueil illisible : %1.").arg(detail));
}

// A value the views read as text must be text (absent and null read as empty).
void songbookRequireText(const Json& map, const char* key, const QString& where)
{
    auto it = map.find(key);
    if (it != map.end() && !it->is_null() && !it->is_string())
        songbookUnreadable(QStringLiteral("%1 a un champ « %2 » qui n'est pas un texte").arg(where, QLatin1String(key)));
}

// The index where the first play order ends ("\r\n", "\n", "|" or ";"), or -1.
qsizetype songbookSequenceEnd(const QString& sequence)
{
    // The separators are tried in turn and the smallest position wins. A line feed preceded by a
    // carriage return counts from the carriage return: "1 2\r\n3" gives 3, so the first order is
    // "1 2" and the rest keeps its full line ending.
    qsizetype end = -1;
    for (const QChar separator : {QLatin1Char('|'), QLatin1Char(';'), QLatin1Char('\n')}) {
        qsizetype at = sequence.indexOf(separator);
        if (at < 0)
            continue;
        if (separator == QLatin1Char('\n') && at > 0 && sequence.at(at - 1) == QLatin1Char('\r'))
            --at;
        if (end < 0 || at < end)
            end = at;
    }
    return end;
}

void songbookApplyTag(Json& map, VerseTag tag)
{
    const auto current = map.find("Tag");
    const bool hasTag = current != map.end();
    const std::optional<QString> alias = verseTagAlias(tag);
    // Both the kind read and the presence of the key must already fit; a block that spells out a
    // kind written without "Tag" still goes on to lose the key.
    if (verseTagFromCode(hasTag ? *current : Json()) == tag && hasTag == alias.has_value())
        return;
    if (!alias) {
        map.erase("Tag");
        return;
    }
    // A new key would land at the end, so the map is rebuilt with "Tag" first and the other
    // members moved over in their order. The result is assigned into the same `Json` object, so a
    // `SongVerse` pointing at it stays valid.
    Json rebuilt = Json::object();
    rebuilt["Tag"] = alias->toStdString();
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it.key() != "Tag")
            rebuilt[it.key()] = std::move(it.value());
    map = std::move(rebuilt);
}

} // namespace

QString newSongbookGuid()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString guid(22, Qt::Uninitialized);
    // The string starts uninitialized, so each position must be written. `bounded(64)` yields 0 to
    // 63, which covers the alphabet and excludes its terminating zero.
    for (QChar& c : guid)
        c = QLatin1Char(alphabet[QRandomGenerator::system()->bounded(64)]);
    return guid;
}

void freezeIds(Json& list)
{
    // The numbers are taken for the whole list before the first "ID" is written, so no write can
    // influence the number of a later item.
    const std::vector<std::int64_t> numbers = VideoPsalm::numbers(list);
    for (size_t i = 0; i < numbers.size(); ++i) {
        Json& item = list[i];
        if (!item.is_object())
            continue;
        auto id = item.find("ID");
        if (id == item.end() || !id->is_number_integer())
            item["ID"] = numbers[i];
    }
}

// ---- SongVerse

QString SongVerse::text() const
{
    return songbookText(*map_, "Text");
}

// Writes only to the block's map; the song's cached search key stays as it was until `Song::touch`
// is called.
void SongVerse::setText(const QString& text)
{
    songbookSet(*map_, "Text", json::value(text));
}

VerseTag SongVerse::tag() const
{
    auto it = map_->find("Tag");
    return it == map_->end() ? VerseTag::verse : verseTagFromCode(*it);
}

void SongVerse::setTag(VerseTag tag)
{
    songbookApplyTag(*map_, tag);
}

// ---- Song

Song::Song(Json& map)
    : map_(&map)
{
    if (!map.is_object())
        songbookUnreadable(QStringLiteral("un chant n'est pas un objet"));
    rebuildVerses();
}

// Points the verse views at the current items of "Verses", in stored order. It has to run after
// any write that may move the list or its items, since older views would then dangle. References
// to verses obtained before the call are no longer valid. An absent or null list means no verses;
// a wrong type throws.
void Song::rebuildVerses()
{
    verses_.clear();
    auto list = map_->find("Verses");
    if (list == map_->end() || list->is_null())
        return;
    if (!list->is_array())
        songbookUnreadable(QStringLiteral("les strophes d'un chant ne sont pas une liste"));
    verses_.reserve(list->size());
    for (Json& block : *list) {
        if (!block.is_object())
            songbookUnreadable(QStringLiteral("une strophe n'est pas un objet"));
        songbookRequireText(block, "Text", QStringLiteral("une strophe"));
        verses_.emplace_back(block);
    }
}

QString Song::title() const
{
    return songbookText(*map_, "Text");
}

void Song::setTitle(const QString& title)
{
    songbookSet(*map_, "Text", json::value(title));
    // A song without "Text" gains a key here, which can relocate "Verses" and leave the views
    // pointing at the old place.
    rebuildVerses();
}

QString Song::guid() const
{
    return songbookText(*map_, "Guid");
}

QString Song::author() const
{
    return songbookText(*map_, "Author");
}

QString Song::copyright() const
{
    return songbookText(*map_, "Copyright");
}

QString Song::shownNumber(std::int64_t n) const
{
    auto it = map_->find("Number");
    if (it != map_->end() && !it->is_null()) {
        // A value that is not a string is shown as its JSON text, so the number 12 becomes "12". A
        // string of blanks counts as missing and falls through to `n`.
        const QString shown = it->is_string() ? QString::fromStdString(it->get_ref<const std::string&>()).trimmed()
                                              : QString::fromStdString(it->dump()).trimmed();
        if (!shown.isEmpty())
            return shown;
    }
    return n >= 1 ? QString::number(n) : QString();
}

std::vector<std::int64_t> Song::verseNumbers() const
{
    auto list = map_->find("Verses");
    return list == map_->end() ? std::vector<std::int64_t>() : VideoPsalm::numbers(*list);
}

std::vector<SequenceItem> Song::sequence() const
{
    QString first = songbookText(*map_, "Sequence");
    const qsizetype end = songbookSequenceEnd(first);
    // Only the first play order is read; later ones stay in the stored string, where `setSequence`
    // preserves them.
    if (end >= 0)
        first.truncate(end);
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    std::vector<SequenceItem> items;
    for (const QString& piece : first.split(separators, Qt::SkipEmptyParts))
        if (const auto item = SequenceItem::parse(piece.trimmed()))
            items.push_back(*item);
    return items;
}

void Song::setSequence(const std::vector<SequenceItem>& items)
{
    QStringList tokens;
    for (const SequenceItem& item : items)
        tokens << item.token();
    const QString old = songbookText(*map_, "Sequence");
    const qsizetype end = songbookSequenceEnd(old);
    // The tail is kept from its separator on, so replacing the first order of "A|B" by C stores
    // "C|B". With no items and a tail, "|B" remains and the first order reads as empty; the key
    // goes only when nothing but white space is left.
    const QString stored = tokens.join(QLatin1Char(' ')) + (end >= 0 ? old.mid(end) : QString());
    if (stored.trimmed().isEmpty())
        map_->erase("Sequence");
    else
        songbookSet(*map_, "Sequence", json::value(stored));
    // Adding or removing a key may copy the song's members elsewhere, "Verses" among them.
    rebuildVerses();
}

// Collects the distinct choruses, takes them out of their places and puts them all after each
// verse; other kinds get none after them. Verse 1, chorus, verse 2 becomes verse 1, chorus, verse
// 2, chorus. Without choruses the stored order is returned unchanged.
std::vector<SequenceItem> Song::defaultSequence(bool insertChorus) const
{
    const std::vector<std::int64_t> numbers = verseNumbers();
    std::vector<SequenceItem> items;
    for (size_t i = 0; i < verses_.size(); ++i)
        items.push_back({verses_[i].tag(), static_cast<int>(numbers[i])});
    std::vector<SequenceItem> choruses;
    for (const SequenceItem& item : items)
        if (item.tag == VerseTag::chorus && std::find(choruses.begin(), choruses.end(), item) == choruses.end())
            choruses.push_back(item);
    if (!insertChorus || choruses.empty())
        return items;
    std::vector<SequenceItem> result;
    for (const SequenceItem& item : items) {
        if (item.tag == VerseTag::chorus)
            continue;
        result.push_back(item);
        if (item.tag == VerseTag::verse)
            result.insert(result.end(), choruses.begin(), choruses.end());
    }
    // A song that opens with a chorus still does: chorus, verse 1, verse 2 gives chorus, verse 1,
    // chorus, verse 2, chorus.
    if (items.front().tag == VerseTag::chorus)
        result.insert(result.begin(), items.front());
    return result;
}

std::vector<int> Song::slideOrder() const
{
    const std::vector<std::int64_t> numbers = verseNumbers();
    std::vector<int> order;
    // A play order item takes the first block with its kind and number, and may repeat. Items that
    // match no block are skipped, so the fallback to all blocks also applies when a play order
    // exists but matches nothing.
    for (const SequenceItem& item : sequence()) {
        for (size_t i = 0; i < verses_.size(); ++i) {
            if (verses_[i].tag() == item.tag && numbers[i] == item.number) {
                order.push_back(static_cast<int>(i));
                break;
            }
        }
    }
    if (order.empty())
        for (size_t i = 0; i < verses_.size(); ++i)
            order.push_back(static_cast<int>(i));
    return order;
}

void Song::replaceVerses(const std::vector<VerseContent>& blocks)
{
    // The old identities and the play order must be read before "Verses" is overwritten, because
    // afterwards the same numbers can mean other blocks.
    const std::vector<std::int64_t> oldNumbers = verseNumbers();
    std::vector<SequenceItem> oldIdentities;
    for (size_t i = 0; i < verses_.size(); ++i)
        oldIdentities.push_back({verses_[i].tag(), static_cast<int>(oldNumbers[i])});
    const std::vector<SequenceItem> oldSequence = sequence();

    // Each new block takes the first unused old block of the same identity, then the one at its own place.
    std::vector<int> matched(blocks.size(), -1);
    // Marks old blocks already taken, so one old map never ends up in two new blocks.
    std::vector<bool> used(oldIdentities.size(), false);
    for (size_t j = 0; j < blocks.size(); ++j) {
        const SequenceItem identity{blocks[j].tag, static_cast<int>(blocks[j].number)};
        for (size_t i = 0; i < oldIdentities.size(); ++i) {
            if (!used[i] && oldIdentities[i] == identity) {
                matched[j] = static_cast<int>(i);
                used[i] = true;
                break;
            }
        }
    }
    // Runs after all identity matches, so that a block cannot take by position an old map that a
    // later block claims by identity. It lets a block whose kind was changed in place keep its
    // unknown keys.
    for (size_t j = 0; j < blocks.size(); ++j) {
        if (matched[j] < 0 && j < used.size() && !used[j]) {
            matched[j] = static_cast<int>(j);
            used[j] = true;
        }
    }

    const auto choruses = std::count_if(blocks.begin(), blocks.end(),
                                        [](const VerseContent& block) { return block.tag == VerseTag::chorus; });
    Json verses = Json::array();
    std::vector<SequenceItem> newIdentities;
    int counter = 0;
    for (size_t j = 0; j < blocks.size(); ++j) {
        // This copies the old map. The views still point into the old list, which must stay intact
        // until the new one is stored.
        Json map = matched[j] >= 0 ? verses_[static_cast<size_t>(matched[j])].raw() : Json::object();
        songbookSet(map, "Text", json::value(blocks[j].text));
        songbookApplyTag(map, blocks[j].tag);
        // A sole chorus gets 0 and does not advance the counter: verse, chorus, verse become 1, 0,
        // 2. With two or more choruses every block counts: verse, chorus, verse, chorus become 1,
        // 2, 3, 4.
        const int number = blocks[j].tag == VerseTag::chorus && choruses == 1 ? 0 : ++counter;
        // Rebuilt so that "Tag" and "ID" come first, with the remaining keys behind them in their
        // former order.
        Json renumbered = Json::object();
        if (auto tag = map.find("Tag"); tag != map.end())
            renumbered["Tag"] = std::move(*tag);
        renumbered["ID"] = number;
        for (auto it = map.begin(); it != map.end(); ++it)
            if (it.key() != "Tag" && it.key() != "ID")
                renumbered[it.key()] = std::move(it.value());
        verses.push_back(std::move(renumbered));
        newIdentities.push_back({blocks[j].tag, number});
    }
    songbookSet(*map_, "Verses", std::move(verses));
    rebuildVerses();

    if (oldSequence.empty())
        return;
    std::vector<SequenceItem> rewritten;
    // Follows an item from its old identity to the old index, to the new block that took that map,
    // to the new identity. If verse 2 of three is removed, the order 1 3 2 becomes 1 2: old verse
    // 3 is now verse 2, and the removed one drops out.
    for (const SequenceItem& item : oldSequence) {
        const auto old = std::find(oldIdentities.begin(), oldIdentities.end(), item);
        if (old == oldIdentities.end())
            continue;
        const auto survivor = std::find(matched.begin(), matched.end(), static_cast<int>(old - oldIdentities.begin()));
        if (survivor != matched.end())
            rewritten.push_back(newIdentities[static_cast<size_t>(survivor - matched.begin())]);
    }
    setSequence(rewritten);
}

const QString& Song::searchText() const
{
    if (!searchText_) {
        // Parts are joined by a space so that the last word of one block does not merge with the
        // first word of the next.
        QStringList parts{title()};
        for (const SongVerse& verse : verses_)
            parts << stripMarkup(verse.text());
        searchText_ = normalizeForSearch(parts.join(QLatin1Char(' ')));
    }
    return *searchText_;
}

// ---- Songbook

Songbook::Songbook(Json root, GuidSource guids)
    : root_(std::make_unique<Json>(std::move(root)))
    , guids_(guids ? std::move(guids) : GuidSource(newSongbookGuid))
{
}

QFuture<std::shared_ptr<Songbook>> Songbook::decode(QByteArray bytes)
{
    return offMainThread(std::move(bytes), [](QByteArray input) {
        return std::make_shared<Songbook>(checked(VideoPsalm::decodeBytes(input)));
    });
}

// Tests the root first, since looking up a key needs an object, then wraps the songs one by one.
// The first unreadable song throws and no book is returned.
Songbook Songbook::checked(Json value, GuidSource guids)
{
    if (!value.is_object() || !value.contains("Songs") || !value["Songs"].is_array())
        throw SongbookFormatError(QStringLiteral("Ce n'est pas un recueil VideoPsalm (champ « Songs » absent)."));
    songbookRequireText(value, "Text", QStringLiteral("le recueil"));
    Songbook book(std::move(value), std::move(guids));
    Json& list = book.songList();
    book.songs_.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        // Counted from 1 for the message: index 0 is reported as place 1. These tests come before
        // the `Song` constructor, whose own messages do not name the song.
        const QString where = QStringLiteral("le chant à la place %1").arg(i + 1);
        if (!list[i].is_object())
            songbookUnreadable(QStringLiteral("%1 n'est pas un objet").arg(where));
        for (const char* key : {"Text", "Sequence", "Copyright"})
            songbookRequireText(list[i], key, where);
        // Songs are held by pointer, so a `Song&` survives growth of the vector.
        book.songs_.push_back(std::make_unique<Song>(list[i]));
    }
    return book;
}

// "Songs" is stored even when empty, because `numbers` reads it with `at`, which throws on a
// missing key. An empty abbreviation is replaced by the name.
Songbook Songbook::create(const QString& name, const QString& abbreviation, GuidSource guids)
{
    Songbook book(Json::object(), std::move(guids));
    Json& root = *book.root_;
    root["Abbreviation"] = (abbreviation.isEmpty() ? name : abbreviation).toStdString();
    root["Guid"] = book.newGuid().toStdString();
    root["Songs"] = Json::array();
    root["Text"] = name.toStdString();
    return book;
}

QByteArray Songbook::toBytes() const
{
    return VideoPsalm::encodeBytes(*root_);
}

QString Songbook::name() const
{
    return songbookText(*root_, "Text").trimmed();
}

std::vector<std::int64_t> Songbook::numbers() const
{
    return VideoPsalm::numbers(root_->at("Songs"));
}

void Songbook::setGuidSource(GuidSource guids)
{
    guids_ = guids ? std::move(guids) : GuidSource(newSongbookGuid);
}

QString Songbook::newGuid() const
{
    return guids_();
}

std::int64_t Songbook::nextNumber() const
{
    std::vector<std::int64_t> all = numbers();
    const std::int64_t greatest = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    // Adding 1 to the largest 64-bit value would overflow, hence the separate path below.
    if (greatest < std::numeric_limits<std::int64_t>::max())
        return greatest + 1;
    // Nothing follows the largest number: the smallest number no song has yet.
    std::sort(all.begin(), all.end());
    std::int64_t candidate = 1;
    // Relies on the sorted order: with 1, 2, 2, 5 and the maximum, the candidate goes to 2, then
    // 3, ignores the second 2 and stops at 5, giving 3.
    for (const std::int64_t n : all)
        if (n == candidate)
            ++candidate;
        else if (n > candidate)
            break;
    return candidate;
}

// Growing or shrinking "Songs" moves its items; the songs' own contents stay where they are.
void Songbook::rebindSongs()
{
    Json& list = songList();
    // Requires `songs_` and the list to have the same length and order, so both must already have
    // been changed when this runs.
    for (size_t i = 0; i < songs_.size(); ++i)
        songs_[i]->map_ = &list[i];
}

Song& Songbook::addSong()
{
    Json song = Json::object();
    // Drawn before the song is appended, so the new song does not count among the existing
    // numbers.
    song["ID"] = nextNumber();
    song["Guid"] = newGuid().toStdString();
    song["Verses"] = Json::array({Json{{"Text", ""}}});
    song["Text"] = "Nouveau cantique";
    songList().push_back(std::move(song));
    songs_.push_back(std::make_unique<Song>(songList().back()));
    // The append may have reallocated the list, so the earlier songs need new pointers too.
    rebindSongs();
    return *songs_.back();
}

Song& Songbook::addSongFrom(const SongContent& content)
{
    // A wanted number is used only if it is at least 1 and not taken. In a book with 1, 2 and 5,
    // asking for 3 gives 3, while asking for 5 gives 6.
    const std::vector<std::int64_t> taken = numbers();
    const bool free = content.number && *content.number >= 1
        && std::find(taken.begin(), taken.end(), *content.number) == taken.end();
    Json song = Json::object();
    song["ID"] = free ? *content.number : nextNumber();
    song["Guid"] = newGuid().toStdString();
    Json verses = Json::array();
    for (const VerseContent& verse : content.verses) {
        Json block = Json::object();
        if (const auto alias = verseTagAlias(verse.tag))
            block["Tag"] = alias->toStdString();
        // The given block numbers are stored as they are, unlike in `replaceVerses`, so that the
        // play order in `content` still refers to the right blocks.
        block["ID"] = verse.number;
        block["Text"] = verse.text.toStdString();
        verses.push_back(std::move(block));
    }
    song["Verses"] = std::move(verses);
    if (!content.author.isEmpty())
        song["Author"] = content.author.toStdString();
    if (!content.copyright.isEmpty())
        song["Copyright"] = content.copyright.toStdString();
    if (!content.ccli.isEmpty())
        song["CCLI"] = content.ccli.toStdString();
    song["Text"] = content.title.toStdString();
    songList().push_back(std::move(song));
    songs_.push_back(std::make_unique<Song>(songList().back()));
    rebindSongs();
    Song& added = *songs_.back();
    // Comes after the rebinding because it writes through the song's map pointer.
    if (!content.sequence.empty())
        added.setSequence(content.sequence);
    return added;
}

void Songbook::removeSong(qsizetype index)
{
    Json& list = songList();
    // Must precede the erase: the current numbers can only be worked out while the list is still
    // complete.
    freezeIds(list);
    list.erase(static_cast<size_t>(index));
    // `index` must be within the book, as it is applied unchecked to both lists. Erasing here
    // destroys the song, so references to it end; the later songs then sit one place lower in the
    // list and get their new addresses from `rebindSongs`.
    songs_.erase(songs_.begin() + index);
    rebindSongs();
}

} // namespace sorel
