// The media engine's decoder of audio files into spectrum work files: a player of its own per file, which writes
// the whole audio as a mono 16-bit 11,025 Hz WAV instead of playing it.
#pragma once

#include "core/services/spectrum/spectrum_analyzer.h"

#include <chrono>

namespace sorel::app {

class MpvAudioDecoder : public AudioDecoder {
public:
    explicit MpvAudioDecoder(std::chrono::milliseconds timeLimit = std::chrono::seconds(900))
        : timeLimit_(timeLimit)
    {
    }
    // Fails with SpectrumError "Audio illisible : …" when the player cannot read the audio, or on the time-out.
    QCoro::Task<void> decode(QString audioPath, QString workPath) override;

private:
    std::chrono::milliseconds timeLimit_;
};

} // namespace sorel::app
