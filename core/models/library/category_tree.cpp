/*
 * Reads categories from JSON and keeps them as one sorted list plus an index from code to
 * position; the tree exists only through the parent codes. The constructor sorts and then indexes,
 * and the queries rely on that order never changing afterwards. Walks downwards go through
 * childrenOf, walks upwards through ancestors, on which path and rootOf are built. Queries
 * returning a pointer point into the list itself, while the others hand out copies.
 */
#include "core/models/library/category_tree.h"

#include "core/json/json.h"
#include "core/models/settings/app_settings.h"

#include <algorithm>
#include <limits>

namespace sorel {

namespace {

// Repeated codes are not filtered out, so this cap is what ends a loop: if a and b are each
// other's only child, subtree(a) stops after 1,000 expansions with 1,001 entries.
constexpr qsizetype kMaxSubtreeExpansions = 1000;
constexpr std::size_t kMaxAncestors = 20;

struct IconPair {
    const char* name;
    const char* outline;
    const char* filled;
};

// Category icon names to the interface's icons, outlined and filled (ui/interface_icon_table.inc); the seed
// categories use "mic", "article", "bible", "music" and "mail".
constexpr IconPair kIconPairs[] = {
    {"folder", "folder", "bold:folder"},       {"book", "library", "bold:library"},
    {"library", "library", "bold:library"},    {"bible", "bible", "bold:bible"},
    {"music", "songs", "bold:songs"},          {"mail", "mail", "bold:mail"},
    {"article", "article", "bold:article"},    {"person", "person", "bold:person"},
    {"school", "teaching", "bold:teaching"},   {"mic", "preaching", "bold:preaching"},
};

const IconPair& iconPairOf(const QString& name)
{
    for (const IconPair& pair : kIconPairs)
        if (name == QLatin1String(pair.name))
            return pair;
    // An unknown name falls back to the first row, so "folder" has to stay at the top of the
    // table.
    return kIconPairs[0];
}

} // namespace

CategoryKind categoryKindFromCode(const std::optional<QString>& code)
{
    // Sermons is left out because it is the fallback. A new kind must be added to this list as
    // well as to categoryKindName, or its code would be read as sermons.
    for (CategoryKind kind : {CategoryKind::ouvrages, CategoryKind::bibles, CategoryKind::cantiques})
        if (code && *code == categoryKindName(kind))
            return kind;
    return CategoryKind::sermons;
}

QString categoryKindName(CategoryKind kind)
{
    switch (kind) {
    case CategoryKind::ouvrages:
        return QStringLiteral("ouvrages");
    case CategoryKind::bibles:
        return QStringLiteral("bibles");
    case CategoryKind::cantiques:
        return QStringLiteral("cantiques");
    case CategoryKind::sermons:
        break;
    }
    return QStringLiteral("sermons");
}

AppModule moduleOfCategory(const ContentCategory& category)
{
    // Listing every kind without a default lets a compiler that checks enum switches point out a
    // kind added later.
    switch (category.kind) {
    case CategoryKind::bibles:
        return AppModule::bible;
    case CategoryKind::cantiques:
        return AppModule::cantiques;
    case CategoryKind::sermons:
    case CategoryKind::ouvrages:
        break;
    }
    return AppModule::sermons;
}

QStringList ContentCategory::defaultFilters()
{
    return {QStringLiteral("year"), QStringLiteral("title"), QStringLiteral("duration"), QStringLiteral("series"),
            QStringLiteral("place")};
}

ContentCategory ContentCategory::unknown(const QString& code)
{
    ContentCategory category;
    category.code = code;
    category.name = code;
    return category;
}

ContentCategory ContentCategory::fromJson(const Json& object)
{
    const json::ObjectReader r = json::readObject(object, QStringLiteral("catégorie"));
    ContentCategory c;
    // These two have no fallback: a category without a code or a name is refused before any field
    // is filled in.
    if (!r.find("slug") || !r.find("slug")->is_string())
        r.fail("slug", "un texte");
    if (!r.find("name") || !r.find("name")->is_string())
        r.fail("name", "un texte");
    c.code = r.text("slug");
    c.name = r.text("name");
    c.parent = r.optionalText("parent");
    c.kind = categoryKindFromCode(r.optionalText("kind"));
    c.iconName = r.text("icon", QStringLiteral("folder"));
    // A number such as 1.5 is refused rather than rounded.
    if (const Json* order = r.find("order"); order && !order->is_number_integer())
        r.fail("order", "un entier");
    c.order = r.integer("order", 0, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    c.description = r.text("description");
    if (const Json* filters = r.find("filters"); filters && filters->is_array()) {
        // The category starts with the default filters, so they are removed before the given ones
        // are added. An empty list therefore means no filters at all, and an element such as 3 is
        // kept as "3".
        c.filters.clear();
        for (const Json& filter : *filters)
            c.filters << (filter.is_string() ? QString::fromStdString(filter.get<std::string>())
                                             : QString::fromUtf8(json::dump(filter)));
    }
    return c;
}

QString ContentCategory::icon() const
{
    return QString::fromLatin1(iconPairOf(iconName).outline);
}

QString ContentCategory::selectedIcon() const
{
    return QString::fromLatin1(iconPairOf(iconName).filled);
}

QString ContentCategory::key() const
{
    // sameAs compares these texts, so a new field must be added here too or a change in it would
    // go unnoticed.
    return QStringList{code, name, parent.value_or(QString()), categoryKindName(kind), iconName, QString::number(order),
                       description, filters.join(u',')}
        .join(u'|');
}

CategoryTree::CategoryTree(std::vector<ContentCategory> categories)
    : categories_(std::move(categories))
{
    // Categories with equal order and equal lower-cased name keep the order they came in, so the
    // same input gives the same tree.
    std::stable_sort(categories_.begin(), categories_.end(), [](const ContentCategory& a, const ContentCategory& b) {
        if (a.order != b.order)
            return a.order < b.order;
        // Character code by character code, as the names are compared elsewhere.
        return a.name.toLower() < b.name.toLower();
    });
    // The index stores positions, so it can only be filled once the sort is done. If a code
    // appears twice, both categories stay in the list but find returns the later one.
    for (qsizetype i = 0; i < qsizetype(categories_.size()); ++i)
        byCode_.insert(categories_[std::size_t(i)].code, i);
}

const ContentCategory* CategoryTree::find(const QString& code) const
{
    const auto it = byCode_.constFind(code);
    // The pointer is into this tree's own list: it must not be used once the tree is destroyed or
    // assigned over.
    return it == byCode_.constEnd() ? nullptr : &categories_[std::size_t(*it)];
}

ContentCategory CategoryTree::get(const QString& code) const
{
    const ContentCategory* found = find(code);
    return found ? *found : ContentCategory::unknown(code);
}

std::vector<ContentCategory> CategoryTree::roots() const
{
    std::vector<ContentCategory> roots;
    // A category whose parent is missing is shown at the top rather than lost.
    std::copy_if(categories_.begin(), categories_.end(), std::back_inserter(roots),
                 [this](const ContentCategory& category) { return !category.parent || !byCode_.contains(*category.parent); });
    return roots;
}

std::vector<ContentCategory> CategoryTree::childrenOf(const QString& code) const
{
    std::vector<ContentCategory> children;
    // An absent parent equals no code, not even an empty one, so top-level categories are never
    // returned here. Each call scans the whole list.
    std::copy_if(categories_.begin(), categories_.end(), std::back_inserter(children),
                 [&](const ContentCategory& category) { return category.parent == code; });
    return children;
}

QStringList CategoryTree::subtree(const QString& code) const
{
    QStringList codes{code};
    // The list is both the result and the queue: taken marks the next code to expand while
    // children are added at the end. If a holds b and c, and b holds d, the result is a, b, c, d.
    // childrenOf has returned its copies before the list grows, so no reference into it is left
    // dangling.
    for (qsizetype taken = 0; taken < codes.size() && taken < kMaxSubtreeExpansions; ++taken)
        for (const ContentCategory& child : childrenOf(codes[taken]))
            codes << child.code;
    return codes;
}

std::vector<ContentCategory> CategoryTree::ancestors(const QString& code) const
{
    std::vector<ContentCategory> chain;
    const ContentCategory* at = find(code);
    std::optional<QString> parent = at ? at->parent : std::nullopt;
    while (parent && chain.size() < kMaxAncestors) {
        const ContentCategory* above = find(*parent);
        if (!above)
            break;
        // Inserting at the front turns the upward walk into root-first order: for c under b under
        // a, the chain is b, then a, b. An unknown starting code or parent ends the walk, and the
        // size limit ends a loop.
        chain.insert(chain.begin(), *above);
        parent = above->parent;
    }
    return chain;
}

QString CategoryTree::path(const QString& code) const
{
    const ContentCategory* category = find(code);
    if (!category)
        return code;
    QStringList names;
    for (const ContentCategory& ancestor : ancestors(code))
        names << ancestor.name;
    names << category->name;
    return names.join(QStringLiteral(" › "));
}

const ContentCategory* CategoryTree::rootOf(const QString& code) const
{
    const std::vector<ContentCategory> chain = ancestors(code);
    // The chain holds copies that end with this call, so the root is looked up again by its code
    // to return a pointer into the tree.
    return chain.empty() ? find(code) : find(chain.front().code);
}

const ContentCategory* CategoryTree::firstOfKind(CategoryKind kind) const
{
    const auto it = std::find_if(categories_.begin(), categories_.end(),
                                 [&](const ContentCategory& category) { return category.kind == kind; });
    return it == categories_.end() ? nullptr : &*it;
}

bool CategoryTree::sameAs(const CategoryTree& other) const
{
    return std::equal(categories_.begin(), categories_.end(), other.categories_.begin(), other.categories_.end(),
                      [](const ContentCategory& a, const ContentCategory& b) { return a.key() == b.key(); });
}

} // namespace sorel
