// What the score pages watch of the installed songbooks: their list, and the set of song Guids of one songbook.
// Both are read afresh whenever they are watched again after nobody watched them.
#pragma once

#include "core/app/providers.h"
#include "core/app/watched_value.h"

#include <QSet>
#include <QString>

#include <vector>

namespace sorel {

struct SongbookMeta;

using InstalledSongbooks = WatchedValue<std::vector<SongbookMeta>>;
using SongbookGuids = WatchedValue<QSet<QString>>;

// The installed songbooks as the store lists them; a failure gives an empty list.
const Provider<InstalledSongbooks>& installedSongbooksProvider();
// The Guids of the songs of one installed songbook; empty when it is not installed; a failure keeps the last set.
const Provider<SongbookGuids>& songbookGuidsProvider(const QString& code);

} // namespace sorel
