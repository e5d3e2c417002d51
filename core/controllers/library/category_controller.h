// The library's category tree as the whole application sees it: what the content database holds at once, then
// the server's list when it differs. Changing the content language loads the tree again and asks the server for
// that language's list.
#pragma once

#include "core/models/library/category_tree.h"
#include "core/services/library/category_repository.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {

class ApiClient;
class SettingsController;

struct CategoriesState {
    enum class Status { loading, loaded, failed };
    Status status = Status::loading;
    std::optional<CategoryTree> tree; // kept while a new language loads
    QString error;                    // French, with `failed`
};

class CategoryController : public QObject {
    Q_OBJECT
public:
    // `api` and `settings` may be null (no server address, no profile): no refresh, and the language "fr".
    // Starts loading at once, and schedules a refresh once the tree is loaded.
    CategoryController(std::shared_ptr<CategoryRepository> repository, std::shared_ptr<ApiClient> api,
                       std::shared_ptr<SettingsController> settings, QObject* parent = nullptr);

    const CategoriesState& state() const { return state_; }
    // The current tree once the first load has ended; fails with the load's error.
    QCoro::Task<CategoryTree> tree();
    // Asks the server for the categories of the content language; stores and publishes them when they differ
    // from the current tree. True when the tree changed; any failure gives false and changes nothing.
    QCoro::Task<bool> refresh();

Q_SIGNALS:
    void stateChanged();

private:
    void build();
    QCoro::Task<void> load(std::shared_ptr<QPromise<CategoryTree>> promise);
    QString language() const;
    void publish(CategoriesState next);

    std::shared_ptr<CategoryRepository> repository_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SettingsController> settings_;
    QString builtFor_;
    QFuture<CategoryTree> loading_;
    CategoriesState state_;
};

} // namespace sorel
