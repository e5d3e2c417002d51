/*
 * Supports typing the name of a template field: merges the fields, converts between bare names and
 * their braced form, and proposes completions. Suggestions work on bare names, one dotted level at
 * a time, while the label lookup compares the whole braced key.
 */
#include "core/models/templates/logical_names.h"

#include "core/models/templates/text_fields.h"

#include <algorithm>

namespace sorel {

namespace {

// Maps other spellings of a group to the one the fields use, "citation" to "sermons"; other input
// passes through unchanged.
QString withAlias(const QString& first)
{
    static const std::pair<const char*, const char*> aliases[] = {{"cantique", "cantiques"},
        {"citation", "sermons"}, {"citations", "sermons"}, {"ouvrages", "sermons"}, {"annonce", "annonces"},
        {"agenda", "agendas"}};
    for (const auto& [alias, name] : aliases)
        if (first == QLatin1String(alias))
            return QString::fromLatin1(name);
    return first;
}

QString groupLabel(const QString& group)
{
    const QString name = group.chopped(1);
    for (const auto& [prefix, label] : logicalPrefixes())
        if (prefix == name)
            return label;
    return name;
}

} // namespace

LogicalFields logicalFields(const LogicalFields& extra)
{
    LogicalFields all = templateFields();
    for (const auto& [key, label] : extra) {
        const auto same = std::find_if(all.begin(), all.end(), [&](const auto& f) { return f.first == key; });
        if (same != all.end())
            same->second = label;
        else
            all.emplace_back(key, label);
    }
    return all;
}

QString bareLogicalName(const QString& text)
{
    QString bare = text.trimmed();
    bare.remove(u'{');
    bare.remove(u'}');
    return bare;
}

QString linkedTextOf(const QString& typed)
{
    const QString name = typed.trimmed();
    return name.isEmpty() ? QString() : u'{' + name + u'}';
}

std::vector<LogicalNameOption> logicalNameOptions(const QString& text, const LogicalFields& extraFields)
{
    QString t = text.trimmed().toLower();
    const qsizetype firstDot = t.indexOf(u'.');
    // Aliases apply only once a dot follows: "citation.ti" becomes "sermons.ti", split below into
    // head "sermons." and tail "ti".
    if (firstDot > 0)
        t = withAlias(t.left(firstDot)) + t.mid(firstDot);
    // Without a dot the index is -1, so head is empty and tail is the whole text.
    const qsizetype lastDot = t.lastIndexOf(u'.');
    const QString head = t.left(lastDot + 1);
    const QString tail = t.mid(lastDot + 1);

    std::vector<LogicalNameOption> groups, names;
    auto taken = [&](const QString& name) {
        auto same = [&](const LogicalNameOption& o) { return o.name == name; };
        return std::any_of(groups.begin(), groups.end(), same) || std::any_of(names.begin(), names.end(), same);
    };
    for (const auto& [key, label] : logicalFields(extraFields)) {
        const QString name = bareLogicalName(key);
        if (!name.startsWith(head))
            continue;
        const QString rest = name.mid(head.size());
        const qsizetype dot = rest.indexOf(u'.');
        // A further dot means a deeper level: only the group up to it is offered, and once. Groups
        // must begin with the tail, while names may contain it anywhere.
        if (dot >= 0) {
            const QString group = head + rest.left(dot + 1);
            if (rest.startsWith(tail) && !taken(group))
                groups.push_back({group, groupLabel(group), true});
        } else if (rest.contains(tail) && !taken(name)) {
            names.push_back({name, label, false});
        }
    }
    groups.insert(groups.end(), names.begin(), names.end());
    return groups;
}

std::optional<QString> logicalNameLabel(const QString& typed, const LogicalFields& extraFields)
{
    // The braces are added here, so typed must be the bare name; unlike in the options, its case
    // is kept and no alias applies.
    const QString key = u'{' + typed.trimmed() + u'}';
    for (const auto& [field, label] : logicalFields(extraFields))
        if (field == key)
            return label;
    return std::nullopt;
}

} // namespace sorel
