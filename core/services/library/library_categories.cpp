/*
 * Reads the categories once and keeps the resulting future, which every call of `tree` awaits. The
 * conversion is lenient: a cell that is missing or of another type takes a fallback value, and a
 * row is dropped only when it has no code.
 */
#include "core/services/library/library_categories.h"

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {

QString categoryText(const std::vector<SqlValue>& row, std::size_t i)
{
    // A missing cell, a null and a cell that is not text all become the empty text, which the
    // caller then treats as absent.
    const auto* text = i < row.size() ? std::get_if<QString>(&row[i]) : nullptr;
    return text ? *text : QString();
}

CategoryKind categoryKindNamed(const QString& name)
{
    // The comparison is exact, capitals included; any other name, the empty one too, falls to
    // `other`.
    if (name == u"sermons")
        return CategoryKind::sermons;
    if (name == u"ouvrages")
        return CategoryKind::ouvrages;
    if (name == u"bibles")
        return CategoryKind::bibles;
    if (name == u"cantiques")
        return CategoryKind::cantiques;
    return CategoryKind::other;
}

CategoryTree categoryTreeOf(const SqlResult& rows)
{
    std::vector<ContentCategory> categories;
    for (const auto& row : rows.rows) {
        ContentCategory category;
        category.code = categoryText(row, 0);
        if (category.code.isEmpty())
            continue;
        category.name = categoryText(row, 1);
        if (const QString parent = categoryText(row, 2); !parent.isEmpty())
            category.parent = parent;
        category.kind = categoryKindNamed(categoryText(row, 3));
        category.icon = categoryText(row, 4);
        const auto* order = row.size() > 5 ? std::get_if<qint64>(&row[5]) : nullptr;
        category.order = order ? *order : 0;
        category.description = categoryText(row, 6);
        // The query does not select a filter column, so each category gets the default ones.
        category.filters = ContentCategory::defaultFilters();
        categories.push_back(std::move(category));
    }
    return CategoryTree(std::move(categories));
}

} // namespace

LibraryCategories::LibraryCategories(std::shared_ptr<SqliteConnection> content)
    : reading_(content
                   ->query(QStringLiteral(R"(SELECT "Code", "NomCategorie", "CodeParent", "TypeContenu", "Icone",
 "Ordre", "Description" FROM "Categorie" ORDER BY "Ordre", "IDCategorie")"))
                   .then([](const SqlResult& rows) { return categoryTreeOf(rows); }))
{
}

QCoro::Task<CategoryTree> LibraryCategories::tree() const
{
    // The copy shares the one reading and lives in the coroutine, so the wait does not depend on
    // this object staying alive.
    QFuture<CategoryTree> reading = reading_;
    co_return co_await reading;
}

} // namespace sorel
