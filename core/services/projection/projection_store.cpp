/*
 * Keeps the projection settings in memory and mirrors them to one JSON file through a coalescing
 * writer. preload() replaces the value with what the file holds, save() replaces it and asks for a
 * write, and the writer's callback encodes whatever value is current when it is called.
 */
#include "core/services/projection/projection_store.h"

#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/projection/image_import.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorel {

ProjectionStore::ProjectionStore(QString directory, CoalescedWriter::WriteFunction write, QObject* parent)
    : QObject(parent)
    , directory_(std::move(directory))
    , writer_(QDir(directory_).filePath(fileName()),
              [this] { return json::dumpIndented(settings_.toJson()); }, std::move(write), this)
{
    // The projection folder is also the outputs' and the browser's: one sweep serves them all.
    removeStaleTemporariesBelow(directory_);
}

ProjectionStore::~ProjectionStore()
{
    // Has to happen while settings_ is still alive, because the writer's callback reads it through
    // this object.
    flush();
}

void ProjectionStore::flush()
{
    writer_.flush();
}

QString ProjectionStore::filePath() const
{
    return QDir(directory_).filePath(fileName());
}

void ProjectionStore::preload()
{
    // Reset first, so that an absent file and a failed parse both end with the defaults.
    settings_ = ProjectionSettings();
    QFile file(filePath());
    if (!file.exists())
        return;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw JsonReadError(QStringLiteral("projection.json ne peut pas être lu"));
        settings_ = ProjectionSettings::fromJson(json::parse(file.readAll()));
    } catch (const SorelError& error) {
        const QString copy = keepUnreadableAside(filePath());
        qWarning().noquote() << QStringLiteral("projection.json illisible (%1) : réglages par défaut, copie gardée dans %2")
                                    .arg(error.message(), copy.isEmpty() ? QStringLiteral("(aucune)") : copy);
    }
}

void ProjectionStore::save(const ProjectionSettings& value)
{
    // Comes before the request, since the callback encodes settings_ and not the argument.
    settings_ = value;
    writer_.request();
}

QString ProjectionStore::importBackground(const QString& sourcePath)
{
    return copyImageUnderTimeName(QDir(directory_).filePath(QStringLiteral("fonds")), sourcePath);
}

} // namespace sorel
