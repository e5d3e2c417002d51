/*
 * Writes projected contents and screen frames to their wire JSON, reads them back, and derives
 * changed copies of them. A frame encodes its contents, which encode their bands, and reading
 * follows the same nesting, so a bad band makes the whole frame fail. Several values are written
 * only when they differ from their default, which the reader then supplies; both directions have
 * to change together. The with... methods copy the object and leave the original as it was.
 */
#include "core/models/projection/projected_content.h"

#include <QRegularExpression>

#include <cmath>

namespace sorel {

OutdatedWindowError::OutdatedWindowError()
    : ErrorOf(QStringLiteral(
          "cet écran utilise une version précédente de La Sorel : fermez complètement La Sorel et relancez-la"))
{
}

namespace {

QString requiredText(const json::ObjectReader& reader, const char* key)
{
    if (!reader.has(key))
        reader.fail(key, "un texte");
    return reader.text(key);
}

// Whole numbers are returned without passing through a double, which cannot hold every integer
// beyond 2^53. Others lose their fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
std::int64_t truncatedNumber(const Json& value, const json::ObjectReader& reader)
{
    if (!value.is_number())
        reader.fail("marks", "une liste de nombres");
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    const double d = value.get<double>();
    // Converting NaN to an integer is undefined, and the clamp below would not stop it.
    if (!std::isfinite(d))
        reader.fail("marks", "une liste de nombres");
    // The bounds lie just inside the 64-bit range of about ±9.22e18, so the cast is defined for
    // huge values: 1e300 becomes 9000000000000000000.
    return static_cast<std::int64_t>(std::clamp(std::trunc(d), -9.0e18, 9.0e18));
}

} // namespace

bool hasInlineMarkup(const QString& text)
{
    // Spares texts without a less-than sign the regular expression, which is compiled once, on
    // first need. Only bare tags match, in either case; one with attributes does not count.
    if (!text.contains(u'<'))
        return false;
    static const QRegularExpression tag(QStringLiteral("</?(b|i|u|s|sup|sub)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    return tag.match(text).hasMatch();
}

Json ProjectedBand::toJson() const
{
    Json out = Json::object();
    // Left out when false, which is what fromJson assumes for an absent key. "missing" has no such
    // default and is written in both cases.
    if (styled)
        out["styled"] = true;
    out["language"] = json::utf8(language);
    out["text"] = json::utf8(text);
    out["missing"] = missing;
    if (!marks.isEmpty()) {
        Json list = Json::array();
        for (const auto& mark : marks)
            list.push_back(Json::array({mark.start, mark.end, mark.color}));
        out["marks"] = std::move(list);
    }
    return out;
}

ProjectedBand ProjectedBand::fromJson(const Json& object)
{
    const auto reader = json::readObject(object, QStringLiteral("bande"));
    ProjectedBand band;
    band.styled = reader.boolean("styled", false);
    band.language = requiredText(reader, "language");
    band.text = requiredText(reader, "text");
    if (!reader.has("missing"))
        reader.fail("missing", "un booléen");
    band.missing = reader.boolean("missing", false);
    for (const Json& item : reader.array("marks")) {
        // Elements after the third are ignored. [4, 9, 255] marks the units 4 to 8 in color 255.
        if (!item.is_array() || item.size() < 3)
            reader.fail("marks", "une liste de trois nombres");
        band.marks.append({truncatedNumber(item[0], reader), truncatedNumber(item[1], reader),
                           truncatedNumber(item[2], reader)});
    }
    return band;
}

ProjectedContent::ProjectedContent(const ProjectedContent&) = default;
ProjectedContent::ProjectedContent(ProjectedContent&&) noexcept = default;
ProjectedContent& ProjectedContent::operator=(const ProjectedContent&) = default;
ProjectedContent& ProjectedContent::operator=(ProjectedContent&&) noexcept = default;
ProjectedContent::~ProjectedContent() = default;
bool operator==(const ProjectedContent&, const ProjectedContent&) = default;

Json ProjectedContent::toJson() const
{
    Json out = Json::object();
    out["key"] = json::utf8(key);
    out["title"] = json::utf8(title);
    Json list = Json::array();
    for (const auto& band : bands)
        list.push_back(band.toJson());
    out["bands"] = std::move(list);
    out["layer"] = json::enumValue(layer);
    if (!fields.isEmpty()) {
        Json map = Json::object();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            map[json::utf8(it.key())] = json::utf8(it.value());
        out["fields"] = std::move(map);
    }
    if (scene)
        out["scene"] = json::utf8(*scene);
    if (!sceneTexts.isEmpty()) {
        Json texts = Json::array();
        for (const QString& text : sceneTexts)
            texts.push_back(json::utf8(text));
        out["sceneTexts"] = std::move(texts);
    }
    return out;
}

ProjectedContent ProjectedContent::fromJson(const Json& object)
{
    const auto reader = json::readObject(object, QStringLiteral("contenu projeté"));
    ProjectedContent content;
    content.key = requiredText(reader, "key");
    content.title = requiredText(reader, "title");
    // toJson writes "bands" even when the list is empty, so an absent key is an error and not a
    // content without text.
    if (!reader.has("bands"))
        reader.fail("bands", "une liste");
    for (const Json& band : reader.array("bands"))
        content.bands.append(ProjectedBand::fromJson(band));
    // An absent or unknown layer name does not fail: the content goes to "citations", the same
    // default as the member's.
    content.layer = projectionLayerFromName(reader.optionalText("layer")).value_or(ProjectionLayer::citations);
    for (const auto& [name, value] : reader.object("fields").items()) {
        if (!value.is_string())
            reader.fail("fields", "des textes");
        content.fields.insert(QString::fromStdString(name), QString::fromStdString(value.get<std::string>()));
    }
    content.scene = reader.optionalText("scene");
    for (const Json& text : reader.array("sceneTexts")) {
        if (!text.is_string())
            reader.fail("sceneTexts", "des textes");
        content.sceneTexts.append(QString::fromStdString(text.get<std::string>()));
    }
    return content;
}

// Both versions of the text travel in `fields`, and "lignes" equal to "fixes" tells which one the
// bands hold. With "texteFixe" = A, "texteLibre" = B and no "lignes", withFixedLines(true) puts A
// in every band and sets "lignes"; calling it with false on that result brings B back and removes
// the key. A content that lacks the wanted version, or already shows it, is returned unchanged.
ProjectedContent ProjectedContent::withFixedLines(bool fixed) const
{
    const auto replacement = fields.constFind(fixed ? QStringLiteral("texteFixe") : QStringLiteral("texteLibre"));
    if (replacement == fields.cend())
        return *this;
    const bool isFixed = fields.value(QStringLiteral("lignes")) == QStringLiteral("fixes");
    if (isFixed == fixed)
        return *this;
    ProjectedContent out = *this;
    const QString text = replacement.value();
    const bool styled = hasInlineMarkup(text);
    for (auto& band : out.bands) {
        // Marks are offsets into the text being replaced, so they go with it, and `styled` is
        // worked out again from the new text.
        band.text = text;
        band.marks.clear();
        band.styled = styled;
    }
    if (fixed)
        out.fields.insert(QStringLiteral("lignes"), QStringLiteral("fixes"));
    else
        out.fields.remove(QStringLiteral("lignes"));
    return out;
}

ScreenFrame::ScreenFrame(const ScreenFrame&) = default;
ScreenFrame::ScreenFrame(ScreenFrame&&) noexcept = default;
ScreenFrame& ScreenFrame::operator=(const ScreenFrame&) = default;
ScreenFrame& ScreenFrame::operator=(ScreenFrame&&) noexcept = default;
ScreenFrame::~ScreenFrame() = default;

bool operator==(const ScreenFrame& a, const ScreenFrame& b)
{
    if (a.content != b.content || a.contents != b.contents || a.background != b.background || a.black != b.black
        || a.message != b.message || a.countdownTarget != b.countdownTarget || a.audio != b.audio
        || a.announcement != b.announcement || a.announcementRev != b.announcementRev
        || a.score.has_value() != b.score.has_value())
        return false;
    // The test above has established that both frames have a score or neither has, so b.score can
    // be read here. Encoding both scores comes last, once the other members are known to be equal.
    return !a.score || a.score->toJson(false) == b.score->toJson(false);
}

Json ScreenFrame::toJson() const
{
    Json out = Json::object();
    // Written as null when there is no content, whereas "contents" is left out when empty.
    out["content"] = content ? content->toJson() : Json(nullptr);
    if (!contents.empty()) {
        Json map = Json::object();
        // The content is also its layer's: encoded once.
        for (const auto& [layer, item] : contents)
            map[std::string(json::nameOf(layer))] = content && item == *content ? out["content"] : item.toJson();
        out["contents"] = std::move(map);
    }
    // Only false is written; fromJson takes an absent "background" as true.
    if (!background)
        out["background"] = false;
    out["black"] = black;
    out["message"] = message ? json::value(*message) : Json(nullptr);
    out["countdownTarget"] =
        countdownTarget ? json::value(countdownTarget->toString(Qt::ISODateWithMs)) : Json(nullptr);
    if (audio)
        out["audio"] = *audio;
    if (announcement) {
        out["announcement"] = *announcement;
        out["announcementRev"] = announcementRev;
    }
    if (score)
        out["score"] = score->toJson(false);
    return out;
}

ScreenFrame ScreenFrame::fromJson(const Json& object, ReceivedScores* received)
{
    const auto reader = json::readObject(object, QStringLiteral("image d'écran"));
    ScreenFrame frame;
    // A "content" that is not an object counts as none, while a known layer's entry in "contents"
    // that is not one fails the read.
    if (const Json* c = reader.find("content"); c && c->is_object())
        frame.content = ProjectedContent::fromJson(*c);
    for (const auto& [name, value] : reader.object("contents").items()) {
        // Layer names this program does not know are skipped before their value is looked at, so
        // they cannot fail the frame.
        const auto layer = json::enumFromName<ProjectionLayer>(name);
        if (!layer)
            continue;
        if (!value.is_object())
            reader.fail("contents", "des objets");
        frame.contents.insert_or_assign(*layer, ProjectedContent::fromJson(value));
    }
    frame.background = reader.boolean("background", true);
    frame.black = reader.boolean("black", false);
    frame.message = reader.optionalText("message");
    if (const Json* t = reader.find("countdownTarget"); t && t->is_string()) {
        const QString text = QString::fromStdString(t->get<std::string>());
        // Tries the form with milliseconds that toJson writes, then the plain ISO form. A text
        // neither can read leaves the frame without a countdown and raises no error.
        QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!when.isValid())
            when = QDateTime::fromString(text, Qt::ISODate);
        if (when.isValid())
            frame.countdownTarget = when;
    }
    if (const Json* a = reader.find("audio"); a && a->is_object())
        frame.audio = *a;
    if (const Json* a = reader.find("announcement"); a && a->is_object())
        frame.announcement = *a;
    frame.announcementRev = reader.integer("announcementRev", 0, INT64_MIN, INT64_MAX);
    // `received` is handed on as it is, null included; OutputPayload::apply passes the window's
    // own store here.
    if (const Json* s = reader.find("score"); s && s->is_object())
        frame.score = ProjectedScore::fromJson(*s, received);
    return frame;
}

// Replaces both members together, so that layers() cannot mix a new single content with old
// per-layer ones. The arguments are taken by value and moved into the copy.
ScreenFrame ScreenFrame::withContents(std::optional<ProjectedContent> single,
                                      std::map<ProjectionLayer, ProjectedContent> perLayer) const
{
    ScreenFrame out = *this;
    out.content = std::move(single);
    out.contents = std::move(perLayer);
    return out;
}

ScreenFrame ScreenFrame::withAudio(std::optional<Json> clock) const
{
    ScreenFrame out = *this;
    out.audio = std::move(clock);
    return out;
}

ScreenFrame ScreenFrame::withScore(std::optional<ProjectedScore> projectedScore) const
{
    ScreenFrame out = *this;
    out.score = std::move(projectedScore);
    return out;
}

// The per-layer map wins whenever it has an entry. The single content serves only when the map is
// empty, filed under its own layer: a lone "bible" content gives one "bible" entry, but next to a
// map holding only "cantiques" it is not added.
std::map<ProjectionLayer, ProjectedContent> ScreenFrame::layers() const
{
    if (!contents.empty())
        return contents;
    if (content)
        return {{content->layer, *content}};
    return {};
}

} // namespace sorel
