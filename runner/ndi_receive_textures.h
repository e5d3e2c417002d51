// The runner's end of "sorel/ndi-receive" in each engine it hosts: "acquire" registers the received picture for
// that engine under a texture id (one id for the engine's life, so a later "acquire" gives it again), "release"
// lets it go. The picture is the reception module's latest frame, announced to the engine after each frame while
// the engine holds it.
#pragma once

namespace sorel::app {
struct EngineHost;
}

namespace sorel::runner {

// Gives `host` the application's end of the channel and keeps the runner's end for the engine's life.
void hostNdiReceive(app::EngineHost& host);

} // namespace sorel::runner
