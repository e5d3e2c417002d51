/*
 * Hands out increasing ids from 1 and finds picture sources through guarded pointers, so an id
 * whose source was destroyed without remove() gives null, just as an unknown id does.
 */
#include "app/services/ndi/ndi_feed_registry.h"

#include <QHash>
#include <QPointer>

namespace sorel::app::ndi_feeds {

namespace {

struct Registry {
    QHash<int, QPointer<NdiFeedSource>> sources;
    int next = 1;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

int add(NdiFeedSource* source)
{
    const int id = registry().next++;
    registry().sources.insert(id, source);
    return id;
}

void remove(int id)
{
    registry().sources.remove(id);
}

NdiFeedSource* find(int id)
{
    return registry().sources.value(id).data();
}

} // namespace sorel::app::ndi_feeds

#include "moc_ndi_feed_registry.cpp"
