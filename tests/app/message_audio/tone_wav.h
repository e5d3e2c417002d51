// A mono 16-bit WAV of a steady tone, the recording the message audio tests play.
#pragma once

#include <QByteArray>
#include <QDataStream>

#include <cmath>

namespace sorel::test {

inline QByteArray toneWav(int milliseconds, double frequency = 440)
{
    const int rate = 8000;
    const int samples = rate * milliseconds / 1000;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16(6000 * std::sin(2 * M_PI * frequency * i / rate));
    return wav;
}

} // namespace sorel::test
