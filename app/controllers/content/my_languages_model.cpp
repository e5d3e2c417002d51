/*
 * Builds its own languages controller from what the scope offers and exposes that controller's
 * state as plain values for the views. The getters compute from the current state on each call,
 * and `changed` follows each state change. `load` and `toggle` start detached work on the
 * controller; the line a toggle ends with goes out through `snack`.
 */
#include "app/controllers/content/my_languages_model.h"

#include "app/app/read_optional.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_installer.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/session/library_providers.h"

#include <QVariantMap>

namespace sorel::app {

MyLanguagesModel::MyLanguagesModel(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , scope_(scope)
{
    MyLanguagesSources sources;
    sources.api = readOptional(scope, apiClientProvider());
    sources.languages = readOptional(scope, chosenLanguagesProvider());
    // The installer is read when a language is chosen: it follows the content controller, rebuilt with it.
    sources.installer = [scope = scope_] { return readOptional(scope.data(), contentInstallerProvider()); };
    // Made even when a source could not be read, so the methods below use `area_` without a null
    // check.
    area_ = std::make_shared<MyLanguagesController>(std::move(sources));
    connect(area_.get(), &StateNotifierBase::stateChanged, this, &MyLanguagesModel::changed);
}

QString MyLanguagesModel::form() const
{
    switch (area_->state().status) {
    case MyLanguagesState::Status::loading:
        return QStringLiteral("loading");
    case MyLanguagesState::Status::failed:
        return QStringLiteral("failed");
    case MyLanguagesState::Status::loaded:
        break;
    }
    // Emptiness is judged only once loaded, so a list still empty while loading or after a failure
    // is not reported as "empty".
    return area_->state().published.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QVariantList MyLanguagesModel::rows() const
{
    QVariantList rows;
    for (const MyLanguageRow& row : myLanguageRows(area_->state()))
        rows.push_back(QVariantMap{{QStringLiteral("code"), row.code},
                                   {QStringLiteral("lead"), row.lead},
                                   {QStringLiteral("title"), row.title},
                                   {QStringLiteral("subtitle"), row.subtitle},
                                   {QStringLiteral("checked"), row.checked}});
    return rows;
}

QString MyLanguagesModel::fallback() const
{
    return myLanguagesFallback(area_->state().chosen);
}

bool MyLanguagesModel::installing() const
{
    return area_->state().busy.has_value();
}

double MyLanguagesModel::progress() const
{
    // Without a known progress the value is -1, which keeps 0 free as a real value.
    return area_->state().progress.value_or(-1.0);
}

QString MyLanguagesModel::label() const
{
    return area_->state().label;
}

void MyLanguagesModel::load()
{
    runDetached(area_->load());
}

namespace {

// The arguments are taken by value because the coroutine can outlive the `toggle` call that starts
// it. The shared pointer keeps the controller alive across the wait. The model is held weakly; if
// it is gone, or no line came back, nothing is sent.
QCoro::Task<void> toggled(std::shared_ptr<MyLanguagesController> area, QString code, bool chosen,
                          QPointer<MyLanguagesModel> model)
{
    auto toggling = area->toggle(std::move(code), chosen);
    const std::optional<QString> line = co_await toggling;
    if (model && line)
        Q_EMIT model->snack(*line);
}

} // namespace

void MyLanguagesModel::toggle(const QString& code, bool chosen)
{
    runDetached(toggled(area_, code, chosen, QPointer<MyLanguagesModel>(this)));
}

} // namespace sorel::app
