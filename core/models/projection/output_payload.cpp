/*
 * Decodes the JSON maps sent to an output window into typed state and answers two questions from
 * that state. apply() fills the public fields and stamps a new serial on the settings and on the
 * templates when it replaces them; takePrecache() compares these two serials with those of its
 * last answer to decide whether the image list has to be built again. applyAudio() swaps the clock
 * inside the current frame and leaves the serials alone. continuous() reads the decoded fields and
 * changes nothing.
 */
#include "core/models/projection/output_payload.h"

#include "core/models/projection/output_view_model.h"

#include <algorithm>
#include <atomic>

namespace sorel {

// The increment comes before the return, so the first number given is 1 and the 0 that a new
// OutputPayload starts with never equals a decoded object's serial. The atomic keeps numbers
// distinct when threads call at once.
std::uint64_t nextDecodeSerial()
{
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

namespace {

// A payload that is not an object, an absent key and an explicit null all give nullptr. The result
// points into `payload` and must not outlive it.
const Json* member(const Json& payload, const char* key)
{
    if (!payload.is_object())
        return nullptr;
    const auto it = payload.find(key);
    return it == payload.end() || it->is_null() ? nullptr : &*it;
}

const Json* objectMember(const Json& payload, const char* key)
{
    const Json* value = member(payload, key);
    return value && value->is_object() ? value : nullptr;
}

[[noreturn]] void wrongType(const char* key, const char* kind)
{
    throw JsonReadError(QStringLiteral("La valeur « %1 » doit être %2.").arg(QLatin1String(key), QString::fromUtf8(kind)));
}

bool boolMember(const Json& payload, const char* key, bool fallback)
{
    const Json* value = member(payload, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongType(key, "un booléen");
    return value->get<bool>();
}

bool hasVisibleVideo(const SlideTemplate& slide)
{
    for (const TemplateElement& element : slide.elements) {
        if (element.type == ElementType::video && !element.hidden)
            return true;
    }
    return false;
}

} // namespace

void OutputPayload::apply(const Json& payload)
{
    if (const Json* value = objectMember(payload, "settings")) {
        settings = ProjectionSettings::fromJson(*value);
        // Taken after the decode: when fromJson throws, the old settings keep their old serial.
        m_settingsSerial = nextDecodeSerial();
    }

    if (const Json* value = objectMember(payload, "frame")) {
        frame = ScreenFrame::fromJson(*value, &receivedScores);
        const auto score = value->find("score");
        // True when the payload carries a non-null score but decoding produced none; an absent or
        // null score leaves it false.
        scoreMissing = score != value->end() && !score->is_null() && !frame.score;
    } else {
        // Settings, screen and templates survive a payload that omits them; the frame does not and
        // goes back to its defaults.
        frame = ScreenFrame{};
        scoreMissing = false;
    }

    if (const Json* value = member(payload, "replay")) {
        if (!value->is_number_integer())
            wrongType("replay", "un entier");
        replay = value->get<std::int64_t>();
    }

    if (const Json* value = objectMember(payload, "screen"))
        screen = OutputScreen::fromJson(*value);

    // A missing look is decoded from a null value instead of being skipped, so the previous look
    // is replaced either way.
    look = LookScreen::fromJson(objectMember(payload, "look") ? *objectMember(payload, "look") : Json());

    if (const Json* value = objectMember(payload, "templates")) {
        // Filled aside and moved in at the end, so a template that fails to decode leaves the old
        // map and its serial together. Unknown layer names and entries that are not objects are
        // skipped.
        std::map<ProjectionLayer, SlideTemplate> parsed;
        for (const auto& [key, entry] : value->items()) {
            const auto layer = json::enumFromName<ProjectionLayer>(key);
            if (layer && entry.is_object())
                parsed[*layer] = SlideTemplate::fromJson(entry);
        }
        templates = std::move(parsed);
        m_templatesSerial = nextDecodeSerial();
    }

    if (const Json* value = objectMember(payload, "staged"))
        staged = ProjectedContent::fromJson(*value);
    else
        staged.reset();

    if (const Json* value = member(payload, "stageMessage")) {
        if (!value->is_string())
            wrongType("stageMessage", "un texte");
        stageMessage = QString::fromStdString(value->get<std::string>());
    } else {
        stageMessage.reset();
    }

    test = boolMember(payload, "test", false);
    identify = boolMember(payload, "identify", false);

    const Json* page = objectMember(payload, "web");
    if (page && page->contains("url") && (*page)["url"].is_string())
        web = *page;
    else
        web.reset();

    sound = boolMember(payload, "sound", true);
    remote = boolMember(payload, "remote", false);
}

void OutputPayload::applyAudio(const Json& arguments)
{
    const Json* clock = objectMember(arguments, "audio");
    frame = frame.withAudio(clock ? std::optional<Json>(*clock) : std::nullopt);
}

std::optional<std::vector<PrecacheImage>> OutputPayload::takePrecache()
{
    const std::pair serials{m_settingsSerial, m_templatesSerial};
    // m_precached is empty before the first call, so that call gives a list even with serials (0,
    // 0). "None" means nothing changed, which differs from an empty list.
    if (m_precached == serials)
        return std::nullopt;
    m_precached = serials;

    std::vector<PrecacheImage> images;
    const auto add = [&](PrecacheImage image) {
        // An image shared by the background and several templates is listed once; an asset and a
        // file of the same name stay separate, since the flag is compared too.
        if (std::find(images.begin(), images.end(), image) == images.end())
            images.push_back(std::move(image));
    };
    if (settings.background == ProjectionBackground::image && !settings.bgImage.isEmpty() && !settings.bgIsModel())
        add({false, settings.bgImage});
    for (const auto& [layer, slide] : templates) {
        for (const TemplateElement& element : slide.elements) {
            if (element.type != ElementType::image || element.imagePath.isEmpty() || element.hidden)
                continue;
            // The prefix is six characters long: "asset:logo.png" becomes the asset "logo.png".
            if (element.imagePath.startsWith(QLatin1String("asset:")))
                add({true, element.imagePath.mid(6)});
            else
                add({false, element.imagePath});
        }
    }
    return images;
}

// The order of the tests matters. A shown web page counts even on a black frame, while a score or
// a black frame ends the search before videos are considered.
bool OutputPayload::continuous() const
{
    if (remote || test)
        return false;
    if (web && look.shows(ProjectionLayer::web))
        return true;
    if (frame.score || frame.black)
        return false;
    if (settings.background == ProjectionBackground::video && look.shows(ProjectionLayer::fond)
        && backdropShowsBackground(screen) && frame.background)
        return true;
    if (frame.announcement && frame.announcement->is_object()) {
        try {
            if (hasVisibleVideo(SlideTemplate::fromJson(*frame.announcement)))
                return true;
        } catch (const SorelError&) {
            // An unreadable announcement draws nothing, so it plays no video either.
        }
    }
    const auto shownLayers = frame.layers();
    for (const auto& [layer, slide] : templates) {
        if (!look.shows(layer) || !hasVisibleVideo(slide))
            continue;
        if (slide.alwaysVisible)
            return true;
        // A visible video counts only if its layer has something to draw: a content of its own, or
        // for "annonces" a message or a countdown, whatever shownLayers holds for it.
        if (layer != ProjectionLayer::annonces && shownLayers.count(layer))
            return true;
        if (layer == ProjectionLayer::annonces && (frame.message || frame.countdownTarget))
            return true;
    }
    return false;
}

} // namespace sorel
