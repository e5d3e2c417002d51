// What a spectrum box animates: the levels it aims at on each tick (the spectrum file at the audio clock's
// position, the demonstration levels of a live preview, or nothing), at most one step per 33 ms, and whether its
// frame clock may stop. The box owns the clock and the file loading; this holds the rules between them.
#pragma once

#include "core/models/spectrum/audio_clock.h"
#include "core/models/spectrum/spectrum.h"
#include "core/models/spectrum/spectrum_frame.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace sorel {

struct SpectrumBoxInputs {
    std::optional<AudioClock> clock;
    bool demo = false;  // animate demonstration levels while no audio plays
    bool still = false; // a static rendering
    bool operator==(const SpectrumBoxInputs&) const = default;
};

class SpectrumMotion {
public:
    // What the box does with its frame clock after new inputs.
    enum class ClockChange { none, start, stopAndShowStill };

    const SpectrumLevels& levels() const { return levels_; }
    const SpectrumBoxInputs& inputs() const { return inputs_; }
    bool hasSpectrum() const { return spectrum_.has_value(); }

    // The clock plays; active: it plays, or the box is a live preview with demonstration levels.
    bool playing() const;
    bool active() const;

    // Takes new inputs; `running` says whether the frame clock runs now.
    ClockChange setInputs(SpectrumBoxInputs inputs, bool running);
    // What to do when the box first starts.
    ClockChange initialChange() const;
    void setSpectrum(std::optional<Spectrum> spectrum) { spectrum_ = std::move(spectrum); }

    // A new start of the frame clock: its next tick is always processed.
    void restart() { lastTick_ = std::chrono::microseconds::zero(); }
    // One tick of the frame clock, `elapsed` since it started, at wall-clock `wallMs`. Returns whether the levels
    // were stepped (a tick under 33 ms after the last one is skipped).
    bool tick(std::chrono::microseconds elapsed, std::int64_t wallMs);
    // Whether the frame clock should keep running after a tick.
    bool keepsRunning() const { return active() || levels_.moving(); }
    void showStill() { levels_.showStill(); }

private:
    SpectrumBoxInputs inputs_;
    std::optional<Spectrum> spectrum_;
    SpectrumLevels levels_;
    std::chrono::microseconds lastTick_{0};
};

} // namespace sorel
