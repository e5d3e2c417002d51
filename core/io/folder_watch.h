// A watch on one folder that names the file each event is about: a file written and closed there, or moved in
// (the rename that ends an atomic write). Other programs' edits and this program's own writes both arrive.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace sorel {

class FolderWatch : public QObject {
    Q_OBJECT
public:
    // Starts watching at once; a folder that cannot be watched reports nothing (`watching` is then false).
    explicit FolderWatch(QString folder, QObject* parent = nullptr);
    ~FolderWatch() override;

    bool watching() const { return descriptor_ >= 0; }

signals:
    // The absolute path of the file concerned.
    void fileChanged(const QString& path);

private:
    void readEvents();

    QString folder_;
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace sorel
