/*
 * Turns an AnnouncementsState into tile groups, works out how many tiles fit in a row, and builds
 * the starting slide for a new announcement. The functions keep no state, and a new announcement
 * joins the list only once the caller saves it.
 */
#include "core/controllers/announcements/announcements_page.h"

#include "core/models/ids.h"

#include <algorithm>
#include <cmath>

namespace sorel {

std::vector<AnnouncementGroup> announcementGroups(const AnnouncementsState& state, const std::optional<QString>& shown)
{
    std::vector<AnnouncementGroup> groups;
    if (shown) {
        // The empty string becomes a group without a label. The group is made even when it has no
        // items.
        groups.push_back({shown->isEmpty() ? std::nullopt : shown, state.inFolder(*shown)});
        return groups;
    }
    if (std::vector<SlideTemplate> loose = state.inFolder(QString()); !loose.empty())
        groups.push_back({std::nullopt, std::move(loose)});
    for (const QString& folder : state.folders)
        groups.push_back({folder, state.inFolder(folder)});
    return groups;
}

bool announcementGroupHeaded(const std::vector<AnnouncementGroup>& groups, const AnnouncementGroup& group)
{
    // Loose announcements alone form one unlabelled group and get no heading; beside any folder
    // they do.
    return groups.size() > 1 || group.label.has_value();
}

int announcementColumns(double available, double tileWidth)
{
    // The last tile has no gap after it, so one gap is added back. Four 226-pixel tiles need 986:
    // (986 - 40 + 14) / 240 = 4, and the small term keeps rounding from making such an exact fit
    // 3.
    const double columns = std::floor((available - announcementGridMargins + announcementTileGap + 0.000001)
                                      / (tileWidth + announcementTileGap));
    return std::max(1, int(columns));
}

SlideTemplate newAnnouncement(const QString& folder, const NewAnnouncementTexts& texts)
{
    SlideTemplate announcement;
    announcement.id = newOutputId();
    announcement.name = texts.name;
    announcement.background = true;
    announcement.alwaysVisible = true;
    announcement.folder = folder;

    TemplateElement background;
    background.id = newOutputId();
    background.type = ElementType::rect;
    background.name = texts.background;
    background.rect = QRectF(0, 0, 1920, 1080);
    background.fill = 0xFF0D0A1E;
    background.fill2 = 0xFF1C1036;

    TemplateElement text;
    text.id = newOutputId();
    text.type = ElementType::text;
    // Centred on the 1920 by 1080 slide: 260 is left on either side and 420 above and below.
    text.rect = QRectF(260, 420, 1400, 240);
    text.text = texts.text;
    text.font = QStringLiteral("Bahnschrift");
    text.size = 140;
    text.color = 0xFFFFFFFF;
    text.bold = true;

    announcement.elements = {background, text};
    return announcement;
}

} // namespace sorel
