/*
 * Reads the installed packages from the content database into a ContentState and replaces that
 * state whole whenever something ends. The constructor starts the first read, and its result or
 * error becomes the first published state. Deleting a package goes through the repository, reads
 * the list again and publishes it with a message. Both paths end in publish, the one place that
 * writes the state and emits the signal.
 */
#include "core/controllers/content_controller.h"

#include "core/error.h"
#include "core/services/sermons/content_repository.h"

#include <QDebug>
#include <QPointer>

#include <QCoro/QCoroFuture>

namespace sorel {

ContentController::ContentController(std::shared_ptr<SqliteConnection> content, QObject* parent)
    : QObject(parent)
    , content_(std::move(content))
{
    readInstalled()
        .then(this,
              [this](const QList<InstalledPackage>& installed) {
                  ContentState next;
                  next.status = ContentState::Status::loaded;
                  next.installed = installed;
                  publish(std::move(next));
              })
        .onFailed(this, [this](const QException& error) {
            qWarning().noquote() << "Bibliothèque illisible :" << error.what();
            ContentState next;
            next.status = ContentState::Status::failed;
            next.error = QStringLiteral("La bibliothèque ne peut pas être lue : %1").arg(QString::fromUtf8(error.what()));
            publish(std::move(next));
        });
}

QFuture<QList<InstalledPackage>> ContentController::readInstalled() const
{
    // The left join keeps a package whose language has no row in "Langue"; its language name then
    // comes back null.
    return content_->query(QStringLiteral(R"(SELECT p."CodeCategorie", p."Abrev", p."Version", l."Libelle_langue"
FROM "Paquet" p LEFT JOIN "Langue" l ON l."Abrev" = p."Abrev")"))
        .then([](const SqlResult& rows) {
            QList<InstalledPackage> installed;
            for (const auto& row : rows.rows) {
                // A row without text in both codes is skipped, so it does not fail the whole list.
                // The other columns may be missing: a version that is no integer becomes 0, a null
                // language name an empty string.
                if (row.size() != 4 || !std::holds_alternative<QString>(row[0]) || !std::holds_alternative<QString>(row[1]))
                    continue;
                const auto* version = std::get_if<qint64>(&row[2]);
                const auto* languageName = std::get_if<QString>(&row[3]);
                installed.append({std::get<QString>(row[0]), std::get<QString>(row[1]), version ? int(*version) : 0,
                                  languageName ? *languageName : QString()});
            }
            return installed;
        });
}

QCoro::Task<void> ContentController::deletePackage(InstalledPackage package)
{
    QPointer<ContentController> self(this);
    // Starts from the current state, so a failure changes only the message and keeps the list and
    // status.
    ContentState next = state_;
    try {
        QFuture<void> deleting = ContentRepository(content_).deletePackage(package.categoryCode, package.languageCode);
        co_await deleting;
        QFuture<QList<InstalledPackage>> reading = readInstalled();
        QList<InstalledPackage> installed = co_await reading;
        next.installed = std::move(installed);
        next.message = QStringLiteral("Bibliothèque supprimée.");
    } catch (const SorelError& error) {
        next.message = error.message();
    } catch (const QException& error) {
        next.message = QString::fromUtf8(error.what());
    }
    if (self)
        self->publish(std::move(next));
}

void ContentController::publish(ContentState next)
{
    // Stored before the signal, so that a slot calling state() reads the new value.
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

} // namespace sorel
