#include "core/models/library/category_tree.h"

#include <algorithm>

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

const ContentCategory* CategoryTree::rootOf(const QString& code) const
{
    const std::vector<ContentCategory> chain = ancestors(code);
    return chain.empty() ? find(code) : find(chain.front().code);
}

} // namespace sorel
