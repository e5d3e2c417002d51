// The received NDI pictures the runner serves to the engines, by texture id: the runner registers one source per
// engine that asked for the picture ("acquire" on "sorel/ndi-receive") and removes it on "release"; the
// received-feed items find it by the id they were given. Process-wide, on the user-interface thread.
#pragma once

#include <QImage>
#include <QObject>

namespace sorel::app {

class NdiFeedSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The last received picture (null before the first).
    virtual QImage latest() = 0;

Q_SIGNALS:
    // A new picture is ready (queued from the receiving thread).
    void frameAvailable();
};

namespace ndi_feeds {

// A new id for `source` (held, not owned, until removed).
int add(NdiFeedSource* source);
void remove(int id);
// Null when no source has that id.
NdiFeedSource* find(int id);

} // namespace ndi_feeds

} // namespace sorel::app
