/*
 * Loads the category tree from the repository, publishes it, then asks the server for its list and
 * replaces the stored one when the two differ. Each build makes a new promise, whose future is
 * what tree() waits for and which load() fills. A successful load starts refresh() detached, so
 * readers get the stored tree without waiting for the network. A settings change leads to a new
 * build only when the language is no longer the one last built for.
 */
#include "core/controllers/library/category_controller.h"

#include "core/app/uncaught_error.h"
#include "core/services/api/api_client.h"
#include "core/services/settings/settings_controller.h"

#include <QCoro/QCoroFuture>

namespace sorel {

CategoryController::CategoryController(std::shared_ptr<CategoryRepository> repository, std::shared_ptr<ApiClient> api,
                                       std::shared_ptr<SettingsController> settings, QObject* parent)
    : QObject(parent)
    , repository_(std::move(repository))
    , api_(std::move(api))
    , settings_(std::move(settings))
{
    if (settings_)
        connect(settings_.get(), &SettingsController::changed, this, [this] {
            // The signal comes for other settings too; comparing with builtFor_ avoids a reload
            // for those.
            if (language() != builtFor_)
                build();
        });
    build();
}

QString CategoryController::language() const
{
    return settings_ ? settings_->state().language : QStringLiteral("fr");
}

void CategoryController::build()
{
    builtFor_ = language();
    auto promise = std::make_shared<QPromise<CategoryTree>>();
    promise->start();
    // Replaced before the state is published: a slot that calls tree() on that signal then waits
    // for the new load.
    loading_ = promise->future();
    CategoriesState next = state_;
    next.status = CategoriesState::Status::loading;
    publish(std::move(next));
    runDetached(load(std::move(promise)));
}

QCoro::Task<void> CategoryController::load(std::shared_ptr<QPromise<CategoryTree>> promise)
{
    QPointer<CategoryController> self(this);
    // Held by the coroutine, so the repository outlives the reading even if the controller goes
    // away.
    std::shared_ptr<CategoryRepository> repository = repository_;
    CategoriesState next;
    try {
        QFuture<CategoryTree> reading = repository->load();
        CategoryTree tree = co_await reading;
        next.status = CategoriesState::Status::loaded;
        next.tree = tree;
        promise->addResult(std::move(tree));
    } catch (const SorelError& error) {
        next.status = CategoriesState::Status::failed;
        next.error = error.message();
        promise->setException(error);
    }
    // Done before the check on self, so whoever awaits the future gets its tree or error even when
    // the controller is gone.
    promise->finish();
    if (!self)
        co_return;
    self->publish(std::move(next));
    if (self->state_.status == CategoriesState::Status::loaded)
        runDetached([](QPointer<CategoryController> self) -> QCoro::Task<void> {
            if (self)
                co_await self->refresh();
        }(self));
}

QCoro::Task<CategoryTree> CategoryController::tree()
{
    QPointer<CategoryController> self(this);
    // A copy, since a later build() replaces loading_ while this call still waits for its own
    // load.
    QFuture<CategoryTree> loading = loading_;
    CategoryTree loaded = co_await loading;
    // A refresh may have replaced the tree since the load.
    // Returned through a const copy: the task moves from any other lvalue it is given, which would empty the
    // state every later reader sees.
    if (self && self->state_.tree) {
        const CategoryTree current = *self->state_.tree;
        co_return current;
    }
    // Reached when the controller is gone or its state holds no tree.
    co_return loaded;
}

QCoro::Task<bool> CategoryController::refresh()
{
    QPointer<CategoryController> self(this);
    std::shared_ptr<ApiClient> api = api_;
    std::shared_ptr<CategoryRepository> repository = repository_;
    if (!api)
        co_return false;
    const QString language = self->language();
    try {
        const QList<ContentCategory> listed = co_await api->categories(language);
        // An empty list counts as no answer and leaves the stored categories alone.
        if (listed.isEmpty() || !self)
            co_return false;
        CategoryTree tree(std::vector<ContentCategory>(listed.begin(), listed.end()));
        if (self->state_.tree && self->state_.tree->sameAs(tree))
            co_return false;
        // Written before it is published: if the write fails, the state still matches what was
        // there before.
        QFuture<void> writing = repository->replaceAll(listed);
        co_await writing;
        // The new list is already stored, hence true, though no state is left to publish it in.
        if (!self)
            co_return true;
        CategoriesState next = self->state_;
        next.tree = std::move(tree);
        self->publish(std::move(next));
        co_return true;
    } catch (const SorelError& error) {
        qInfo("Catégories du serveur non reprises : %s", qPrintable(error.message()));
    } catch (const QException& error) {
        qInfo("Catégories du serveur non reprises : %s", error.what());
    }
    co_return false;
}

void CategoryController::publish(CategoriesState next)
{
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

} // namespace sorel
