// The rules of the announcements page that need no window: the groups of tiles for the folder shown, the
// number of tile columns for a width, and the blank announcement the page creates.
#pragma once

#include "core/controllers/announcements/announcements_controller.h"

#include <optional>
#include <vector>

namespace sorel {

struct AnnouncementGroup {
    // None for the announcements in no folder.
    std::optional<QString> label;
    std::vector<SlideTemplate> items;
    bool operator==(const AnnouncementGroup&) const = default;
};

// `shown`: none for all announcements, the empty string for those in no folder, else one folder. Showing all
// gives the announcements in no folder first (when there are any), then every folder, empty ones included.
std::vector<AnnouncementGroup> announcementGroups(const AnnouncementsState& state, const std::optional<QString>& shown);
// A group is headed when there is more than one group or it has a label.
bool announcementGroupHeaded(const std::vector<AnnouncementGroup>& groups, const AnnouncementGroup& group);

inline constexpr double announcementTileGap = 14;
inline constexpr double announcementGridMargins = 40;
// Tiles of `tileWidth` in a row of `available` pixels, 14 pixels apart inside margins of 20; at least one.
int announcementColumns(double available, double tileWidth);

// The texts of a new announcement, already in the interface language.
struct NewAnnouncementTexts {
    QString name;
    QString background;
    QString text;
};
// A dark gradient behind a large bold line of text, in `folder`, with fresh ids.
SlideTemplate newAnnouncement(const QString& folder, const NewAnnouncementTexts& texts);

} // namespace sorel
