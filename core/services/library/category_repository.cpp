/*
 * Translates between rows of `Categorie` and `ContentCategory`, and reads or replaces the whole
 * table on the database connection. `categoryColumns` fixes the order that the select, the update,
 * the insert and both row conversions share. Reading is strict: a cell of the wrong type throws
 * and no tree is built. Replacing updates each listed category by its code, inserts those that had
 * no row, and only then deletes what the list leaves out.
 */
#include "core/services/library/category_repository.h"

#include "core/services/reader/content_package.h"
#include "core/services/reader/content_repository.h"

namespace sorel {

namespace {

// A row that is too short reads as if its missing cells were null. The null is static because a
// reference to it is returned.
const SqlValue& cell(const std::vector<SqlValue>& row, std::size_t i)
{
    static const SqlValue null;
    return i < row.size() ? row[i] : null;
}

[[noreturn]] void wrongCell(std::size_t i, const char* expected)
{
    throw ContentTypeError(QStringLiteral("Catégorie illisible : la colonne « %1 » n'est pas %2.")
                               .arg(categoryColumns().value(qsizetype(i)), QString::fromUtf8(expected)));
}

QString requiredText(const std::vector<SqlValue>& row, std::size_t i)
{
    // Null is not a text either, so a required column that is null or missing throws here.
    if (const auto* text = std::get_if<QString>(&cell(row, i)))
        return *text;
    wrongCell(i, "un texte");
}

std::optional<QString> optionalText(const std::vector<SqlValue>& row, std::size_t i)
{
    if (std::holds_alternative<std::monostate>(cell(row, i)))
        return std::nullopt;
    // Only null means none; a number in a text column still throws.
    return requiredText(row, i);
}

QString quotedColumns()
{
    QStringList quoted;
    for (const QString& column : categoryColumns())
        quoted << u'"' + column + u'"';
    return quoted.join(QStringLiteral(", "));
}

} // namespace

const QStringList& categoryColumns()
{
    // The positions are used as plain indexes in `categoryFromRow` and give the order of values in
    // `categoryRow`: a column added or moved here must be added or moved in both.
    static const QStringList columns{QStringLiteral("Code"),        QStringLiteral("NomCategorie"),
                                     QStringLiteral("CodeParent"),  QStringLiteral("TypeContenu"),
                                     QStringLiteral("Icone"),       QStringLiteral("Ordre"),
                                     QStringLiteral("Description"), QStringLiteral("Filtres")};
    return columns;
}

ContentCategory categoryFromRow(const std::vector<SqlValue>& row)
{
    ContentCategory category;
    category.code = requiredText(row, 0);
    category.name = requiredText(row, 1);
    category.parent = optionalText(row, 2);
    category.kind = categoryKindFromCode(optionalText(row, 3));
    category.iconName = optionalText(row, 4).value_or(QStringLiteral("folder"));
    // A null order leaves the default of `ContentCategory`; any other value must be an integer.
    if (const SqlValue& order = cell(row, 5); !std::holds_alternative<std::monostate>(order)) {
        if (!std::holds_alternative<qint64>(order))
            wrongCell(5, "un entier");
        category.order = std::get<qint64>(order);
    }
    category.description = optionalText(row, 6).value_or(QString());
    // "a,,b" gives the two filters a and b. An empty text gives an empty list, which differs from
    // null, where the defaults stay.
    if (const std::optional<QString> filters = optionalText(row, 7))
        category.filters = filters->split(u',', Qt::SkipEmptyParts);
    return category;
}

std::vector<SqlValue> categoryRow(const ContentCategory& category)
{
    // The values follow `categoryColumns()`. A category without a parent is written as null, which
    // `categoryFromRow` reads back as none.
    return {category.code,
            category.name,
            category.parent ? SqlValue(*category.parent) : SqlValue(),
            categoryKindName(category.kind),
            category.iconName,
            category.order,
            category.description,
            category.filters.join(u',')};
}

CategoryRepository::CategoryRepository(std::shared_ptr<SqliteConnection> content)
    : content_(std::move(content))
{
}

QFuture<CategoryTree> CategoryRepository::load() const
{
    return content_->run([](SqliteDb& db) {
        std::vector<ContentCategory> categories;
        for (const auto& row : db.query(QStringLiteral(R"(SELECT %1 FROM "Categorie")").arg(quotedColumns())).rows)
            categories.push_back(categoryFromRow(row));
        return CategoryTree(std::move(categories));
    });
}

QFuture<void> CategoryRepository::replaceAll(QList<ContentCategory> categories) const
{
    return content_->run([categories = std::move(categories)](SqliteDb& db) {
        inTransaction(db, [&] {
            QStringList assignments;
            for (const QString& column : categoryColumns())
                assignments << u'"' + column + QStringLiteral("\" = ?");
            const QString update =
                QStringLiteral(R"(UPDATE "Categorie" SET %1 WHERE "Code" = ?)").arg(assignments.join(QStringLiteral(", ")));
            const QString insert = QStringLiteral(R"(INSERT INTO "Categorie" (%1) VALUES (%2))")
                                       .arg(quotedColumns(), sqlPlaceholders(std::size_t(categoryColumns().size())));
            std::vector<SqlValue> codes;
            for (const ContentCategory& category : categories) {
                const std::vector<SqlValue> row = categoryRow(category);
                // The update has one placeholder for each column and a last one for the code in
                // its WHERE clause, so the code is bound twice.
                std::vector<SqlValue> updating = row;
                updating.push_back(category.code);
                // No row changed means that the code is new. Updating first, rather than deleting
                // and inserting, keeps the `IDCategorie` by which messages and books refer to
                // their category. A code listed twice ends with the values of its last entry,
                // since the second one updates the row of the first.
                if (db.exec(update, updating) == 0)
                    db.exec(insert, row);
                codes.push_back(category.code);
            }
            // One statement over every listed code (a server lists tens, not thousands); a category that still
            // holds messages or books stays, whatever the server lists.
            db.exec(QStringLiteral(R"(DELETE FROM "Categorie" WHERE "Code" NOT IN (%1)
 AND "IDCategorie" NOT IN (SELECT "IDCategorie" FROM "Contenus")
 AND "IDCategorie" NOT IN (SELECT "IDCategorie" FROM "Ouvrage"))")
                        .arg(sqlPlaceholders(codes.size())),
                    codes);
        });
    });
}

} // namespace sorel
