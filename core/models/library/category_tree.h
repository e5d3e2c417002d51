// The library's categories: a tree of named categories (sermons, books and their sub-collections, Bibles,
// songbooks), each with a kind that decides which page shows it, an icon, an order and the filters the library
// offers for it. The tree is sorted once when built; every walk of it is bounded, so parent links that loop in
// broken data end.
#pragma once

#include "core/json/json_fwd.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

enum class AppModule;

enum class CategoryKind { sermons, ouvrages, bibles, cantiques };

// The kind whose name is `code`; an absent or unknown text gives `sermons`.
CategoryKind categoryKindFromCode(const std::optional<QString>& code);
QString categoryKindName(CategoryKind kind);

struct ContentCategory {
    QString code;
    QString name;
    std::optional<QString> parent;
    CategoryKind kind = CategoryKind::sermons;
    QString iconName = QStringLiteral("folder");
    qint64 order = 0;
    QString description;
    QStringList filters = defaultFilters();

    // "year", "title", "duration", "series", "place".
    static QStringList defaultFilters();
    // A placeholder for a code the tree does not know: named by its code, a root of kind `sermons`.
    static ContentCategory unknown(const QString& code);
    // One category of the server ("/api/catalog/categories/"): "slug" and "name" texts; "parent", "kind", "icon",
    // "description" texts or null; "order" an integer or null; "filters" a list (its elements by their text form),
    // anything else the default filters. A wrong type fails with `JsonReadError`.
    static ContentCategory fromJson(const Json& object);
    // The catalogue icons for `iconName`: outline, and filled for the selected entry of the rail; an unknown name
    // gives the pair of "folder".
    QString icon() const;
    QString selectedIcon() const;

    // Every field in one text, to compare trees.
    QString key() const;

    bool operator==(const ContentCategory&) const = default;
};

// `bibles` gives `bible`, `cantiques` gives `cantiques`, `sermons` and `ouvrages` give `sermons`.
AppModule moduleOfCategory(const ContentCategory& category);

class CategoryTree {
public:
    CategoryTree() = default;
    // Sorted by `order`, then by lower-cased name (character code by character code).
    explicit CategoryTree(std::vector<ContentCategory> categories);

    const std::vector<ContentCategory>& categories() const { return categories_; }
    // The category of `code`, or null.
    const ContentCategory* operator[](const QString& code) const { return find(code); }
    const ContentCategory* find(const QString& code) const;
    // The category of `code`, or `ContentCategory::unknown` of it.
    ContentCategory get(const QString& code) const;

    // In tree order, the categories without a parent or whose parent the tree does not know.
    std::vector<ContentCategory> roots() const;
    std::vector<ContentCategory> childrenOf(const QString& code) const;
    // The code itself (known or not), then breadth first the codes of its descendants; at most 1,000 entries are
    // expanded.
    QStringList subtree(const QString& code) const;
    // The known ancestors, root first, at most 20.
    std::vector<ContentCategory> ancestors(const QString& code) const;
    // The names of the ancestors and of the category joined by " › "; an unknown code gives the code itself.
    QString path(const QString& code) const;
    // The root above `code` (the category itself when it has no known parent); null for an unknown code.
    const ContentCategory* rootOf(const QString& code) const;
    // The first category of `kind` in tree order; null when there is none.
    const ContentCategory* firstOfKind(CategoryKind kind) const;
    // The same categories, field by field, in the same order.
    bool sameAs(const CategoryTree& other) const;

private:
    std::vector<ContentCategory> categories_;
    QHash<QString, qsizetype> byCode_;
};

} // namespace sorel
