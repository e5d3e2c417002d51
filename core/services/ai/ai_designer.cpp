/*
 * Asks an AI model to draw a slide template and turns its free-form answer into a SlideTemplate.
 * design copies the settings and the system prompt into designWith, which sends the user prompt
 * through ask, over the provider's API or its command-line tool, and hands the text to
 * parseTemplate. That method unwraps the JSON and passes each element to readElement, which
 * repairs or drops what it can and throws AiFormatError for the rest. The error's message goes
 * back to the model for one correction round before the request fails. When a slide is being
 * modified, a BaseIndex ties the answer's elements to those of the base.
 */
#include "core/services/ai/ai_designer.h"

#include "core/json/json.h"
#include "core/json/number_cast.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/templates/effect_kinds.h"
#include "core/models/templates/icon_names.h"
#include "core/models/templates/text_fields.h"

#include <QDateTime>

#include <atomic>
#include <cmath>
#include <set>

namespace sorel {
namespace {

// A hard cap on the entries read from an answer. The prompt asks for 25 at most, so a model that
// overshoots a little loses nothing.
constexpr int maxElements = 60;
// Limits only the list shown in the prompt; readElement accepts any name of the catalogue.
constexpr int promptIcons = 120;

// Used in both directions: toHexJson writes these keys as text for the model, and readElement
// turns them back into numbers. A new colour key has to be added here or the model is shown a bare
// integer.
const char* const colorKeys[] = {"fill", "fill2", "stroke", "color", "color2", "shadowColor", "textStroke"};

struct Bound {
    const char* key;
    double low;
    double high;
};
// The keys a model may write whose value is clamped; glass is drawn from 0 to 60 like the editor's slider.
constexpr Bound bounds[] = {
    {"opacity", 0, 1},        {"size", 8, 400},          {"strokeWidth", 0, 60},     {"radius", 0, 1080},
    {"blur", 0, 60},          {"glass", 0, 60},          {"liquid", 0, 1},           {"lineHeight", 0.6, 3},
    {"letterSpacing", -10, 40}, {"padding", 0, 400},     {"vAlign", -1, 1},          {"textStrokeWidth", 0, 20},
    {"speed", 0.1, 5},        {"density", 0.1, 5},       {"scrollSpeed", 20, 800},   {"rotation", -360, 360},
    {"gradientAngle", -360, 360},
};

// Suggested in the prompt only. An answer that names another font is not refused while it is read.
const char* const fonts[] = {"Literata", "Bahnschrift", "Segoe UI", "Segoe UI Black", "Segoe UI Light",
    "Segoe UI Semibold", "Georgia", "Impact", "Arial", "Calibri", "Cambria", "Constantia", "Candara", "Corbel",
    "Palatino Linotype", "Gabriola", "Segoe Script", "Segoe Print", "Ink Free", "Lucida Handwriting",
    "Franklin Gothic Medium"};

// The message has two readers: designWith quotes it to the model in the correction request, and
// shows it to the user if the second answer fails as well.
[[noreturn]] void formatError(const QString& message)
{
    throw AiFormatError(message);
}

// A string comes back without its quotes, anything else as its JSON text: 12 gives "12" and true
// gives "true".
QString text(const Json& value)
{
    return value.is_string() ? json::text(value.get_ref<const std::string&>()) : QString::fromUtf8(json::dump(value));
}

// A decimal number from a model, finite or none; the text "NaN", "inf" or "1e999" is none.
std::optional<double> finiteNumber(const Json& value)
{
    double d = 0;
    if (value.is_number()) {
        d = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        d = json::text(value.get_ref<const std::string&>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

// `_num`: a decimal, 1 when it does not read; absent: the default.
double readNumber(const Json& object, const char* key, double fallback)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    // A value that is present but unreadable gives 1 and not the fallback, which serves only an
    // absent or null key.
    return finiteNumber(*found).value_or(1.0);
}

// `_int`: a number's integer part or a text read as an integer, clamped as a double before any conversion.
int readInteger(const Json& object, const char* key, int fallback, int low, int high)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    double d = 0;
    if (found->is_number()) {
        d = found->get<double>();
    } else {
        bool ok = false;
        // The two forms differ on fractions: the number 700.9 is cut to 700 further down, while
        // the text "700.9" is not an integer and gives the fallback.
        const qlonglong n = text(*found).trimmed().toLongLong(&ok);
        if (!ok)
            return fallback;
        d = double(n);
    }
    // NaN would pass through the clamp unchanged, so it is caught before. A huge number needs no
    // such test: 1e12 with a high bound of 10000 simply becomes 10000.
    if (std::isnan(d))
        return fallback;
    return json::saturatingInteger<int>(std::clamp(std::trunc(d), double(low), double(high)), fallback);
}

QString base36(quint64 value)
{
    return QString::number(value, 36);
}

// "ia", the time in microseconds in base 36, then a counter of the process: two ids made in one microsecond differ.
QString defaultId()
{
    // The clock only counts milliseconds, so ids made within the same one share their time part
    // and differ by this counter alone. It is atomic so that answers read on several threads do
    // not draw the same number.
    static std::atomic<quint64> counter{0};
    const quint64 micros = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
    return QStringLiteral("ia") + base36(micros) + QString::number(++counter);
}

// Lists an enum's names for the prompt straight from its name table, so a new value is offered
// without touching the prompt. The animation lists use skip to leave out "none".
template <typename E, std::size_t N>
QString namesOf(const std::array<std::pair<E, std::string_view>, N>& names, std::optional<E> skip = std::nullopt)
{
    QStringList out;
    for (const auto& [value, name] : names)
        if (!skip || value != *skip)
            out << QString::fromUtf8(name.data(), qsizetype(name.size()));
    return out.join(QStringLiteral(", "));
}

// Copies the JSON and hands each value the key it stands under, because only the key tells a
// colour from another integer. Items of a list get no key, so the numbers of a rect are never
// rewritten.
Json toHexJson(const Json& value, const char* key)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = toHexJson(*it, it.key().c_str());
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(toHexJson(item, nullptr));
        return out;
    }
    // The low 32 bits become eight upper-case digits: 4280166980 gives "#FF1E2A44", -1 gives
    // "#FFFFFFFF" and 0 gives "#00000000", the form the prompt describes.
    if (key && value.is_number_integer())
        for (const char* colour : colorKeys)
            if (std::string_view(key) == colour)
                return json::utf8(QStringLiteral("#%1").arg(quint32(value.get<std::int64_t>() & 0xffffffffLL), 8, 16,
                                                            QLatin1Char('0')).toUpper());
    return value;
}

// Tells whether a slide may serve as the prompt's example. It has to follow the prompt's own
// rules, at most 25 elements and no image or video, and it must show the use of fields.
bool shareable(const SlideTemplate& slide)
{
    if (slide.elements.size() > 25 || !slide.hasFields())
        return false;
    return std::none_of(slide.elements.begin(), slide.elements.end(), [](const TemplateElement& e) {
        return e.type == ElementType::image || e.type == ElementType::video;
    });
}

// Links an answer's elements to the slide being modified; without a base, find gives null for each
// id. It points into the request and is meant for one parseTemplate call. find does not look at
// taken, so the caller checks that first.
struct BaseIndex {
    const SlideTemplate* base = nullptr;
    std::set<QString> taken; // base ids already given to an element of the answer

    const TemplateElement* find(const QString& id) const
    {
        if (!base || id.isEmpty())
            return nullptr;
        for (const TemplateElement& e : base->elements)
            if (e.id == id)
                return &e;
        return nullptr;
    }
};

// Names an element in an error message by the first of name, id and type that is usable, so the
// model can tell which one to correct.
QString whoIs(const Json& element, const char* typeName)
{
    for (const char* key : {"name", "id"})
        if (const auto found = element.find(key); found != element.end() && found->is_string()
                                                  && !found->get_ref<const std::string&>().empty())
            return json::text(found->get_ref<const std::string&>());
    return QString::fromLatin1(typeName);
}

// `_element`: one element of the answer, or none when it is dropped.
std::optional<TemplateElement> readElement(Json e, BaseIndex& index)
{
    // An element without a known type is dropped silently and the others are kept. This differs
    // from a bad rect below, which rejects the whole answer.
    const auto typeValue = e.find("type");
    if (typeValue == e.end() || !typeValue->is_string())
        return std::nullopt;
    const std::optional<ElementType> type = json::enumFromName<ElementType>(typeValue->get_ref<const std::string&>());
    if (!type)
        return std::nullopt;
    const std::string typeName(json::nameOf(*type));

    // When modifying, an id of the base names the element the model was shown: it keeps that id and what the
    // model never saw or cannot write. Any other id is the model's and is replaced.
    const TemplateElement* original = nullptr;
    if (const auto id = e.find("id"); id != e.end() && id->is_string()) {
        const QString written = json::text(id->get_ref<const std::string&>());
        // The first element to claim a base id gets it. If the model copies an element and leaves
        // "e1" on both, the second is treated as new and receives its own id.
        if (!index.taken.count(written))
            original = index.find(written);
    }
    // A media element passes only when it is the base's own element of the same type; its file
    // path is put back at the end of this function.
    const bool media = *type == ElementType::image || *type == ElementType::video;
    if (media && (!original || original->type != *type))
        return std::nullopt; // no file exists for an image or a video the model made up
    // Has to be read before the id is replaced, so that the message can quote the id the model
    // wrote.
    const QString rectOwner = whoIs(e, typeName.c_str());
    const QString id = original ? original->id : defaultId();
    if (original)
        index.taken.insert(original->id);
    e["id"] = json::utf8(id);
    e["type"] = typeName;

    for (const char* key : colorKeys) {
        const auto found = e.find(key);
        if (found == e.end())
            continue;
        // An unreadable colour is removed and not refused: the element is then read as if the key
        // had not been written.
        if (const std::optional<json::Argb> colour = AiDesigner::parseColor(*found))
            *found = *colour;
        else
            e.erase(key);
    }

    const auto rect = e.find("rect");
    // There is no sensible position to fall back on, so a missing rect, or one without exactly
    // four entries, goes to the correction round.
    if (rect == e.end() || !rect->is_array() || rect->size() != 4)
        formatError(QStringLiteral("l'élément « %1 » n'a pas de rect").arg(rectOwner));
    double r[4];
    for (int i = 0; i < 4; ++i) {
        const Json& v = (*rect)[std::size_t(i)];
        // A number written as text is accepted, so "100" reads as 100. Whatever does not read
        // becomes 0, and the clamp below brings a width of 0 up to 1.
        r[i] = v.is_number() || v.is_string() ? finiteNumber(v).value_or(0) : finiteNumber(Json(text(v).toStdString())).value_or(0);
    }
    // A line may have no height because its thickness comes from strokeWidth; every other type
    // keeps at least one pixel. For a text, [5000, 50, 0, 0] becomes [3840, 50, 1, 1].
    const bool line = *type == ElementType::line;
    *rect = Json::array({std::clamp(r[0], -1920.0, 3840.0), std::clamp(r[1], -1080.0, 2160.0),
                         std::clamp(r[2], 1.0, 3840.0), std::clamp(r[3], line ? 0.0 : 1.0, 2160.0)});

    for (const Bound& bound : bounds) {
        const auto found = e.find(bound.key);
        if (found == e.end() || found->is_null())
            continue;
        // Only real numbers are clamped: an opacity of 3 becomes 1, while a size written as the
        // text "64" is removed. Null is left alone above.
        if (found->is_number())
            *found = std::clamp(found->get<double>(), bound.low, bound.high);
        else
            e.erase(bound.key);
    }
    // Kept out of the table above because it has to be a whole number: 5.9 gives 5, and 2.7 is cut
    // to 2 and then raised to 3.
    if (const auto sides = e.find("sides"); sides != e.end() && !sides->is_null()) {
        if (sides->is_number())
            *sides = int(std::clamp(std::trunc(sides->get<double>()), 3.0, 24.0));
        else
            e.erase("sides");
    }
    // A model may write a year or a score as a bare number; 2024 becomes the text "2024".
    if (const auto found = e.find("text"); found != e.end() && !found->is_null() && !found->is_string())
        *found = text(*found).toStdString();
    if (const auto font = e.find("font"); font != e.end() && font->is_string()
                                          && json::text(font->get_ref<const std::string&>()).trimmed().isEmpty())
        e.erase("font");
    if (*type == ElementType::icon) {
        const auto icon = e.find("icon");
        if (icon == e.end() || !icon->is_string() || !isIconCatalogName(json::text(icon->get_ref<const std::string&>())))
            e["icon"] = "star_1";
    }
    if (*type == ElementType::effect) {
        const auto effect = e.find("effect");
        const bool known = effect != e.end() && effect->is_string()
                           && std::any_of(effectKinds().begin(), effectKinds().end(), [&](const EffectKind& k) {
                                  return *effect == k.key;
                              });
        if (!known)
            e["effect"] = "liquide";
    }
    if (*type == ElementType::spectrum) {
        const auto known = [&](const char* key, auto&& table) {
            const auto found = e.find(key);
            // A missing key counts as known because there is nothing to remove. A name outside the
            // table is erased, and the element is read without it.
            return found == e.end()
                   || (found->is_string()
                       && std::any_of(table.begin(), table.end(), [&](const auto& row) { return *found == row.key; }));
        };
        if (!known("spectrumStyle", spectrumStyles()))
            e.erase("spectrumStyle");
        if (!known("palette", spectrumPalettes()))
            e.erase("palette");
    }
    for (const char* key : {"enter", "exit"}) {
        const auto found = e.find(key);
        if (found == e.end())
            continue;
        if (!found->is_object()) {
            e.erase(key);
            continue;
        }
        // The numbers are always written, even when the model gave none: a missing durationMs
        // becomes 700, 20 becomes 50 and an amount of 9 becomes 4. The other keys, such as kind
        // and ease, go through unchanged to TemplateElement::fromJson.
        Json motion = *found;
        motion["durationMs"] = readInteger(*found, "durationMs", 700, 50, 10000);
        motion["delayMs"] = readInteger(*found, "delayMs", 0, 0, 20000);
        motion["amount"] = std::clamp(readNumber(*found, "amount", 1), 0.1, 4.0);
        *found = std::move(motion);
    }
    if (const auto found = e.find("loop"); found != e.end()) {
        if (!found->is_object()) {
            e.erase("loop");
        } else {
            // Same treatment as enter and exit, with its own ranges: a periodMs of 0 is raised to
            // 200.
            Json loop = *found;
            loop["periodMs"] = readInteger(*found, "periodMs", 3000, 200, 60000);
            loop["amount"] = std::clamp(readNumber(*found, "amount", 1), 0.1, 4.0);
            loop["delayMs"] = readInteger(*found, "delayMs", 0, 0, 60000);
            *found = std::move(loop);
        }
    }
    // These are not taken from the answer, whatever the model wrote. An element of the base gets
    // its own values back below; a new one keeps what TemplateElement gives by default.
    for (const char* key : {"keys", "imagePath", "locked", "hidden"})
        e.erase(key);

    TemplateElement element;
    try {
        element = TemplateElement::fromJson(e);
    } catch (const SorelError& error) {
        // The id is left out of this message on purpose of clarity: by now it may be a generated
        // one that the model has never seen.
        const auto name = e.find("name");
        const QString owner = name != e.end() && name->is_string() && !name->get_ref<const std::string&>().empty()
                                  ? json::text(name->get_ref<const std::string&>())
                                  : QString::fromStdString(typeName);
        formatError(QStringLiteral("élément « %1 » illisible (%2)").arg(owner, error.message()));
    }
    if (original) {
        element.imagePath = original->imagePath;
        element.keys = original->keys;
        element.locked = original->locked;
        element.hidden = original->hidden;
    }
    return element;
}

// The conversation as one text, for the assistants that take a single input.
QString flattened(const Json& conversation)
{
    // The first attempt holds a single message and is sent bare. The correction round holds three,
    // which become "Demande", "Ta réponse précédente" and "Demande", separated by ruled lines.
    if (conversation.size() == 1)
        return text(conversation[0]["content"]);
    QStringList parts;
    for (const Json& message : conversation)
        parts << (message["role"] == "assistant" ? QStringLiteral("Ta réponse précédente") : QStringLiteral("Demande"))
                     + QStringLiteral(" :\n") + text(message["content"]);
    return parts.join(QStringLiteral("\n\n---\n\n"));
}

struct Parts {
    AiSettings settings;
    AiTransport transport;
    AiCliAsk cliAsk;
    AiEndpoints endpoints;
    QString system;
};

// The references are sound because designWith owns both objects in its own coroutine and awaits
// this one before changing them.
QCoro::Task<AiChannelAnswer> ask(const Parts& parts, AiProvider provider, const Json& conversation)
{
    const QString model = parts.settings.modelOf(provider);
    // Account access goes through the command-line tool and needs no key. Its answer is wrapped by
    // hand in the role and content form, so that flattened can read it again in the correction
    // round.
    if (parts.settings.accessOf(provider) == AiAccess::account) {
        QString answer = co_await parts.cliAsk(aiCliToolOf(provider), parts.system, flattened(conversation), model);
        co_return AiChannelAnswer{answer, Json{{"role", "assistant"}, {"content", answer.toStdString()}}};
    }
    const QString key = parts.settings.keyOf(provider);
    const bool claude = provider == AiProvider::claude;
    // The exchange and the reader at the end must belong to the same provider, since each API has
    // its own request and answer shape.
    const AiExchange exchange = claude ? claudeExchange(parts.endpoints.anthropic, key, model, parts.system, conversation)
                                       : openaiExchange(parts.endpoints.openai, key, model, parts.system, conversation);
    const Json answer = co_await parts.transport(exchange.address, exchange.headers, exchange.body);
    co_return claude ? readClaudeAnswer(answer) : readOpenaiAnswer(answer);
}

// Takes its arguments by value so that they live in the coroutine for as long as the request runs,
// however long the caller keeps its own.
QCoro::Task<SlideTemplate> designWith(Parts parts, AiRequest request, AiProvider provider)
{
    // Checked before anything is sent. Account access skips the test, as its key may rightly be
    // empty.
    if (parts.settings.accessOf(provider) == AiAccess::apiKey && parts.settings.keyOf(provider).isEmpty())
        throw AiException(QStringLiteral("Aucune clé API pour ") + aiProviderInfo(provider).label
                          + QStringLiteral(". Ajoutez-la dans Paramètres › Assistant IA."));
    Json conversation = Json::array({Json{{"role", "user"}, {"content", AiDesigner::userPrompt(request).toStdString()}}});
    // No end condition is needed: a pass returns a slide, throws, or prepares the next one, and
    // the second failure throws. The question is asked outside the try, so a transport error ends
    // the request at once and uses up no correction.
    for (int attempt = 0;; ++attempt) {
        const AiChannelAnswer answer = co_await ask(parts, provider, conversation);
        try {
            co_return AiDesigner::parseTemplate(answer.text, request);
        } catch (const AiFormatError& error) {
            if (attempt == 1)
                throw AiException(QStringLiteral("La réponse n'est pas un modèle valide : ") + error.message());
            // The rejected answer goes in before the complaint about it. The roles then alternate
            // user, assistant, user, and the model can see what it has to correct.
            conversation.push_back(answer.assistant);
            conversation.push_back(Json{{"role", "user"},
                                        {"content", (QStringLiteral("Ta réponse n'est pas utilisable : ") + error.message()
                                                     + QStringLiteral(". Renvoie uniquement le JSON corrigé du modèle, "
                                                                      "sans texte autour."))
                                                        .toStdString()}});
        }
    }
}

} // namespace

AiDesigner::AiDesigner(AiSettings settings, AiTransport transport, AiCliAsk cliAsk, AiEndpoints endpoints,
                       std::vector<SlideTemplate> examples)
    : settings_(std::move(settings))
    , transport_(std::move(transport))
    , cliAsk_(std::move(cliAsk))
    , endpoints_(std::move(endpoints))
    , examples_(std::move(examples))
{
}

// A plain function that returns the task of another: this is used only before it returns, and not
// while the request waits.
QCoro::Task<SlideTemplate> AiDesigner::design(AiRequest request, AiProvider provider) const
{
    // Everything the request needs is copied here, so the designer may go while it runs.
    return designWith(Parts{settings_, transport_, cliAsk_, endpoints_, systemPrompt()}, std::move(request), provider);
}

QString AiDesigner::userPrompt(const AiRequest& request)
{
    QStringList paragraphs;
    // With a base, the request's category and announcement flag are not put into words here;
    // parseTemplate settles the category and visibility itself, whatever the model answers.
    if (request.base) {
        paragraphs << QStringLiteral("Modifie ce modèle existant (garde ce qui n'est pas concerné par la demande) :")
                   << QString::fromUtf8(json::dump(promptJson(*request.base)));
    } else {
        QString subject;
        // An announcement is tested before the category, in the same order as in parseTemplate, so
        // a request that has both is handled as an announcement on either side.
        if (request.announcement)
            subject = QStringLiteral("une annonce animée (alwaysVisible : true, sans catégorie ; textes écrits "
                                     "directement, ou {annonces.message}, {annonces.compte}, {heure}, {date})");
        else if (!request.category)
            subject = QStringLiteral("un modèle valable pour toutes les catégories (zone principale : {texte}, titre : "
                                     "{titre})");
        else
            subject = QStringLiteral("un modèle de la catégorie « %1 » (%2), dont la zone principale reçoit le texte "
                                     "projeté")
                          .arg(projectionLayerName(*request.category), projectionLayerLabel(*request.category));
        paragraphs << QStringLiteral("Crée ") + subject + u'.';
    }
    paragraphs << QStringLiteral("Demande : ") + request.prompt.trimmed();
    return paragraphs.join(QStringLiteral("\n\n"));
}

// Gives the form in which a slide is shown to the model, both as the base to modify and as the
// example. Its colours are the "#AARRGGBB" texts that parseColor reads back.
Json AiDesigner::promptJson(const SlideTemplate& slide)
{
    Json value = slide.toJson();
    // Local paths say nothing the model can use, and may hold the user's name.
    for (Json& element : value["elements"])
        element.erase("imagePath");
    return toHexJson(value, nullptr);
}

// Puts together the instructions sent with each request. Types, effects, styles, palettes and
// icons come from the same tables that readElement checks against, so what the model is offered is
// also what is accepted.
QString AiDesigner::systemPrompt() const
{
    QStringList layers;
    for (const ProjectionLayer layer : allProjectionLayers)
        if (layer != ProjectionLayer::web)
            layers << projectionLayerName(layer);
    QStringList types;
    // Left out to match readElement, which drops any image or video that does not come from the
    // base.
    for (const auto& [type, name] : enumNames(ElementType{}))
        if (type != ElementType::image && type != ElementType::video)
            types << QString::fromUtf8(name.data(), qsizetype(name.size()));
    QStringList fontNames;
    for (const char* font : fonts)
        fontNames << QString::fromUtf8(font);
    QStringList fields;
    for (const auto& [field, description] : templateFields())
        fields << QStringLiteral("  ") + field + QStringLiteral(" : ") + description;
    // mid stops at the end of the list, so a catalogue with fewer than 120 names is shown whole.
    const QStringList icons = iconCatalogNames().mid(0, promptIcons);
    QStringList effects;
    for (const EffectKind& kind : effectKinds())
        effects << QString::fromLatin1(kind.key);
    QStringList styles;
    for (const SpectrumStyle& style : spectrumStyles())
        styles << QString::fromLatin1(style.key);
    QStringList palettes;
    for (const SpectrumPalette& palette : spectrumPalettes())
        palettes << QString::fromLatin1(palette.key);
    const QString sep = QStringLiteral(", ");

    QStringList sections;
    sections << QStringLiteral(
        "Tu es le designer graphique de « La Sorel », une application de projection pour le culte (églises).\n"
        "Tu dessines des modèles d'écran et des annonces animées sur une image de 1920 × 1080 pixels.\n"
        "Tu réponds UNIQUEMENT par un objet JSON (pas de texte, pas de ```), au format suivant.");
    sections << QStringLiteral(
        "Modèle :\n"
        "{\"name\": \"…\", \"background\": true, \"alwaysVisible\": false, \"category\": \"bible\", \"elements\": […]}\n"
        "- background : true garde le fond de la projection (image, vidéo, couleur) derrière le modèle ; false : le "
        "modèle couvre tout (mettre alors un rectangle plein écran en premier).\n"
        "- alwaysVisible : true pour un écran affiché sans texte projeté (annonce, accueil) ; false pour un modèle de "
        "texte.\n"
        "- category : %1, ou absent (toutes catégories).\n"
        "- elements : du fond vers l'avant.").arg(layers.join(sep));
    sections << QStringLiteral(
        "Élément (champs communs) :\n"
        "{\"id\": \"e1\", \"type\": \"text\", \"rect\": [x, y, largeur, hauteur], \"name\": \"…\", \"opacity\": 1, "
        "\"rotation\": 0,\n"
        " \"fill\": \"#FF1E2A44\", \"fill2\": \"#00000000\", \"gradientAngle\": 90, \"radial\": false, \"stroke\": "
        "\"#00000000\", \"strokeWidth\": 0,\n"
        " \"radius\": 0, \"blur\": 0, \"glass\": 0, \"liquid\": 0, \"shadow\": false, \"shadowColor\": \"#D9000000\", "
        "\"shadowBlur\": 8, \"shadowDx\": 0, \"shadowDy\": 2,\n"
        " \"enter\": {…}, \"exit\": {…}, \"loop\": {…}}\n"
        "- type : %1.\n"
        "  N'utilise jamais image ni video (aucun fichier n'est disponible).\n"
        "- Couleurs : chaînes « #AARRGGBB » (AA = opacité, FF = opaque) ; un fill2 non transparent fait un dégradé de "
        "fill vers fill2 (gradientAngle en degrés, radial pour un dégradé circulaire).\n"
        "- rotation en degrés ; radius arrondit les coins d'un rect ; glass 0…60 (8 à 20 pour du verre dépoli) : verre "
        "dépoli derrière l'objet ; liquid 0…1 : verre liquide (bords qui courbent le fond, reflets ; remplissage presque "
        "transparent) ; polygon et star prennent sides.\n"
        "- line : trait horizontal de 0…8 de haut, sa couleur dans stroke et son épaisseur dans strokeWidth.")
                    .arg(types.join(sep));
    // The six lists go in through one arg call, which replaces the markers in a single pass, so a
    // percent sign inside a field's description is left alone. Their order must follow %1 to %6.
    sections << QStringLiteral(
        "Texte (type text) :\n"
        "{\"text\": \"…\", \"font\": \"Literata\", \"size\": 64, \"color\": \"#FFFFFFFF\", \"bold\": false, "
        "\"italic\": false, \"underline\": false,\n"
        " \"textCase\": \"none\", \"align\": \"center\", \"vAlign\": 0, \"lineHeight\": 1.3, \"letterSpacing\": 0, "
        "\"fit\": \"shrink\", \"padding\": 0,\n"
        " \"textStroke\": \"#FF000000\", \"textStrokeWidth\": 0, \"scroll\": false}\n"
        "- font parmi : %1.\n"
        "- textCase parmi %2 ; align parmi left, center, right, justify ; vAlign -1 haut, 0 milieu, 1 bas ; fit parmi "
        "%3 (shrink : réduire pour tenir — à utiliser pour les textes projetés, souvent longs).\n"
        "- scroll true fait défiler le texte (bandeau), scrollSpeed en pixels par seconde.\n"
        "- Horloge : textFn \"clock\" avec dateFormat parmi %4 et timeFormat parmi %5.\n"
        "- Compte à rebours : textFn \"countdown\", countdownTo \"10:00\" (heure du jour) ou, avec timer true, une "
        "durée \"MM:SS\".\n"
        "- Le texte peut contenir des noms logiques remplacés au moment de la projection :\n"
        "%6\n"
        "  La zone principale d'un modèle de catégorie contient SEULE son nom logique de texte ({bible.texte}, "
        "{cantiques.texte},\n"
        "  {sermons.texte}, {agendas.tous.texte}…) : c'est elle qui reçoit le texte projeté, prévois-lui une grande zone.")
                    .arg(fontNames.join(sep), namesOf(enumNames(TextCase{})), namesOf(enumNames(TextFit{})),
                         namesOf(enumNames(DateFmt{})), namesOf(enumNames(TimeFmt{})), fields.join(u'\n'));
    sections << QStringLiteral(
        "- Icônes (type icon) : icon parmi %1 ; la couleur dans color.\n"
        "- Effets animés (type effect) : effect parmi %2 ; speed et density (≈ 0,3…3) ; les couleurs dans fill, fill2, "
        "stroke.\n"
        "- Spectres audio (type spectrum) : spectrumStyle parmi %3 ; palette parmi %4.")
                    .arg(icons.join(sep), effects.join(sep), styles.join(sep), palettes.join(sep));
    sections << QStringLiteral(
        "Animations :\n"
        "- enter et exit : {\"kind\": \"…\", \"durationMs\": 700, \"delayMs\": 0, \"ease\": \"easeOut\", \"amount\": 1}\n"
        "  kind parmi %1 ; ease parmi %2.\n"
        "  Décale delayMs pour une entrée en cascade (décor d'abord, texte ensuite) ; sorties courtes (300…600 ms).\n"
        "- loop (mouvement continu) : {\"kind\": \"…\", \"periodMs\": 3000, \"amount\": 1, \"delayMs\": 0}\n"
        "  kind parmi %3 — avec modération, jamais sur la zone du texte projeté.")
                    .arg(namesOf(enumNames(MotionKind{}), std::optional(MotionKind::none)),
                         namesOf(enumNames(MotionEase{})), namesOf(enumNames(LoopKind{}), std::optional(LoopKind::none)));
    sections << QStringLiteral(
        "Règles de qualité :\n"
        "- Lisibilité d'abord : texte projeté grand (60…110 px), fort contraste (bandeau ou dégradé sombre derrière un "
        "texte clair), marges d'au moins 80 px.\n"
        "- Style professionnel et sobre, cohérent avec un culte ; 2 à 3 couleurs, une police de titre et une de texte.\n"
        "- Identifiants d'éléments uniques (« e1 », « e2 »…). Pas plus de 25 éléments.");
    QString prompt = sections.join(QStringLiteral("\n\n"));
    // The first suitable slide is used, so the order of examples_ matters. Without one the prompt
    // simply ends after the quality rules. The example is appended and not passed to arg, so
    // percent signs in its texts are harmless.
    const auto example = std::find_if(examples_.begin(), examples_.end(), shareable);
    if (example != examples_.end())
        prompt += QStringLiteral("\n\nExemple (annonce existante de l'application) :\n")
                  + QString::fromUtf8(json::dump(promptJson(*example)));
    return prompt + u'\n';
}

// Reads the colour forms a model may write, as a number or as text, into one 32-bit value with the
// opacity in the top byte. Anything else gives none, and readElement then removes the key.
std::optional<json::Argb> AiDesigner::parseColor(const Json& value)
{
    // Unsigned numbers come first because is_number_integer is true for them as well, and one
    // above the signed 64-bit range would not fit the branch below.
    if (value.is_number_unsigned())
        return json::Argb(value.get<std::uint64_t>() & 0xffffffffULL);
    // Negative numbers are the signed reading of the same 32 bits: -16777216 gives 0xFF000000,
    // opaque black.
    if (value.is_number_integer())
        return json::Argb(value.get<std::int64_t>() & 0xffffffffLL);
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        // The low 32 bits of the integer part, without converting a value beyond the integer types.
        const double low = std::fmod(std::trunc(d), 4294967296.0);
        // fmod keeps the sign of its first operand, so a negative rest is moved up by 2^32: -1.0
        // gives 4294967295, the same colour as the integer -1.
        return json::Argb(std::uint64_t(low < 0 ? low + 4294967296.0 : low) & 0xffffffffULL);
    }
    if (!value.is_string())
        return std::nullopt;
    QString digits = json::text(value.get_ref<const std::string&>()).trimmed().toLower();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    else if (digits.startsWith(QLatin1String("0x")))
        digits.remove(0, 2);
    // The short form doubles each digit and then gets full opacity from the next step: "#1af"
    // becomes "11aaff", then "ff11aaff". Lengths other than 3, 6 and 8 are refused.
    if (digits.size() == 3)
        digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    if (digits.size() == 6)
        digits.prepend(QLatin1String("ff"));
    if (digits.size() != 8)
        return std::nullopt;
    // The digits are checked one by one because toUInt would also accept a sign or a 0x prefix
    // among the eight characters.
    for (const QChar c : digits)
        if (!c.isDigit() && !(c >= u'a' && c <= u'f'))
            return std::nullopt;
    return json::Argb(digits.toUInt(nullptr, 16));
}

SlideTemplate AiDesigner::parseTemplate(const QString& answer, const AiRequest& request)
{
    // Cuts from the first opening brace to the last closing one, which removes a greeting or a
    // code fence around the object. An answer with no brace at all, or with the two in the wrong
    // order, is refused just below.
    const qsizetype open = answer.indexOf(u'{');
    const qsizetype close = answer.lastIndexOf(u'}');
    if (open < 0 || close <= open)
        formatError(QStringLiteral("aucun objet JSON trouvé"));
    Json root;
    try {
        root = json::parse(QStringView(answer).mid(open, close - open + 1).toUtf8());
    } catch (const JsonReadError& error) {
        formatError(QStringLiteral("JSON mal formé (%1)").arg(error.message()));
    }
    if (!root.is_object())
        formatError(QStringLiteral("le JSON n'est pas un objet"));
    // Models wrap the template in these keys, nested in any order; a few passes remove every such wrapper.
    const Json* current = &root;
    for (int pass = 0; pass < 4; ++pass)
        for (const char* wrapper : {"template", "modele", "model", "annonce"}) {
            // Stops at the level that has elements, so a stray "model" key inside a real template
            // is not followed. With "annonce" around "template", the first pass enters "annonce"
            // and the second "template".
            if (current->contains("elements"))
                break;
            if (const auto inner = current->find(wrapper); inner != current->end() && inner->is_object())
                current = &*inner;
        }
    const Json& top = *current;

    const auto elements = top.find("elements");
    if (elements == top.end() || !elements->is_array() || elements->empty())
        formatError(QStringLiteral("« elements » est vide ou absent"));
    // A value of the wrong kind is worth the correction round like any other unreadable answer.
    const auto typed = [&top](const char* key, bool (Json::*is)() const noexcept, const char* expected) -> const Json* {
        // Gives null for a key that is absent or null, which lets the defaults below apply, and a
        // pointer into root for a value of the expected kind. root must therefore stay unchanged
        // until the slide is built.
        const auto found = top.find(key);
        if (found == top.end() || found->is_null())
            return nullptr;
        if (!((*found).*is)())
            formatError(QStringLiteral("« %1 » doit être %2").arg(QLatin1String(key), QString::fromUtf8(expected)));
        return &*found;
    };
    const Json* name = typed("name", &Json::is_string, "un texte");
    const Json* background = typed("background", &Json::is_boolean, "true ou false");
    const Json* alwaysVisible = typed("alwaysVisible", &Json::is_boolean, "true ou false");
    // Its kind is checked even when the request already fixes the category and the value will not
    // be used.
    const Json* category = typed("category", &Json::is_string, "un nom de catégorie");

    // One index serves the whole loop, since it has to remember which base ids were already handed
    // out.
    BaseIndex index{request.base ? &*request.base : nullptr, {}};
    std::vector<TemplateElement> read;
    // The cap counts entries of the answer, including those skipped or dropped: with 70 entries,
    // the last 10 are not looked at.
    const std::size_t count = std::min<std::size_t>(elements->size(), maxElements);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& item = (*elements)[i];
        if (!item.is_object())
            continue;
        if (std::optional<TemplateElement> element = readElement(item, index))
            read.push_back(std::move(*element));
    }
    // Reached when each entry was dropped, for example when a new design consists of images alone.
    // The model then gets its correction round.
    if (read.empty())
        formatError(QStringLiteral("aucun élément utilisable"));

    const SlideTemplate* base = index.base;
    SlideTemplate slide;
    // A modified slide keeps the id of its base, and its folder further down; a new one gets a
    // fresh id and no folder.
    slide.id = base ? base->id : defaultId();
    const QString answered = name ? json::text(name->get_ref<const std::string&>()).trimmed() : QString();
    slide.name = !answered.isEmpty() ? answered
                 : base              ? base->name
                 : request.announcement ? QStringLiteral("Annonce IA")
                                        : QStringLiteral("Modèle IA");
    // The answer decides, then the base, then true. For alwaysVisible an announcement comes before
    // all of these and forces true.
    slide.background = background ? background->get<bool>() : base ? base->background : true;
    slide.alwaysVisible = request.announcement ? true
                          : alwaysVisible      ? alwaysVisible->get<bool>()
                          : base               ? base->alwaysVisible
                                               : false;
    // The answer's category comes last: an announcement has none, and a base or a requested
    // category wins over it. A name that is not a template layer is ignored, which leaves the
    // slide valid for all categories.
    if (request.announcement) {
        slide.category = std::nullopt;
    } else if (base) {
        slide.category = base->category;
    } else if (request.category) {
        slide.category = projectionLayerName(*request.category);
    } else if (category) {
        const QString layer = json::text(category->get_ref<const std::string&>());
        if (projectionLayerFromName(layer) && isTemplateLayerName(layer))
            slide.category = layer;
    }
    slide.folder = base ? base->folder : QString();
    slide.elements = std::move(read);
    return slide;
}

// Adapts an AiCli to the function type the designer calls, so that the designer itself depends on
// no process and another function can take its place.
AiCliAsk AiDesigner::cliAskThrough(AiCli cli)
{
    return [cli](AiCliTool tool, QString system, QString conversation, QString model) -> QCoro::Task<QString> {
        // The coroutine is the inner lambda, which captures nothing and receives its own copy of
        // cli. A coroutine's captures stay in the lambda object and not in its frame, so using the
        // outer capture after a wait would fail if that object were gone.
        return [](AiCli cli, AiCliTool tool, QString system, QString conversation, QString model) -> QCoro::Task<QString> {
            try {
                // The order changes here: this function receives system, conversation, model,
                // while AiCli::ask wants model, input, system prompt. All are strings, so a mix-up
                // would compile.
                co_return co_await cli.ask(tool, model, conversation, system);
            } catch (const AiCliException& e) {
                // Only the tool's own errors are changed into the designer's type; other
                // exceptions, such as ChildStartError, pass through as they are.
                throw AiException(e.message());
            }
        }(cli, tool, std::move(system), std::move(conversation), std::move(model));
    };
}

} // namespace sorel
