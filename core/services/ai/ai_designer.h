// The AI designer: turns a request written in plain French ("un écran d'accueil avec l'heure", "mets le titre en
// doré") into a slide template, by asking a language model through the channel the settings choose (the
// provider's web API with a key, or its command-line assistant signed in to the user's account).
//
// The system prompt teaches the model the template format from the live tables (element kinds, effects, spectra,
// motions, eases, icons, layers, fields), so a new entry in any of them reaches the prompt. The answer is read by
// a tolerant parser that clamps numbers, drops what it cannot use and never keeps a path or an id the model
// chose, except the ids of the base template's own elements when modifying: those keep what the model never saw
// or cannot write (image files, keyframes, locks, hidden flags). An unreadable answer gets one correction round,
// so a request sends at most two questions. Nothing is stored: the template is only returned.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/ai/ai_settings.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/templates/slide_template.h"
#include "core/services/ai/ai_cli.h"
#include "core/services/ai/ai_web_transport.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace sorel {

struct AiRequest {
    QString prompt;                          // as typed; trimmed in the user prompt
    bool announcement = false;               // an announcement: always visible, no category
    std::optional<ProjectionLayer> category; // for a new template; none: every category
    std::optional<SlideTemplate> base;       // the template to modify; none: create one
};

// An answer that cannot be read as a template; the message says why, in French.
class AiFormatError : public ErrorOf<AiFormatError> {
    using ErrorOf::ErrorOf;
};

// Asks a command-line assistant: (tool, system prompt, conversation text, model) to the answer text; fails with
// `AiException`.
using AiCliAsk = std::function<QCoro::Task<QString>(AiCliTool tool, QString system, QString conversation,
                                                    QString model)>;

class AiDesigner {
public:
    // `examples` are the candidates for the prompt's example (the built-in announcement designs): the first that
    // can be shared (no image or video, at most 25 elements, a field in a text) is shown to the model.
    AiDesigner(AiSettings settings, AiTransport transport, AiCliAsk cliAsk, AiEndpoints endpoints = {},
               std::vector<SlideTemplate> examples = {});

    // The designed template. Fails with `AiException` (the French message to show), or with another error for
    // what is not the service's (an answer that is not a JSON object, an assistant that cannot start). The
    // designer may be destroyed while this runs.
    QCoro::Task<SlideTemplate> design(AiRequest request, AiProvider provider) const;

    QString systemPrompt() const;
    static QString userPrompt(const AiRequest& request);
    // Fails with `AiFormatError`.
    static SlideTemplate parseTemplate(const QString& answer, const AiRequest& request);
    // "#AARRGGBB", "#RRGGBB", "#RGB", "0x…" or a number to ARGB; none for anything else.
    static std::optional<json::Argb> parseColor(const Json& value);
    // The template's JSON as the model is shown it: colours as "#AARRGGBB", no file paths.
    static Json promptJson(const SlideTemplate& slide);

    // `ask` of the assistants, its `AiCliException` turned into an `AiException` with the same message.
    static AiCliAsk cliAskThrough(AiCli cli);

private:
    AiSettings settings_;
    AiTransport transport_;
    AiCliAsk cliAsk_;
    AiEndpoints endpoints_;
    std::vector<SlideTemplate> examples_;
};

} // namespace sorel
