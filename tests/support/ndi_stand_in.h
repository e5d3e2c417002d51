// The tests' hold on the stand-in NDI runtime (tests/support/ndi_stand_in/): where its builds lie, pointing the
// runtime search at one, and reading what its sources received.
#pragma once

#include "core/services/ndi/ndi_records.h"
#include "tests/support/test_support.h"

#include <QByteArray>
#include <QImage>
#include <QLibrary>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace sorel::test {

// The complete stand-in ("v6", also built as "v5" under the version 5 name) and one without discovery
// ("incomplete").
inline QString ndiStandInFolder(const char* variant)
{
    return QStringLiteral(SOREL_BINARY_DIR "/ndi_stand_in/") + QLatin1String(variant);
}

// Sets the three runtime folder variables (a null folder unsets one).
inline void setNdiRuntimeFolders(const char* v6, const char* v5 = nullptr, const char* v4 = nullptr)
{
    const std::pair<const char*, const char*> folders[] = {
        {"NDI_RUNTIME_DIR_V6", v6}, {"NDI_RUNTIME_DIR_V5", v5}, {"NDI_RUNTIME_DIR_V4", v4}};
    for (const auto& [variable, folder] : folders) {
        if (folder)
            qputenv(variable, folder);
        else
            qunsetenv(variable);
    }
}

struct NdiReceivedFrame {
    ndi::VideoFrameRecord record;
    QByteArray pixels; // the last frame's pixels

    // The pixels read in the frame's own byte order, as an ARGB32 image; null for another kind of frame.
    QImage picture() const
    {
        const std::pair<std::uint32_t, QImage::Format> formats[] = {{ndi::fourCCRgba, QImage::Format_RGBA8888},
            {ndi::fourCCRgbx, QImage::Format_RGBX8888}, {ndi::fourCCBgra, QImage::Format_ARGB32},
            {ndi::fourCCBgrx, QImage::Format_RGB32}};
        for (const auto& [fourCC, format] : formats)
            if (record.fourCC == fourCC && pixels.size() >= qsizetype(record.lineStride) * record.height)
                return QImage(reinterpret_cast<const uchar*>(pixels.constData()), record.width, record.height,
                    record.lineStride, format)
                    .convertToFormat(QImage::Format_ARGB32);
        return {};
    }
};

// A picture of one colour for a stand-in source to send: B, G, R, 255 pixels, progressive, at 60 frames a second.
class NdiSolidFrame {
public:
    NdiSolidFrame(int width, int height, QRgb colour)
        : pixels_(std::size_t(width) * std::size_t(height) * 4)
    {
        for (int i = 0; i < width * height; ++i)
            setPixel(i, colour);
        record_.width = width;
        record_.height = height;
        record_.fourCC = ndi::fourCCBgra;
        record_.rateN = 60;
        record_.rateD = 1;
        record_.aspectRatio = float(width) / float(height);
        record_.frameFormat = ndi::progressiveFrame;
        record_.lineStride = width * 4;
        record_.data = pixels_.data();
    }
    NdiSolidFrame(const NdiSolidFrame&) = delete;
    NdiSolidFrame& operator=(const NdiSolidFrame&) = delete;

    // Pixel `index`, counted along the rows, in `colour`.
    void setPixel(int index, QRgb colour)
    {
        std::uint8_t* p = pixels_.data() + std::size_t(index) * 4;
        p[0] = std::uint8_t(qBlue(colour));
        p[1] = std::uint8_t(qGreen(colour));
        p[2] = std::uint8_t(qRed(colour));
        p[3] = 255;
    }
    const ndi::VideoFrameRecord& record() const { return record_; }

private:
    std::vector<std::uint8_t> pixels_;
    ndi::VideoFrameRecord record_;
};

// The complete stand-in, opened by the same path the runtime search loads, so that both share its state.
class NdiStandIn {
public:
    NdiStandIn()
        : library_(ndiStandInFolder("v6") + QStringLiteral("/libndi.so.6"))
    {
        library_.load();
    }
    bool loaded() const { return library_.isLoaded(); }

    void setConnections(const QString& source, int connections)
    {
        call<void (*)(const char*, int)>("ndi_stand_in_set_connections")(source.toUtf8().constData(), connections);
    }
    bool published(const QString& source)
    {
        return call<bool (*)(const char*)>("ndi_stand_in_published")(source.toUtf8().constData());
    }
    int frameCount(const QString& source)
    {
        return call<int (*)(const char*)>("ndi_stand_in_frame_count")(source.toUtf8().constData());
    }
    std::optional<NdiReceivedFrame> frame(const QString& source, int index)
    {
        NdiReceivedFrame out;
        std::size_t bytes = 0;
        using Read = bool (*)(const char*, int, ndi::VideoFrameRecord*, std::size_t*);
        if (!call<Read>("ndi_stand_in_frame")(source.toUtf8().constData(), index, &out.record, &bytes))
            return std::nullopt;
        out.pixels = QByteArray(reinterpret_cast<const char*>(out.record.data), qsizetype(bytes));
        out.record.data = nullptr;
        return out;
    }
    std::optional<NdiReceivedFrame> lastFrame(const QString& source) { return frame(source, frameCount(source) - 1); }
    // The last frame `source` received as a picture; null before any.
    QImage lastPicture(const QString& source)
    {
        const std::optional<NdiReceivedFrame> last = lastFrame(source);
        return last ? last->picture() : QImage();
    }
    // Runs the event loop until the last picture `source` received is one that `wanted` takes (any, without it)
    // and gives it; null when none came within `timeoutMs`.
    QImage waitForPicture(const QString& source, const std::function<bool(const QImage&)>& wanted = {},
        int timeoutMs = test::eventTimeoutMs)
    {
        QImage picture;
        const bool came = processEventsUntil([&] {
            picture = lastPicture(source);
            return !picture.isNull() && (!wanted || wanted(picture));
        }, timeoutMs);
        return came ? picture : QImage();
    }
    void setSources(const std::vector<const char*>& names)
    {
        call<void (*)(const char* const*, int)>("ndi_stand_in_set_sources")(names.data(), int(names.size()));
    }
    int destroyed() { return call<int (*)()>("ndi_stand_in_destroyed")(); }
    QString libraryPath() const { return library_.fileName(); }

    // Receivers connected to `source`, and frames for them to capture.
    int receivers(const QString& source)
    {
        return call<int (*)(const char*)>("ndi_stand_in_receivers")(source.toUtf8().constData());
    }
    void refuseReceivers(int count) { call<void (*)(int)>("ndi_stand_in_refuse_receivers")(count); }
    bool pushVideo(const QString& source, const ndi::VideoFrameRecord& frame)
    {
        using Push = bool (*)(const char*, const ndi::VideoFrameRecord*);
        return call<Push>("ndi_stand_in_push_video")(source.toUtf8().constData(), &frame);
    }
    bool pushAudio(const QString& source, const ndi::AudioFrameV3Record& frame)
    {
        using Push = bool (*)(const char*, const ndi::AudioFrameV3Record*);
        return call<Push>("ndi_stand_in_push_audio")(source.toUtf8().constData(), &frame);
    }
    // Frames sent asynchronously to `source`, and its flushes.
    int asyncCount(const QString& source)
    {
        return call<int (*)(const char*)>("ndi_stand_in_async_count")(source.toUtf8().constData());
    }
    int flushCount(const QString& source)
    {
        return call<int (*)(const char*)>("ndi_stand_in_flush_count")(source.toUtf8().constData());
    }
    // How many samples of sound `source` received.
    int audioCount(const QString& source)
    {
        return call<ReadAudio>("ndi_stand_in_audio")(source.toUtf8().constData(), 0, nullptr, nullptr, 0);
    }
    // The sound `source` received from sample `from` on, left and right.
    std::pair<std::vector<float>, std::vector<float>> audio(const QString& source, int from = 0)
    {
        const QByteArray name = source.toUtf8();
        const int n = std::max(audioCount(source) - from, 0);
        std::vector<float> left(static_cast<std::size_t>(n));
        std::vector<float> right(static_cast<std::size_t>(n));
        call<ReadAudio>("ndi_stand_in_audio")(name.constData(), from, left.data(), right.data(), n);
        return {left, right};
    }

private:
    using ReadAudio = int (*)(const char*, int, float*, float*, int);

    template <typename F>
    F call(const char* name)
    {
        return reinterpret_cast<F>(library_.resolve(name));
    }

    QLibrary library_;
};

} // namespace sorel::test
