// The button that opens a score's linked song: shown only while the songbook's set of song Guids holds the
// linked Guid (while the set loads or after an error, the last known set, none counting as empty).
#pragma once

#include "core/session/songbook_link_providers.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sorel::app {

class LinkedSongModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    using GuidsOf = std::function<std::shared_ptr<SongbookGuids>(const QString& songbook)>;
    using Open = std::function<void(const QString& songbook, const QString& songGuid, QObject* asker)>;

    LinkedSongModel(GuidsOf guidsOf, Open open, QObject* parent = nullptr);
    ~LinkedSongModel() override;

    Q_INVOKABLE void setSong(const QString& songbook, const QString& songGuid);
    Q_INVOKABLE void open();

    bool shown() const { return shown_; }

signals:
    void shownChanged();

private:
    void refresh();

    GuidsOf guidsOf_;
    Open open_;
    QString songbook_;
    QString songGuid_;
    std::shared_ptr<SongbookGuids> guids_;
    std::shared_ptr<void> watching_;
    QMetaObject::Connection following_;
    bool shown_ = false;
};

} // namespace sorel::app
