// WAV tones of a known peak, for tests that measure the sound a player gives.
#pragma once

#include <QByteArray>

namespace sorel::test {

// The peak of the tones' sine, as a fraction of full scale.
inline constexpr double toneAmplitude = 12000.0 / 32768;

// `seconds` of a 16-bit WAV sine at `hertz`, the same on each of its `channels`.
QByteArray toneWav(double hertz, double seconds, int sampleRate, int channels);

} // namespace sorel::test
