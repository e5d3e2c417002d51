#include "core/services/ndi/ndi_runtime.h"

#include "core/app/translations.h"
#include "core/services/ndi/ndi_audio.h"
#include "core/services/ndi/ndi_receive.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cstring>

namespace sorel {

QString ndiRuntimeMissingText()
{
    return tr(QStringLiteral("Le « NDI Runtime » n'est pas installé sur cet ordinateur : sous Linux, il vient avec le "
                             "SDK NDI ({adresse}) ; installez-le, puis relancez La Sorel."),
              {{QStringLiteral("adresse"), QStringLiteral("https://ndi.video/for-developers/ndi-sdk/")}});
}

namespace {

// The library of each runtime version on Linux, beside the variable that names its folder.
struct RuntimeVersion {
    const char* variable;
    const char* library;
};
constexpr RuntimeVersion runtimeVersions[] = {
    {"NDI_RUNTIME_DIR_V6", "libndi.so.6"},
    {"NDI_RUNTIME_DIR_V5", "libndi.so.5"},
    {"NDI_RUNTIME_DIR_V4", "libndi.so.4"},
};
// Where a runtime installed system-wide lands, in the dynamic loader's order.
constexpr const char* libraryFolders[] = {"/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/usr/lib"};

std::optional<QString>& lastKnown()
{
    static std::optional<QString> path;
    return path;
}

std::optional<QString> firstExisting(const QStringList& paths)
{
    for (const QString& path : paths)
        if (QFileInfo(path).isFile())
            return path;
    return std::nullopt;
}

template <typename F>
bool resolve(QLibrary& library, const char* name, F& function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

std::shared_ptr<Ndi> bind(const QString& path)
{
    // Never unloaded: the runtime keeps its own threads for the life of the process.
    QLibrary library(path);
    if (!library.load())
        return nullptr;
    Ndi::Functions f;
    const bool complete = resolve(library, "NDIlib_initialize", f.initialize)
        && resolve(library, "NDIlib_send_create", f.sendCreate) && resolve(library, "NDIlib_send_destroy", f.sendDestroy)
        && resolve(library, "NDIlib_send_send_video_v2", f.sendVideo)
        && resolve(library, "NDIlib_send_get_no_connections", f.connectionCount)
        && resolve(library, "NDIlib_find_create_v2", f.findCreate) && resolve(library, "NDIlib_find_destroy", f.findDestroy)
        && resolve(library, "NDIlib_find_get_current_sources", f.currentSources);
    if (!complete || !f.initialize())
        return nullptr;
    return std::make_shared<Ndi>(path, f);
}

} // namespace

QStringList Ndi::candidates()
{
    QStringList paths;
    for (const RuntimeVersion& version : runtimeVersions) {
        const QString folder = qEnvironmentVariable(version.variable);
        if (!folder.isEmpty())
            paths.append(QDir(folder).filePath(QLatin1String(version.library)));
    }
    // The newest runtime first, each in the loader's order of folders.
    for (const RuntimeVersion& version : runtimeVersions)
        for (const char* folder : libraryFolders)
            paths.append(QDir(QLatin1String(folder)).filePath(QLatin1String(version.library)));
    return paths;
}

std::shared_ptr<Ndi> Ndi::load()
{
    for (const QString& path : candidates()) {
        if (!QFileInfo(path).isFile())
            continue;
        if (auto runtime = bind(path))
            return runtime;
    }
    return nullptr;
}

QCoro::Task<std::optional<QString>> Ndi::findRuntime()
{
    // The future is made before it is awaited: a closure inside the awaited expression would be destroyed twice.
    QFuture<std::optional<QString>> existing = QtConcurrent::run(firstExisting, candidates());
    std::optional<QString> found = co_await existing;
    lastKnown() = found;
    co_return found;
}

std::optional<QString> Ndi::lastKnownRuntime()
{
    return lastKnown();
}

void* Ndi::symbol(const char* name) const
{
    // The library is loaded already; this handle only adds to its count (it is never unloaded).
    QLibrary library(path_);
    return reinterpret_cast<void*>(library.resolve(name));
}

std::unique_ptr<NdiSender> Ndi::sender(const QString& name)
{
    // The record and the name copy live only for the create call.
    const QByteArray utf8 = name.toUtf8();
    ndi::SendCreateRecord settings;
    settings.name = utf8.constData();
    ndi::SenderInstance instance = functions_.sendCreate(&settings);
    if (!instance)
        throw NdiStateError(QStringLiteral("impossible de créer la source « ") + name
            + QStringLiteral(" » : ce nom est peut-être déjà utilisé (une autre fenêtre de La Sorel ouverte ?). "
                             "Fermez-la ou changez le nom du flux."));
    // The runner sends this source's sound and, while it relays a received feed, its picture from its own threads.
    NdiAudio::process().addSender(instance, *this);
    NdiReceive::process().addSender(instance, *this);
    return std::make_unique<NdiSender>(shared_from_this(), instance);
}

std::unique_ptr<NdiFinder> Ndi::finder()
{
    return std::make_unique<NdiFinder>(shared_from_this(), functions_.findCreate(nullptr));
}

std::shared_ptr<Ndi> EngineNdi::load()
{
    if (!searched_) {
        searched_ = true;
        runtime_ = Ndi::load();
    }
    return runtime_;
}

NdiSender::NdiSender(std::shared_ptr<Ndi> runtime, ndi::SenderInstance instance)
    : runtime_(std::move(runtime))
    , instance_(instance)
    , frame_(std::make_unique<ndi::VideoFrameRecord>())
{
}

NdiSender::~NdiSender()
{
    close();
}

void NdiSender::send(const QByteArray& rgba, int width, int height, bool alpha, int rateN, int rateD)
{
    if (closed() || width <= 0 || height <= 0)
        return;
    const std::int64_t n = std::int64_t(width) * height * 4;
    if (rgba.size() < n)
        return;
    if (n != pixelBytes_) {
        pixels_.reset();
        pixels_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(n));
        pixelBytes_ = n;
    }
    std::memcpy(pixels_.get(), rgba.constData(), std::size_t(n));

    ndi::VideoFrameRecord& frame = *frame_;
    frame.width = width;
    frame.height = height;
    frame.fourCC = alpha ? ndi::fourCCRgba : ndi::fourCCRgbx;
    frame.rateN = rateN;
    frame.rateD = rateD;
    frame.aspectRatio = float(width) / float(height);
    frame.frameFormat = ndi::progressiveFrame;
    frame.timecode = ndi::synthesiseTime;
    frame.data = pixels_.get();
    frame.lineStride = width * 4;
    frame.metadata = nullptr;
    frame.timestamp = ndi::synthesiseTime;
    // The runner first: it sends the frame itself (so that its relay never sends on the source at the same time),
    // or drops it while it relays a received feed here. Without a registration the frame goes to the runtime.
    if (NdiReceive::process().sendLocal(instance_, frame_.get()) < 0)
        runtime_->functions().sendVideo(instance_, frame_.get());
}

int NdiSender::connections() const
{
    return closed() ? 0 : runtime_->functions().connectionCount(instance_, 0);
}

void NdiSender::close()
{
    if (closed())
        return;
    // The runner stops sending on the source before it is destroyed.
    NdiAudio::process().removeSender(instance_);
    NdiReceive::process().removeSender(instance_);
    runtime_->functions().sendDestroy(instance_);
    instance_ = nullptr;
    pixels_.reset();
    pixelBytes_ = 0;
    frame_.reset();
}

NdiFinder::NdiFinder(std::shared_ptr<Ndi> runtime, ndi::FinderInstance instance)
    : runtime_(std::move(runtime))
    , instance_(instance)
    , count_(std::make_unique<std::uint32_t>(0))
{
}

NdiFinder::~NdiFinder()
{
    close();
}

QStringList NdiFinder::sources()
{
    QStringList names;
    if (closed())
        return names;
    *count_ = 0;
    const ndi::SourceRecord* records = runtime_->functions().currentSources(instance_, count_.get());
    if (!records)
        return names;
    for (std::uint32_t i = 0; i < *count_; ++i)
        if (records[i].name)
            names.append(QString::fromUtf8(records[i].name));
    return names;
}

void NdiFinder::close()
{
    if (closed())
        return;
    runtime_->functions().findDestroy(instance_);
    instance_ = nullptr;
    count_.reset();
}

} // namespace sorel
