/*
 * Chooses what an output draws from its screen, look and frame, without changing any of them. The
 * background rule lives in backdropShowsBackground(), which shownLayers() applies to the look's
 * layers, and the frame functions return altered copies.
 */
#include "core/models/projection/output_view_model.h"

namespace sorel {

OutputMainContent outputMainContent(const OutputScreen& screen, const ScreenFrame& frame, bool remote, bool test)
{
    if (remote)
        return OutputMainContent::remoteFeed;
    if (test)
        return OutputMainContent::testPattern;
    // On a stage output, a black frame skips the score and ends at stageView; an audience output
    // gets its layers even when the frame has a score.
    if (screen.role == ScreenRole::stage && frame.score && !frame.black)
        return OutputMainContent::score;
    if (screen.role == ScreenRole::audience)
        return OutputMainContent::audienceLayers;
    return OutputMainContent::stageView;
}

bool backdropShowsBackground(const OutputScreen& screen)
{
    // A transparent backdrop lets the background show on outputs of other kinds, but not on NDI.
    return screen.backdrop == ScreenBackdrop::projection
        || (screen.backdrop == ScreenBackdrop::transparent && screen.kind != OutputKind::ndi);
}

QVector<ProjectionLayer> shownLayers(const LookScreen& look, const OutputScreen& screen)
{
    QVector<ProjectionLayer> layers = look.shown();
    if (!backdropShowsBackground(screen))
        layers.removeAll(ProjectionLayer::fond);
    return layers;
}

ScreenFrame withFixedLines(const ScreenFrame& frame, const LookScreen& look)
{
    // Three states: no choice keeps the frame as it came, while true and false both switch the
    // song slides.
    const std::optional<bool> fixed = look.layer(ProjectionLayer::cantiques).fixedLines;
    if (!fixed)
        return frame;
    const auto switched = [&](const ProjectedContent& content) {
        return content.layer == ProjectionLayer::cantiques ? content.withFixedLines(*fixed) : content;
    };
    std::optional<ProjectedContent> single;
    if (frame.content)
        single = switched(*frame.content);
    std::map<ProjectionLayer, ProjectedContent> contents;
    for (const auto& [layer, content] : frame.contents)
        contents.emplace(layer, switched(content));
    return frame.withContents(std::move(single), std::move(contents));
}

ScreenFrame maskedFrame(const ScreenFrame& frame)
{
    // Starts from an empty frame, so a member added to ScreenFrame stays masked unless it is
    // copied here.
    ScreenFrame bare;
    bare.background = frame.background;
    bare.black = frame.black;
    return bare;
}

} // namespace sorel
