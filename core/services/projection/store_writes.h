// How the writes of a store's files end, told to whoever shows it: the store's writes finish on the writer's
// thread, and these signals reach receivers on their own threads.
#pragma once

#include <QObject>
#include <QString>

namespace sorel {

class StoreWrites : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // `name` is the file's name without ".json".
    void written(const QString& name);
    // `message` is French, ready for the user.
    void failed(const QString& name, const QString& message);
};

} // namespace sorel
