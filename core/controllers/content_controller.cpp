#include "core/controllers/content_controller.h"

#include <QDebug>

namespace sorel {

ContentController::ContentController(std::shared_ptr<SqliteConnection> content, QObject* parent)
    : QObject(parent)
    , content_(std::move(content))
{
    content_->query(QStringLiteral(R"(SELECT "CodeCategorie", "Abrev", "Version" FROM "Paquet")"))
        .then(this,
              [this](const SqlResult& rows) {
                  ContentState next;
                  next.status = ContentState::Status::loaded;
                  for (const auto& row : rows.rows) {
                      if (row.size() != 3 || !std::holds_alternative<QString>(row[0])
                          || !std::holds_alternative<QString>(row[1]))
                          continue;
                      const auto* version = std::get_if<qint64>(&row[2]);
                      next.installed.append(
                          {std::get<QString>(row[0]), std::get<QString>(row[1]), version ? int(*version) : 0});
                  }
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

void ContentController::publish(ContentState next)
{
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

} // namespace sorel
