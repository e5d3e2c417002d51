// The library's categories in table `Categorie` of the content database: read as one tree, and replaced by the
// server's list in one transaction that keeps every category still holding messages or books.
#pragma once

#include "core/models/library/category_tree.h"
#include "core/services/database/sqlite_connection.h"

#include <QFuture>
#include <QList>

#include <memory>

namespace sorel {

// One row of `Categorie` in the order of `categoryColumns()`; a cell of the wrong type fails with
// `ContentTypeError`. A null `Filtres` gives the default filters; a text is split at "," without empty pieces.
ContentCategory categoryFromRow(const std::vector<SqlValue>& row);
// `Code`, `NomCategorie`, `CodeParent`, `TypeContenu`, `Icone`, `Ordre`, `Description`, `Filtres`.
const QStringList& categoryColumns();
std::vector<SqlValue> categoryRow(const ContentCategory& category);

class CategoryRepository {
public:
    explicit CategoryRepository(std::shared_ptr<SqliteConnection> content);

    QFuture<CategoryTree> load() const;
    // In one transaction: each category updates its row (by code) or is inserted; then every row whose code is
    // not listed goes, unless a message or a book still belongs to it.
    QFuture<void> replaceAll(QList<ContentCategory> categories) const;

private:
    std::shared_ptr<SqliteConnection> content_;
};

} // namespace sorel
