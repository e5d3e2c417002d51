/*
 * Reads song lists from JSON, writes them back and merges two sets of them by id. Reading a list
 * reads its items in turn, and a member of the wrong type in one of them throws out of the whole
 * read. The date settled on reading is what merge later compares, so it decides which copy of a
 * list survives.
 */
#include "core/models/songbooks/song_list.h"

#include "core/json/json.h"

#include <algorithm>
#include <climits>

namespace sorel {

namespace {

QDateTime songListDate(const json::ObjectReader& reader)
{
    const Json* value = reader.find("updatedAt");
    if (value && value->is_string()) {
        const QDateTime parsed = QDateTime::fromString(QString::fromStdString(value->get_ref<const std::string&>()), Qt::ISODateWithMs);
        if (parsed.isValid())
            return parsed;
    }
    // The epoch ranks an undated list below one dated after 1970, so in merge a dated copy from
    // the second set replaces it.
    return QDateTime::fromSecsSinceEpoch(0).toLocalTime();
}

} // namespace

SongListItem SongListItem::fromJson(const Json& value)
{
    const json::ObjectReader reader = json::readObject(value, QStringLiteral("Chant de liste"));
    SongListItem item;
    item.songbook = reader.text("songbook");
    item.guid = reader.text("guid");
    item.title = reader.text("title");
    // Without this test an absent number would become 0, and toJson would then write it.
    if (reader.has("number"))
        item.number = reader.integer("number", 0, INT64_MIN, INT64_MAX);
    item.bookName = reader.text("bookName");
    return item;
}

Json SongListItem::toJson() const
{
    Json object = Json::object();
    object["songbook"] = songbook.toStdString();
    object["guid"] = guid.toStdString();
    object["title"] = title.toStdString();
    if (number)
        object["number"] = *number;
    object["bookName"] = bookName.toStdString();
    return object;
}

SongList SongList::fromJson(const Json& value)
{
    const json::ObjectReader reader = json::readObject(value, QStringLiteral("Liste de chants"));
    SongList list;
    list.id = reader.text("id");
    list.name = reader.text("name");
    list.updatedAt = songListDate(reader);
    for (const Json& item : reader.array("items"))
        if (item.is_object())
            list.items.push_back(SongListItem::fromJson(item));
    return list;
}

Json SongList::toJson() const
{
    Json object = Json::object();
    object["id"] = id.toStdString();
    object["name"] = name.toStdString();
    // Milliseconds are kept so that two changes within one second still compare in order after a
    // round trip.
    object["updatedAt"] = updatedAt.toString(Qt::ISODateWithMs).toStdString();
    Json array = Json::array();
    for (const SongListItem& item : items)
        array.push_back(item.toJson());
    object["items"] = std::move(array);
    return object;
}

std::vector<SongList> SongList::merge(const std::vector<SongList>& first, const std::vector<SongList>& second)
{
    std::vector<SongList> merged;
    // Searched afresh for each list, since push_back may invalidate earlier iterators.
    auto find = [&merged](const QString& id) {
        return std::find_if(merged.begin(), merged.end(), [&id](const SongList& list) { return list.id == id; });
    };
    for (const SongList& list : first) {
        if (auto known = find(list.id); known != merged.end())
            *known = list;
        else
            merged.push_back(list);
    }
    for (const SongList& list : second) {
        if (auto known = find(list.id); known == merged.end())
            merged.push_back(list);
        else if (known->updatedAt < list.updatedAt)
            *known = list;
    }
    return merged;
}

} // namespace sorel
