/*
 * Plays received audio frames on a stereo output while keeping the delay near a chosen latency.
 * play() checks the frame, opens the output again when the rate or the settings' generation
 * changes, fills an empty queue with silence, then mixes and writes what fits. Amounts are counted
 * in frames, and queued() measures the delay. An output that stops answering is closed, and a
 * later accepted frame opens a new one.
 */
#include "runner/sound_io.h"

#include <algorithm>

namespace sorel::runner {

bool acceptedAudioFrame(const ndi::AudioFrameV3Record& frame)
{
    // The stride is in bytes, four for each sample, so 480 samples need at least 1920;
    // downmixToStereo() relies on this and checks nothing itself.
    return frame.sampleRate >= 8000 && frame.sampleRate <= 192000 && frame.channels > 0 && frame.samples > 0
        && frame.data && frame.channelStride >= 0 && (frame.fourCC == 0 || frame.fourCC == ndi::fourCCFloatPlanar)
        && std::int64_t(frame.channelStride) >= std::int64_t(frame.samples) * 4;
}

// The caller keeps frames within the frame's samples and gives room for twice as many floats.
void downmixToStereo(const ndi::AudioFrameV3Record& frame, float gain, float* destination, int frames)
{
    const int c = frame.channels;
    const auto channel = [&frame](int j) {
        return reinterpret_cast<const float*>(frame.data + std::size_t(j) * std::size_t(frame.channelStride));
    };
    if (c <= 2) {
        const float* left = channel(0);
        // Channel 0 again for mono, so both sides get the same sound.
        const float* right = channel(c - 1);
        for (int i = 0; i < frames; ++i) {
            destination[2 * i] = gain * left[i];
            destination[2 * i + 1] = gain * right[i];
        }
        return;
    }
    constexpr float half = 0.7071F;
    const int used = std::min(c, 64);
    std::vector<float> leftWeights(std::size_t(used), 0);
    std::vector<float> rightWeights(std::size_t(used), 0);
    for (int j = 0; j < used; ++j) {
        float l = 0;
        float r = 0;
        if (j == 0)
            l = 1;
        else if (j == 1)
            r = 1;
        else if (j == 2)
            l = half, r = c == 4 ? 0 : half;
        else if (j == 3)
            r = c == 4 ? half : 0;
        else if (j % 2 == 0)
            l = half;
        else
            r = half;
        leftWeights[std::size_t(j)] = l;
        rightWeights[std::size_t(j)] = r;
    }
    float leftSum = 0;
    float rightSum = 0;
    for (int j = 0; j < used; ++j)
        leftSum += leftWeights[std::size_t(j)], rightSum += rightWeights[std::size_t(j)];
    // Divided by the heavier side, so full-scale channels cannot add up beyond the gain. With six
    // channels each side weighs 1 + 0.7071 + 0.7071 = 2.4142.
    const float scale = gain / std::max({leftSum, rightSum, 1.0F});
    for (int i = 0; i < frames; ++i) {
        float l = 0;
        float r = 0;
        for (int j = 0; j < used; ++j) {
            const float lw = leftWeights[std::size_t(j)] * scale;
            const float rw = rightWeights[std::size_t(j)] * scale;
            if (lw == 0 && rw == 0)
                continue;
            const float sample = channel(j)[i];
            l += lw * sample;
            r += rw * sample;
        }
        destination[2 * i] = l;
        destination[2 * i + 1] = r;
    }
}

ReceiveSoundPlayer::ReceiveSoundPlayer(SoundOutputFactory makeOutput)
    : makeOutput_(std::move(makeOutput))
{
}

void ReceiveSoundPlayer::close()
{
    if (output_) {
        if (started_)
            output_->stopAndReset();
        output_->close();
    }
    output_.reset();
    started_ = false;
}

bool ReceiveSoundPlayer::open(int rate, const Settings& settings)
{
    close();
    rate_ = rate;
    generation_ = settings.generation;
    latencyMs_ = settings.latencyMs;
    std::unique_ptr<SoundOutput> output = makeOutput_ ? makeOutput_() : nullptr;
    // The extra 500 ms leave room for the opening silence and for the excess play() tolerates.
    if (!output || !output->open(settings.device, rate, latencyMs_ + 500))
        return false;
    output_ = std::move(output);
    return true;
}

void ReceiveSoundPlayer::play(const ndi::AudioFrameV3Record& frame, const Settings& settings)
{
    if (!acceptedAudioFrame(frame))
        return;
    if (!output_ || frame.sampleRate != rate_ || settings.generation != generation_)
        if (!open(frame.sampleRate, settings))
            return;
    // 64-bit sums: the rate is bounded, but the product with the latency is not small.
    const std::int64_t latency = std::int64_t(latencyMs_) * rate_ / 1000;
    const std::int64_t buffer = output_->bufferFrames();
    std::optional<int> queued = output_->queued();
    if (!queued) {
        close();
        return;
    }
    if (!started_ || *queued == 0) {
        // Rebuilds the delay plus 40 ms of margin: 100 ms at 48000 gives 4800 + 1920 = 6720
        // frames, or less if the buffer is smaller.
        const std::int64_t silence = std::min(latency + std::int64_t(rate_) * 40 / 1000, buffer - *queued);
        if (silence > 0)
            output_->write(nullptr, int(silence));
        // Started after the silence is written, so playback begins with the delay in place.
        if (!started_)
            started_ = output_->start();
        queued = output_->queued();
        if (!queued) {
            close();
            return;
        }
    }
    if (*queued > latency + std::int64_t(rate_) * 150 / 1000)
        return; // already 150 ms above the latency: the whole frame goes
    // What does not fit is dropped, not kept for later.
    const int n = int(std::min<std::int64_t>(buffer - *queued, frame.samples));
    if (n <= 0)
        return;
    mix_.resize(std::size_t(n) * 2);
    downmixToStereo(frame, settings.gain, mix_.data(), n);
    output_->write(mix_.data(), n);
}

void ReceiveSoundPlayer::afterCapture(bool remote)
{
    // The output stays open; the next frame starts it again behind fresh silence.
    if (!remote && output_ && started_) {
        output_->stopAndReset();
        started_ = false;
    }
}

} // namespace sorel::runner
