// The profile's projection settings and their file "projection.json" in the profile's "projection" folder, with
// the imported background images kept in its "fonds" subfolder.
#pragma once

#include "core/models/projection/projection_settings.h"
#include "core/services/projection/coalesced_writer.h"

#include <QObject>
#include <QString>

namespace sorel {

class ProjectionStore : public QObject {
    Q_OBJECT
public:
    explicit ProjectionStore(QString directory, CoalescedWriter::WriteFunction write = {},
                             QObject* parent = nullptr);
    ~ProjectionStore() override;

    // The store's own file in the profile's "projection" folder; no other store reads it.
    static QString fileName() { return QStringLiteral("projection.json"); }

    QString directory() const { return directory_; }
    QString filePath() const;
    const ProjectionSettings& settings() const { return settings_; }

    // Loads "projection.json"; an absent file gives the defaults, an unreadable one the defaults too, kept aside
    // as "projection.json.illisible" so that the next save cannot lose it.
    void preload();
    // Makes `value` current and queues the write of the file (a burst of saves writes the last value once).
    void save(const ProjectionSettings& value);
    // Hands a queued save to the file writer at once; run when the store goes (the profile scope closes).
    void flush();
    // Copies an image into "fonds" under a new name made of the time in milliseconds; returns the new path.
    // Throws FileWriteError.
    QString importBackground(const QString& sourcePath);

private:
    QString directory_;
    ProjectionSettings settings_;
    CoalescedWriter writer_;
};

} // namespace sorel
