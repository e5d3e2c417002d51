// The library's categories of the content database ("Categorie"), read once when the profile asks for them.
// Pages that list what a category holds (the Bible and songbook pages) take a category with everything below it.
#pragma once

#include "core/models/library/category_tree.h"
#include "core/services/database/sqlite_connection.h"

#include <QFuture>

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel {

class LibraryCategories {
public:
    // Starts reading at once, on the database's worker.
    explicit LibraryCategories(std::shared_ptr<SqliteConnection> content);

    // The tree, once read; fails with the database's error.
    QCoro::Task<CategoryTree> tree() const;

private:
    QFuture<CategoryTree> reading_;
};

} // namespace sorel
