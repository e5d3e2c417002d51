// The state of one output window: the last payload the main window sent, replaced key by key by every "show",
// "update", "preload" and "ndi-start" and patched by "audio-clock". Also says which images the next frames need
// decoded and whether an off-screen output must render continuously.
#pragma once

#include "core/json/json.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/projection/screen_setup.h"
#include "core/models/templates/slide_template.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// An image to decode ahead: an application asset (by name) or a file (by path).
struct PrecacheImage {
    bool asset = false;
    QString name;
    friend bool operator==(const PrecacheImage&, const PrecacheImage&) = default;
};

// A new number for a decoded settings or templates object, never given twice in the process: the screens' caches
// know an object again by it.
std::uint64_t nextDecodeSerial();

class OutputPayload {
public:
    ProjectionSettings settings;
    ScreenFrame frame;
    std::int64_t replay = 0;
    OutputScreen screen;
    LookScreen look;
    std::map<ProjectionLayer, SlideTemplate> templates;
    std::optional<ProjectedContent> staged;
    std::optional<QString> stageMessage;
    bool test = false;
    bool identify = false;
    bool sound = true;
    // The projected web page as its JSON (an object with a text "url").
    std::optional<Json> web;
    bool remote = false;
    // The last "frame" named a score whose document this window does not hold.
    bool scoreMissing = false;
    // The documents this window received, which payloads without one resolve to.
    ReceivedScores receivedScores;

    // Every decode of "settings" or "templates" gets a new serial, so caches never confuse an old object with a
    // new one that happens to reuse its storage.
    std::uint64_t settingsSerial() const { return m_settingsSerial; }
    std::uint64_t templatesSerial() const { return m_templatesSerial; }

    // Reads a payload map key by key; a scalar of the wrong type throws JsonReadError, keys read before it keep
    // their new values.
    void apply(const Json& payload);
    // "audio-clock": the frame's audio clock becomes the map's "audio" object (none when it is not one).
    void applyAudio(const Json& arguments);

    // The images to decode now, or none when settings and templates are those of the previous call.
    std::optional<std::vector<PrecacheImage>> takePrecache();

    // Whether an off-screen output shows something that changes by itself (a playing video or a web page).
    bool continuous() const;

private:
    std::uint64_t m_settingsSerial = 0;
    std::uint64_t m_templatesSerial = 0;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> m_precached;
};

} // namespace sorel
