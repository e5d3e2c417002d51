/*
 * Turns the stored scores and the user's filters into what the score list shows: the matching
 * entries in order and, for each facet, its values with their counts. Every entry on the chosen
 * side is first reduced to folded search keys and numbered facet values, which the index cache
 * keeps between searches. One pass then tests the words and the ticked ids and feeds one tally per
 * facet; after it the results are sorted and the tallies become ranked lists. The value numbering
 * and the cache are shared by all searches and hold no lock, so searches must not overlap. Paging
 * works on a finished result alone.
 */
#include "core/models/scores/score_catalog.h"

#include "core/models/scores/score_choices.h"
#include "core/models/scores/score_entry.h"
#include "core/models/search/fold_text.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace sorel {

namespace {

// The size of this list is the length of the per-kind arrays below, which are indexed by the
// numeric value of the kind. A kind added to ScoreFacetKind must be added here too, or its index
// would fall outside them.
constexpr std::array<ScoreFacetKind, 5> allKinds{ScoreFacetKind::language, ScoreFacetKind::key, ScoreFacetKind::time,
                                                 ScoreFacetKind::theme, ScoreFacetKind::type};

// Every facet value key met, by kind, as a small number: a search counts and labels values in arrays indexed by
// it instead of hashing each entry's keys again at every keystroke.
class FacetKeys {
public:
    // Ids count up from 0 separately for each kind and are never taken back, so the ids stored in
    // cached entries stay right for the life of the process.
    int idOf(ScoreFacetKind kind, const QString& key)
    {
        Table& table = tables_[std::size_t(kind)];
        const auto found = table.ids.constFind(key);
        if (found != table.ids.constEnd())
            return *found;
        // The size before the append is the position the key is about to take, which is what lets
        // keyOf() use the id as an index.
        const int id = int(table.keys.size());
        table.ids.insert(key, id);
        table.keys.append(key);
        return id;
    }
    // The id must come from idOf() with the same kind. The reference points into the list, so it
    // should not be held across a later idOf().
    const QString& keyOf(ScoreFacetKind kind, int id) const { return tables_[std::size_t(kind)].keys.at(id); }

private:
    struct Table {
        QHash<QString, int> ids;
        QStringList keys;
    };
    std::array<Table, allKinds.size()> tables_;
};

// One numbering serves the whole process, because ids in cached entries are compared with ids made
// from the filters of later searches.
FacetKeys& facetKeys()
{
    static FacetKeys keys;
    return keys;
}

// The id is what a search compares and counts, the key is the value as filters hold it, and the
// label is the text shown.
struct FacetValue {
    int id;
    QString key;
    QString label;
};

// The search keys of one entry, valid while its version and change time are those it was made from.
struct IndexedScore {
    int version = 0;
    ScoreTime updated;
    QString title;
    QString number;
    // The leading digits of the number, so "12b" gives 12; unset when the number does not begin
    // with a digit.
    std::optional<qint64> numberValue;
    // Number, title, author, choir, information and themes, folded, joined by " \0 " so that no query word spans two.
    QString text;
    // Per kind: its values, each key once.
    std::array<std::vector<FacetValue>, allKinds.size()> facets;
};

// A key met again keeps its id and place and takes the newer label, so an entry with two themes
// that fold alike is counted once for that theme.
void addFacet(std::vector<FacetValue>& values, ScoreFacetKind kind, const QString& key, const QString& label)
{
    for (FacetValue& value : values) {
        if (value.key == key) {
            value.label = label;
            return;
        }
    }
    values.push_back({facetKeys().idOf(kind, key), key, label});
}

// The entry must have a document. Blank languages, themes and hymn types give no facet value,
// while key and time are added as they stand, even when empty.
IndexedScore indexOf(const ScoreEntry& entry)
{
    const SolfaDoc& doc = *entry.doc;
    IndexedScore keys;
    keys.version = entry.version;
    keys.updated = entry.updated;
    keys.title = foldText(doc.title);
    keys.number = foldText(doc.number);
    static const QRegularExpression leadingDigits(QStringLiteral("^\\d+"));
    if (const QRegularExpressionMatch digits = leadingDigits.match(doc.number.trimmed()); digits.hasMatch()) {
        bool fits = false;
        const qint64 value = digits.captured().toLongLong(&fits);
        // Digits too long for 64 bits take the largest value and so sort after the other numbers;
        // the failed conversion itself would give 0 and put them first.
        keys.numberValue = fits ? value : std::numeric_limits<qint64>::max();
    }
    QStringList parts{doc.number, doc.title, doc.author, doc.choir, doc.info};
    parts.append(doc.themes);
    for (QString& part : parts)
        part = foldText(part);
    keys.text = parts.join(QStringLiteral(" ") + QChar(u'\0') + QStringLiteral(" "));

    auto& facets = keys.facets;
    // The folded text serves as key and the trimmed text as label, so spellings that fold alike
    // share one value yet are shown as written.
    if (const QString language = doc.language.trimmed(); !language.isEmpty())
        addFacet(facets[std::size_t(ScoreFacetKind::language)], ScoreFacetKind::language, foldText(language), language);
    const QString key = doc.key;
    const QString name = scoreKeyFrenchName(key);
    // scoreKeyFrenchName() gives unknown text back unchanged, and that equality picks the bare key
    // as label. A known key such as "Eb" is labelled "Do = Eb (Mi♭)".
    addFacet(facets[std::size_t(ScoreFacetKind::key)], ScoreFacetKind::key, key,
             name == key ? key : QStringLiteral("Do = %1 (%2)").arg(key, name));
    addFacet(facets[std::size_t(ScoreFacetKind::time)], ScoreFacetKind::time, doc.time, doc.time);
    for (const QString& theme : doc.themes) {
        if (const QString trimmed = theme.trimmed(); !trimmed.isEmpty())
            addFacet(facets[std::size_t(ScoreFacetKind::theme)], ScoreFacetKind::theme, foldText(trimmed), trimmed);
    }
    if (const QString type = doc.hymnType.trimmed(); !type.isEmpty())
        addFacet(facets[std::size_t(ScoreFacetKind::type)], ScoreFacetKind::type, foldText(type), type);
    return keys;
}

// The keys of each entry met, by the entry object; an entry that is gone takes its keys with it at the next sweep.
class ScoreIndexCache {
public:
    // The returned reference survives later calls for other entries, since an unordered_map does
    // not move its elements when it grows; compute() relies on this while it gathers pointers to
    // keys.
    const IndexedScore& of(const std::shared_ptr<ScoreEntry>& entry)
    {
        Held& held = held_[entry.get()];
        // The weak pointer tells a new entry from a freed one that had the same address, and it
        // also fails for a slot just created. Version and change time catch an entry that was
        // edited in place.
        if (held.entry.lock() != entry || held.keys.version != entry->version || held.keys.updated != entry->updated
            || held.keys.updated.utc != entry->updated.utc) {
            held.entry = entry;
            held.keys = indexOf(*entry);
        }
        return held.keys;
    }

    // Drops the keys of entries no longer in memory, once the cache holds twice what one search used.
    void sweep(std::size_t used)
    {
        // After a search over 100 entries nothing is scanned until more than 264 are held. Entries
        // still alive are kept even if the cache stays above that limit.
        if (held_.size() <= 2 * used + 64)
            return;
        std::erase_if(held_, [](const auto& item) { return item.second.entry.expired(); });
    }

private:
    struct Held {
        std::weak_ptr<ScoreEntry> entry;
        IndexedScore keys;
    };
    std::unordered_map<const ScoreEntry*, Held> held_;
};

ScoreIndexCache& scoreIndex()
{
    static ScoreIndexCache cache;
    return cache;
}

// Points add up, so with folded texts the query "ave maria" on the title "ave maria stella" scores
// 300 for the start and 20 for each word, 340 in all. An exact number match outweighs an exact
// title. The caller passes at least one word, as an empty query would match the start of every
// title.
int relevanceOf(const IndexedScore& keys, const QString& query, const QStringList& words)
{
    int relevance = 0;
    if (!keys.number.isEmpty() && keys.number == query)
        relevance += 1000;
    if (keys.title == query)
        relevance += 500;
    else if (keys.title.startsWith(query))
        relevance += 300;
    else if (keys.title.contains(query))
        relevance += 150;
    for (const QString& word : words) {
        if (keys.title.contains(word))
            relevance += 20;
        if (keys.number.startsWith(word))
            relevance += 10;
    }
    return relevance;
}

// The keys pointer leads into the index cache, so a result must not be used after the cache has
// been swept.
struct Result {
    std::shared_ptr<ScoreEntry> entry;
    const IndexedScore* keys;
    int relevance;
};

// Compares by character code, not by the rules of a language; the texts given here are already
// folded, so case plays no part.
int compareTexts(const QString& a, const QString& b)
{
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Orders numbers by their leading integer, so "9" comes before "10". Equal integers fall back to
// the text, which puts "12" before "12b". Numbers without leading digits follow, and entries
// without a number come last.
int compareNumbers(const IndexedScore& a, const IndexedScore& b)
{
    if (a.number.isEmpty() != b.number.isEmpty())
        return a.number.isEmpty() ? 1 : -1;
    if (a.numberValue && b.numberValue && *a.numberValue != *b.numberValue)
        return *a.numberValue < *b.numberValue ? -1 : 1;
    if (a.numberValue.has_value() != b.numberValue.has_value())
        return a.numberValue ? -1 : 1;
    return compareTexts(a.number, b.number);
}

// The more recently changed entry comes first.
int compareDates(const Result& a, const Result& b)
{
    return a.entry->updated > b.entry->updated ? -1 : b.entry->updated > a.entry->updated ? 1 : 0;
}

// Sorting by date has no step of its own: the order stays 0 and falls through to the dates, which
// also settle ties of the other sorts. Without query words every relevance is 0, so that sort
// lists the newest first.
bool before(ScoreSort sort, const Result& a, const Result& b)
{
    int order = 0;
    switch (sort) {
    case ScoreSort::relevance:
        order = a.relevance != b.relevance ? (a.relevance > b.relevance ? -1 : 1) : 0;
        break;
    case ScoreSort::number:
        order = compareNumbers(*a.keys, *b.keys);
        if (order == 0)
            order = compareTexts(a.keys->title, b.keys->title);
        break;
    case ScoreSort::title:
        order = compareTexts(a.keys->title, b.keys->title);
        if (order == 0)
            order = compareNumbers(*a.keys, *b.keys);
        break;
    case ScoreSort::date:
        break;
    }
    if (order == 0)
        order = compareDates(a, b);
    return order < 0;
}

// These lists must be in the same form as the keys indexOf() makes, or the look-up in facetOf()
// finds nothing: languages and hymn types folded, keys and times as they are. Themes have no fixed
// order.
const QStringList& preferredOrder(ScoreFacetKind kind)
{
    static const auto folded = [](QStringList texts) {
        for (QString& text : texts)
            text = foldText(text);
        return texts;
    };
    static const QStringList languages = folded(scoreLanguageChoices());
    static const QStringList none;
    static const QStringList types = folded(scoreHymnTypeChoices());
    switch (kind) {
    case ScoreFacetKind::language:
        return languages;
    case ScoreFacetKind::key:
        return solfaKeyNames();
    case ScoreFacetKind::time:
        return scoreTimeChoices();
    case ScoreFacetKind::theme:
        return none;
    case ScoreFacetKind::type:
        return types;
    }
    return none;
}

// Counts and first labels of one facet by value id, with the ids in the order they were first counted.
struct FacetTally {
    std::vector<int> order;
    std::vector<int> counts;
    std::vector<const QString*> labels;

    // The first label met for an id wins. The pointer leads into the index cache and must not
    // outlive the next sweep.
    void label(const FacetValue& value)
    {
        grow(value.id);
        if (!labels[std::size_t(value.id)])
            labels[std::size_t(value.id)] = &value.label;
    }
    void add(int id)
    {
        grow(id);
        // An id enters the order list only when its count leaves zero, so it is listed once and a
        // value that was merely labelled is not listed at all.
        if (counts[std::size_t(id)]++ == 0)
            order.push_back(id);
    }
    // A ticked key that no entry has may carry an id beyond the arrays; it counts as 0.
    int countOf(int id) const { return std::size_t(id) < counts.size() ? counts[std::size_t(id)] : 0; }

private:
    // Both arrays grow together, so the check on the counts holds for the labels as well.
    void grow(int id)
    {
        if (std::size_t(id) >= counts.size()) {
            counts.resize(std::size_t(id) + 1, 0);
            labels.resize(std::size_t(id) + 1, nullptr);
        }
    }
};

// Makes the list shown for one facet: the values that were counted, plus the ticked ones that were
// not, so that a ticked value stays visible with count 0 and can be unticked.
std::vector<ScoreFacetValue> facetOf(ScoreFacetKind kind, const FacetTally& tally, const std::vector<int>& selected)
{
    std::vector<int> ids = tally.order;
    for (const int id : selected) {
        if (tally.countOf(id) == 0)
            ids.push_back(id);
    }
    const QStringList& preferred = preferredOrder(kind);
    struct Ranked {
        ScoreFacetValue value;
        qsizetype rank;
        QString folded;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(ids.size());
    for (const int id : ids) {
        const QString& key = facetKeys().keyOf(kind, id);
        // A ticked key that no entry on the chosen side carries has no label, and is shown as its
        // key.
        const QString* recorded = std::size_t(id) < tally.labels.size() ? tally.labels[std::size_t(id)] : nullptr;
        const QString label = recorded ? *recorded : key;
        // A value outside the fixed order ranks after all of it: "3/2" has rank 7 among the eight
        // times, and "5/4" gets 8.
        const qsizetype at = preferred.indexOf(key);
        ranked.push_back({{key, label, tally.countOf(id)}, at < 0 ? preferred.size() : at, foldText(label)});
    }
    // Themes go by falling count first; having no fixed order they all share rank 0, so equal
    // counts are settled by the folded label. The other kinds ignore the count.
    std::stable_sort(ranked.begin(), ranked.end(), [kind](const Ranked& a, const Ranked& b) {
        if (kind == ScoreFacetKind::theme && a.value.count != b.value.count)
            return a.value.count > b.value.count;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return compareTexts(a.folded, b.folded) < 0;
    });
    std::vector<ScoreFacetValue> values;
    values.reserve(ranked.size());
    for (Ranked& r : ranked)
        values.push_back(std::move(r.value));
    return values;
}

} // namespace

QStringList ScoreFilters::of(ScoreFacetKind kind) const
{
    const auto found = selected.find(kind);
    return found == selected.end() ? QStringList() : found->second;
}

ScoreFilters ScoreFilters::toggled(ScoreFacetKind kind, const QString& value) const
{
    ScoreFilters out = *this;
    QStringList& values = out.selected[kind];
    // Unticking the last value leaves an empty list under its kind, which is why hasSelection()
    // looks into the lists.
    if (!values.removeOne(value))
        values.append(value);
    return out;
}

ScoreFilters ScoreFilters::cleared() const
{
    // Only the ticks go; the query, the sort and the chosen side stay.
    ScoreFilters out = *this;
    out.selected.clear();
    return out;
}

bool ScoreFilters::hasSelection() const
{
    return std::any_of(selected.begin(), selected.end(), [](const auto& kind) { return !kind.second.isEmpty(); });
}

// Neither the entries nor their documents may be null. An entry missing a query word counts in no
// facet, but it still counts in the total and gives its labels.
ScoreCatalog ScoreCatalog::compute(const std::vector<std::shared_ptr<ScoreEntry>>& entries, const ScoreFilters& filters)
{
    const QString query = foldText(filters.query);
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::array<FacetTally, allKinds.size()> tallies;
    // The ticked keys by id; a key no entry has yet gets one too, so that an entry indexed later can match it.
    std::array<std::vector<int>, allKinds.size()> selected;
    for (ScoreFacetKind kind : allKinds) {
        for (const QString& key : filters.of(kind))
            selected[std::size_t(kind)].push_back(facetKeys().idOf(kind, key));
    }

    ScoreCatalog catalog;
    catalog.filters = filters;
    std::vector<Result> results;
    ScoreIndexCache& cache = scoreIndex();
    for (const auto& entry : entries) {
        if (entry->trashed != filters.trash)
            continue;
        ++catalog.total;
        const IndexedScore& keys = cache.of(entry);
        // Labels are recorded before the query is tested, so a ticked value that the query leaves
        // without matches still has its text.
        for (std::size_t kind = 0; kind < allKinds.size(); ++kind) {
            for (const FacetValue& value : keys.facets[kind])
                tallies[kind].label(value);
        }
        // The words may lie in different fields and in any order. With no words the test holds for
        // every entry.
        if (!std::all_of(words.begin(), words.end(), [&](const QString& word) { return keys.text.contains(word); }))
            continue;
        // The number of failed facets decides where an entry counts, and with a single failure the
        // last index stored is that facet.
        int failures = 0;
        std::size_t failed = 0;
        for (std::size_t kind = 0; kind < allKinds.size(); ++kind) {
            const std::vector<int>& ticked = selected[kind];
            if (ticked.empty())
                continue;
            const bool passes = std::any_of(keys.facets[kind].begin(), keys.facets[kind].end(), [&](const FacetValue& value) {
                return std::find(ticked.begin(), ticked.end(), value.id) != ticked.end();
            });
            if (!passes) {
                ++failures;
                failed = kind;
            }
        }
        if (failures >= 2)
            continue;
        // With Lingala and Solo ticked, a Swahili solo fails the language alone: it is counted
        // under Swahili, because ticking only Swahili there would list it, but not under its hymn
        // type.
        if (failures == 1) {
            for (const FacetValue& value : keys.facets[failed])
                tallies[failed].add(value.id);
            continue;
        }
        for (std::size_t kind = 0; kind < allKinds.size(); ++kind) {
            for (const FacetValue& value : keys.facets[kind])
                tallies[kind].add(value.id);
        }
        results.push_back({entry, &keys, words.isEmpty() ? 0 : relevanceOf(keys, query, words)});
    }
    // A stable sort keeps entries that tie on every point in the order they were given.
    std::stable_sort(results.begin(), results.end(),
                     [sort = filters.sort](const Result& a, const Result& b) { return before(sort, a, b); });
    catalog.entries.reserve(results.size());
    for (const Result& result : results)
        catalog.entries.push_back(result.entry);
    for (ScoreFacetKind kind : allKinds)
        catalog.facets[kind] = facetOf(kind, tallies[std::size_t(kind)], selected[std::size_t(kind)]);
    // This has to come last, since the results and the tallies hold pointers into the cache until
    // here.
    cache.sweep(entries.size());
    return catalog;
}

// With 45 entries and a size of 20 there are (45 + 19) / 20 = 3 pages; asking for page 7 gives
// page 2, entries 40 to 44. An empty list gives an empty page.
std::vector<std::shared_ptr<ScoreEntry>> ScoreCatalog::page(int page, int size) const
{
    const int count = int(entries.size());
    size = std::max(1, size);
    const int pages = (count + size - 1) / size;
    // Without pages the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    const int current = pages < 2 ? 0 : std::clamp(page, 0, pages - 1);
    const int from = std::min(count, current * size);
    const int to = std::min(count, (current + 1) * size);
    return {entries.begin() + from, entries.begin() + to};
}

// Shows up to five pages around the current one, plus the first and the last. For page 5 of 10 the
// window is 3 to 7, and the buttons are 0, a gap, then 3 to 9.
std::vector<std::optional<int>> pageWindow(int current, int count)
{
    if (count < 1)
        return {};
    const int last = count - 1;
    current = std::clamp(current, 0, last);
    int start = std::max(0, current - 2);
    int end = std::min(last, current + 2);
    // Near an end the window is widened on the other side to keep five buttons: page 0 of 10 gives
    // 0 to 4, page 9 gives 5 to 9. With fewer than five pages it covers them all.
    if (end - start + 1 < 5) {
        if (start == 0)
            end = std::min(last, 4);
        if (end == last)
            start = std::max(0, count - 5);
    }
    std::vector<std::optional<int>> buttons;
    if (start > 0) {
        buttons.push_back(0);
        // A gap stands for two pages or more; when only page 1 is missing, its own button takes
        // the place. The end of the row follows the same rule.
        if (start > 2)
            buttons.push_back(std::nullopt);
        else if (start == 2)
            buttons.push_back(1);
    }
    for (int page = start; page <= end; ++page)
        buttons.push_back(page);
    if (end < last) {
        if (end < count - 3)
            buttons.push_back(std::nullopt);
        else if (end == count - 3)
            buttons.push_back(count - 2);
        buttons.push_back(last);
    }
    return buttons;
}

} // namespace sorel
