// What the desktop adds to cloud sync (the profile's folders to compare with the server). The sync service reads
// it from its provider; a profile binds one, and without it sync leaves the folders alone.
#pragma once

namespace sorel {

class DesktopSyncExtension {
public:
    virtual ~DesktopSyncExtension() = default;
};

} // namespace sorel
