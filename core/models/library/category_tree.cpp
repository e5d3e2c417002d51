#include "core/models/library/category_tree.h"

#include "core/json/json.h"
#include "core/models/settings/app_settings.h"

#include <algorithm>
#include <limits>

namespace sorel {

std::optional<AppModule> moduleOfCategory(const ContentCategory& category)
{
    switch (category.kind) {
    case CategoryKind::bibles:
        return AppModule::bible;
    case CategoryKind::cantiques:
        return AppModule::cantiques;
    case CategoryKind::sermons:
    case CategoryKind::ouvrages:
        return AppModule::sermons;
    case CategoryKind::other:
        break;
    }
    return std::nullopt;
}

QStringList ContentCategory::defaultFilters()
{
    return {QStringLiteral("year"), QStringLiteral("title"), QStringLiteral("duration"), QStringLiteral("series"),
            QStringLiteral("place")};
}

ContentCategory ContentCategory::fromJson(const Json& object)
{
    const json::ObjectReader r = json::readObject(object, QStringLiteral("catégorie"));
    ContentCategory c;
    if (!r.find("slug") || !r.find("slug")->is_string())
        r.fail("slug", "un texte");
    if (!r.find("name") || !r.find("name")->is_string())
        r.fail("name", "un texte");
    c.code = r.text("slug");
    c.name = r.text("name");
    c.parent = r.optionalText("parent");
    const QString kind = r.text("kind");
    c.kind = kind == u"ouvrages" ? CategoryKind::ouvrages
             : kind == u"bibles" ? CategoryKind::bibles
             : kind == u"cantiques" ? CategoryKind::cantiques
                                    : CategoryKind::sermons;
    c.icon = r.text("icon", QStringLiteral("folder"));
    if (const Json* order = r.find("order"); order && !order->is_number_integer())
        r.fail("order", "un entier");
    c.order = r.integer("order", 0, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    c.description = r.text("description");
    c.filters = defaultFilters();
    if (const Json* filters = r.find("filters"); filters && filters->is_array()) {
        c.filters.clear();
        for (const Json& filter : *filters)
            c.filters << (filter.is_string() ? QString::fromStdString(filter.get<std::string>())
                                             : QString::fromUtf8(json::dump(filter)));
    }
    return c;
}

CategoryTree::CategoryTree(std::vector<ContentCategory> categories)
    : categories_(std::move(categories))
{
}

std::vector<ContentCategory> CategoryTree::roots() const
{
    std::vector<ContentCategory> roots;
    std::copy_if(categories_.begin(), categories_.end(), std::back_inserter(roots),
                 [](const ContentCategory& category) { return !category.parent; });
    return roots;
}

const ContentCategory* CategoryTree::find(const QString& code) const
{
    const auto it = std::find_if(categories_.begin(), categories_.end(),
                                 [&](const ContentCategory& category) { return category.code == code; });
    return it == categories_.end() ? nullptr : &*it;
}

const ContentCategory* CategoryTree::firstOfKind(CategoryKind kind) const
{
    const auto it = std::find_if(categories_.begin(), categories_.end(),
                                 [&](const ContentCategory& category) { return category.kind == kind; });
    return it == categories_.end() ? nullptr : &*it;
}

std::vector<ContentCategory> CategoryTree::ancestors(const QString& code) const
{
    std::vector<ContentCategory> chain;
    const ContentCategory* at = find(code);
    // Bounded by the number of categories, so a parent loop in broken data ends.
    while (at && at->parent && chain.size() < categories_.size()) {
        at = find(*at->parent);
        if (at)
            chain.insert(chain.begin(), *at);
    }
    return chain;
}

std::optional<QString> CategoryTree::path(const QString& code) const
{
    const ContentCategory* category = find(code);
    if (!category)
        return std::nullopt;
    QStringList names;
    for (const ContentCategory& ancestor : ancestors(code))
        names << ancestor.name;
    names << category->name;
    return names.join(QStringLiteral(" › "));
}

const ContentCategory* CategoryTree::rootOf(const QString& code) const
{
    const std::vector<ContentCategory> chain = ancestors(code);
    return chain.empty() ? find(code) : find(chain.front().code);
}

QStringList CategoryTree::subtree(const QString& code) const
{
    QStringList codes{code};
    // Every code is listed once, so a loop of parents ends.
    for (qsizetype next = 0; next < codes.size(); ++next)
        for (const ContentCategory& category : categories_)
            if (category.parent == codes[next] && !codes.contains(category.code))
                codes << category.code;
    return codes;
}

} // namespace sorel
