// The library's categories as the shell needs them: roots in the library's order, each category's kind, icon
// and parent, and the module of the settings that shows or hides a category.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

enum class AppModule;

enum class CategoryKind { sermons, ouvrages, bibles, cantiques, other };

struct ContentCategory {
    QString code;
    QString name;
    CategoryKind kind = CategoryKind::other;
    QString icon;                  // icon name ("book", "music"…)
    std::optional<QString> parent; // absent for a root
    qint64 order = 0;
    QString description;
    QStringList filters; // `defaultFilters()` when read from a server that names none

    // The library filters a category offers unless the server names others.
    static QStringList defaultFilters();
    // One category of the server ("/api/catalog/categories/"): "slug" and "name" required; an absent or unknown
    // "kind" reads as `sermons`; "filters" other than a list gives the default filters.
    static ContentCategory fromJson(const Json& object);
};

// `bibles` gives `bible`, `cantiques` gives `cantiques`, `sermons` and `ouvrages` give `sermons`, others none.
std::optional<AppModule> moduleOfCategory(const ContentCategory& category);

class CategoryTree {
public:
    CategoryTree() = default;
    // In the library's order; parents may come after their children.
    explicit CategoryTree(std::vector<ContentCategory> categories);

    std::vector<ContentCategory> roots() const;
    const ContentCategory* find(const QString& code) const;
    // The first category of `kind` in the library's order; none when there is none.
    const ContentCategory* firstOfKind(CategoryKind kind) const;
    // From the root down to the parent of `code`; empty for a root or an unknown code.
    std::vector<ContentCategory> ancestors(const QString& code) const;
    // The names from the root down to the category itself joined by " › "; none for an unknown code.
    std::optional<QString> path(const QString& code) const;
    // The root of `code` (the category itself when it has no ancestor); none for an unknown code.
    const ContentCategory* rootOf(const QString& code) const;
    // The code itself, then breadth first the codes of every category below it (children of a code are the
    // categories whose parent it is), each once.
    QStringList subtree(const QString& code) const;

private:
    std::vector<ContentCategory> categories_;
};

} // namespace sorel
