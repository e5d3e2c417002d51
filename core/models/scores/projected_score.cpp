#include "core/models/scores/projected_score.h"

#include "core/json/json.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace sorel {

namespace {

const Json* present(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

[[noreturn]] void wrongType(const char* key, const char* kind)
{
    throw JsonReadError(QStringLiteral("La valeur « %1 » de la partition projetée doit être %2.")
                            .arg(QLatin1String(key), QString::fromUtf8(kind)));
}

std::int64_t truncated(const Json& number, const char* key)
{
    if (!number.is_number())
        wrongType(key, "un nombre");
    if (number.is_number_integer())
        return number.get<std::int64_t>();
    const double value = std::trunc(number.get<double>());
    constexpr double limit = double(std::numeric_limits<std::int64_t>::max());
    return std::isfinite(value) && std::abs(value) < limit ? std::int64_t(value) : 0;
}

// A beat only for a list of exactly three numbers.
std::optional<ScoreBeat> beatOf(const Json& object)
{
    const Json* beat = present(object, "beat");
    if (!beat || !beat->is_array() || beat->size() != 3)
        return std::nullopt;
    ScoreBeat out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const Json& n = (*beat)[i];
        if (!n.is_number())
            wrongType("beat", "une liste de nombres");
        out[i] = truncated(n, "beat");
    }
    return out;
}

Json beatValue(const std::optional<ScoreBeat>& beat)
{
    return beat ? Json::array({(*beat)[0], (*beat)[1], (*beat)[2]}) : Json(nullptr);
}

QString idOf(const Json& object)
{
    const Json* id = present(object, "id");
    if (!id)
        return QString();
    if (!id->is_string())
        wrongType("id", "un texte");
    return json::text(id->get<std::string>());
}

std::int64_t revOf(const Json& object)
{
    const Json* rev = present(object, "rev");
    return rev ? truncated(*rev, "rev") : 0;
}

// The score's systems over `base`: the head's fields, the patch's systems read in the head's context (so they are
// normalised as a whole document's would be), the others kept from `base`.
[[noreturn]] void uncovered()
{
    throw JsonReadError(QStringLiteral("Le correctif de la partition projetée ne donne pas chacun de ses systèmes."));
}

std::shared_ptr<const SolfaDoc> patched(const SolfaDoc& base, const Json& patch)
{
    const Json* head = present(patch, "head");
    const Json* count = present(patch, "count");
    const Json* systems = present(patch, "systems");
    if (!head || !head->is_object() || !count || !count->is_number_integer() || !systems || !systems->is_array())
        wrongType("docPatch", "un objet avec « head », « count » et « systems »");
    const std::int64_t total = count->get<std::int64_t>();
    if (total < 0 || total > std::int64_t(base.systems.size()) + std::int64_t(systems->size()))
        uncovered();
    Json changed = *head;
    changed["systems"] = Json::array();
    std::vector<std::size_t> at;
    for (const Json& entry : *systems) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer() || !entry[1].is_object())
            wrongType("docPatch", "une liste de paires [indice, système]");
        const std::int64_t index = entry[0].get<std::int64_t>();
        if (index < 0 || index >= total)
            uncovered();
        at.push_back(std::size_t(index));
        changed["systems"].push_back(entry[1]);
    }
    std::shared_ptr<SolfaDoc> doc = SolfaDoc::fromJson(changed);
    std::vector<SolfaSystem> read = std::move(doc->systems);
    doc->systems.assign(base.systems.begin(), base.systems.begin() + std::min<std::int64_t>(total, base.systems.size()));
    doc->systems.resize(std::size_t(total));
    std::vector<bool> given(std::size_t(total), false);
    for (std::size_t k = 0; k < at.size(); ++k) {
        doc->systems[at[k]] = std::move(read[k]);
        given[at[k]] = true;
    }
    for (std::size_t i = base.systems.size(); i < given.size(); ++i)
        if (!given[i])
            uncovered();
    return doc;
}

} // namespace

void ReceivedScores::record(const QString& id, std::int64_t rev, std::shared_ptr<const SolfaDoc> doc)
{
    id_ = id;
    rev_ = rev;
    doc_ = std::move(doc);
}

std::shared_ptr<const SolfaDoc> ReceivedScores::find(const QString& id, std::int64_t rev) const
{
    return doc_ && id_ == id && rev_ == rev ? doc_ : nullptr;
}

ProjectedScore ProjectedScore::of(const ScoreEntry& entry, const std::optional<ProjectedScore>& shown, std::int64_t rev)
{
    ProjectedScore score;
    score.id = entry.id;
    score.rev = rev;
    score.doc = entry.doc->copy();
    score.mode = shown ? shown->mode : ScoreProjectionMode::page;
    return score;
}

Json ProjectedScore::toJson(bool withDoc) const
{
    Json out = Json::object();
    out["id"] = json::utf8(id);
    out["rev"] = rev;
    if (withDoc)
        out["doc"] = doc ? doc->toJson() : Json::object();
    out["mode"] = json::enumValue(mode);
    out["zoom"] = zoom;
    out["dark"] = dark;
    out["header"] = header;
    if (beat)
        out["beat"] = beatValue(beat);
    return out;
}

std::optional<ProjectedScore> ProjectedScore::fromJson(const Json& value, ReceivedScores* received)
{
    if (!value.is_object())
        return std::nullopt;
    ProjectedScore score;
    score.id = idOf(value);
    score.rev = revOf(value);
    if (const Json* doc = present(value, "doc"); doc && doc->is_object()) {
        score.doc = SolfaDoc::fromJson(*doc);
        if (received)
            received->record(score.id, score.rev, score.doc);
    } else if (const Json* patch = present(value, "docPatch"); patch && received) {
        if (!patch->is_object())
            wrongType("docPatch", "un objet");
        const Json* base = present(*patch, "base");
        const std::shared_ptr<const SolfaDoc> from = base ? received->find(score.id, truncated(*base, "base")) : nullptr;
        if (!from)
            return std::nullopt;
        score.doc = patched(*from, *patch);
        received->record(score.id, score.rev, score.doc);
    } else if (received) {
        score.doc = received->find(score.id, score.rev);
        if (!score.doc)
            return std::nullopt;
    }
    const Json* mode = present(value, "mode");
    score.mode = mode && mode->is_string()
                     ? json::enumFromName<ScoreProjectionMode>(mode->get<std::string>()).value_or(ScoreProjectionMode::page)
                     : ScoreProjectionMode::page;
    if (const Json* zoom = present(value, "zoom")) {
        if (!zoom->is_number())
            wrongType("zoom", "un nombre");
        score.zoom = zoom->get<double>();
    }
    const Json* dark = present(value, "dark");
    score.dark = dark && dark->is_boolean() && dark->get<bool>();
    const Json* header = present(value, "header");
    score.header = !(header && header->is_boolean() && !header->get<bool>());
    score.beat = beatOf(value);
    return score;
}

Json ProjectedScore::patchJson(const SolfaDoc& base, std::int64_t baseRev) const
{
    Json out = toJson(false);
    Json systems = Json::array();
    const std::size_t count = doc ? doc->systems.size() : 0;
    for (std::size_t i = 0; i < count; ++i)
        if (i >= base.systems.size() || !(doc->systems[i] == base.systems[i]))
            systems.push_back(Json::array({i, doc->systems[i].toJson()}));
    out["docPatch"] = {{"base", baseRev}, {"head", doc ? doc->headJson() : Json::object()}, {"count", count},
                       {"systems", std::move(systems)}};
    return out;
}

QString ProjectedScore::key() const
{
    return id + QLatin1Char('#') + QString::number(rev);
}

Json ProjectedScore::beatJson() const
{
    return Json{{"id", json::utf8(id)}, {"rev", rev}, {"beat", beatValue(beat)}};
}

std::optional<ProjectedScore> ProjectedScore::withBeatJson(const Json& message) const
{
    if (!message.is_object() || idOf(message) != id || revOf(message) != rev)
        return std::nullopt;
    return withBeat(beatOf(message));
}

ProjectedScore ProjectedScore::withBeat(std::optional<ScoreBeat> value) const
{
    ProjectedScore out = *this;
    out.beat = value;
    return out;
}

} // namespace sorel
