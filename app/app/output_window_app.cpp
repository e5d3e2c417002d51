#include "app/app/output_window_app.h"

#include "app/services/ndi/ndi_receive_texture.h"

#include "app/app/multi_window.h"
#include "app/services/displays.h"
#include "app/services/projection/output_view_map.h"
#include "app/services/window_manager.h"
#include "core/controllers/web/web_projection_mirror.h"
#include "core/models/projection/output_geometry.h"
#include "core/json/variant_json.h"
#include "core/services/audio/audio_output.h"
#include "core/services/ndi/ndi_runtime.h"
#include "core/services/templates/theme_package.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <exception>

namespace sorel::app {

namespace {

constexpr int identifyHideMs = 3000;
constexpr int firstFillFallbackMs = 60;

QString errorText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const SorelError*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

// Arguments that are neither a map (as a variant or as a shared JSON object) nor null make the call fail. A
// shared payload is read where it lies.
std::shared_ptr<const Json> callArguments(const QVariant& arguments)
{
    if (const SharedChannelJson* shared = sharedChannelJson(arguments)) {
        if (shared->value->is_object())
            return shared->value;
    } else if (!arguments.isValid() || arguments.isNull()) {
        return std::make_shared<const Json>(Json::object());
    } else if (arguments.typeId() == QMetaType::QVariantMap) {
        return std::make_shared<const Json>(jsonFromVariant(arguments));
    }
    throw ChannelError(QStringLiteral("invalid-argument"), QStringLiteral("Les arguments doivent être une table"));
}

const Json* member(const Json& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

QRectF boundsOf(const Json& arguments)
{
    const Json* bounds = member(arguments, "bounds");
    if (!bounds || !bounds->is_array() || bounds->size() < 4)
        throw JsonReadError(QStringLiteral("« bounds » doit être une liste de quatre nombres"));
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const Json& n = (*bounds)[std::size_t(i)];
        if (!n.is_number())
            throw JsonReadError(QStringLiteral("« bounds » doit être une liste de quatre nombres"));
        v[i] = n.get<double>();
        if (!std::isfinite(v[i]))
            throw JsonReadError(QStringLiteral("« bounds » contient un nombre invalide"));
    }
    if (v[2] <= 0 || v[3] <= 0)
        throw JsonReadError(QStringLiteral("« bounds » doit avoir une largeur et une hauteur positives"));
    return QRectF(v[0], v[1], v[2], v[3]);
}

// The score moved to the call's beat, when the call names the projected score by id and revision.
bool moveScoreToBeat(OutputPayload& payload, const Json& arguments)
{
    const std::optional<ProjectedScore> moved =
        payload.frame.score ? payload.frame.score->withBeatJson(arguments) : std::nullopt;
    if (!moved)
        return false;
    payload.frame = payload.frame.withScore(moved);
    return true;
}

QString imageSource(const PrecacheImage& image)
{
    if (image.asset) {
        const auto file = ThemePackage::local(QStringLiteral("asset:") + image.name, ThemePackage::defaultAssetRoots());
        return file ? QUrl::fromLocalFile(QFileInfo(*file).absoluteFilePath()).toString() : QString();
    }
    return QUrl::fromLocalFile(image.name).toString();
}

} // namespace

OutputWindowArguments OutputWindowArguments::parse(const QString& argument)
{
    OutputWindowArguments out;
    Json decoded;
    try {
        decoded = json::parse(argument.toUtf8());
    } catch (const SorelError&) {
        return out;
    }
    if (!decoded.is_object())
        return out;
    const Json* type = member(decoded, "type");
    const std::string name = type && type->is_string() ? type->get<std::string>() : std::string("projection");
    if (name == "ndi") {
        out.kind = OutputWindowKind::ndi;
    } else if (name == "identify") {
        out.kind = OutputWindowKind::identify;
    } else if (name == "projection") {
        if (const Json* main = member(decoded, "main")) {
            if (main->is_string())
                out.mainWindowId = QString::fromStdString(main->get<std::string>());
            else if (main->is_number_integer())
                out.mainWindowId = QString::number(main->get<std::int64_t>());
        }
    }
    return out;
}

Closer::Closer(WindowController* controller, QQuickWindow* window, std::optional<QString> mainWindowId)
    : controller_(controller)
    , window_(window)
    , mainWindowId_(std::move(mainWindowId))
{
}

void Closer::hide()
{
    ++generation_;
    Displays::hide(window_);
}

void Closer::close()
{
    hide();
    if (!mainWindowId_ || !controller_)
        return;
    const QVariantMap arguments{{QStringLiteral("window"), controller_->id()}};
    [](QPointer<WindowController> controller, QString mainId, QVariantMap args) -> QCoro::Task<> {
        try {
            if (controller)
                co_await controller->invokeMethod(mainId, QStringLiteral("output-closed"), args);
        } catch (const std::exception&) {
            // The main window is gone: nobody is left to tell.
        }
    }(controller_, *mainWindowId_, arguments);
}

ProjectorApp::ProjectorApp(WindowController* controller, Closer* closer, bool identify, QObject* parent)
    : QObject(parent)
    , controller_(controller)
    , closer_(closer)
    , identify_(identify)
    , identifyTimer_(new QTimer(this))
{
    identifyTimer_->setSingleShot(true);
    identifyTimer_->setInterval(identifyHideMs);
    connect(identifyTimer_, &QTimer::timeout, this, [this] { closer_->hide(); });
}

ProjectorApp::~ProjectorApp()
{
    if (window_)
        window_->removeEventFilter(this);
}

void ProjectorApp::attach(QQuickWindow* window)
{
    window_ = window;
    window->installEventFilter(this);
    if (!controller_)
        return;
    QPointer<ProjectorApp> self(this);
    controller_->setMethodHandler([self](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        const std::shared_ptr<const Json> map = callArguments(arguments);
        if (!self)
            throw ChannelError(QStringLiteral("missing-handler"), QStringLiteral("La fenêtre de sortie est fermée"));
        co_return self->handleCall(method, *map);
    });
}

QVariantMap ProjectorApp::view() const
{
    return outputViewMap(payload_);
}

void ProjectorApp::bump()
{
    ++revision_;
    emit revisionChanged();
}

void ProjectorApp::setHidden(bool hidden)
{
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    emit hiddenChanged();
}

void ProjectorApp::apply(const Json& arguments)
{
    payload_.apply(arguments);
    precache();
    bump();
}

void ProjectorApp::precache()
{
    const auto images = payload_.takePrecache();
    if (!images)
        return;
    QStringList sources;
    for (const PrecacheImage& image : *images) {
        const QString source = imageSource(image);
        if (!source.isEmpty())
            sources.append(source);
    }
    precacheSources_ = sources;
    emit precacheSourcesChanged();
}

QVariant ProjectorApp::handleCall(const QString& method, const Json& arguments)
{
    if (method == QLatin1String("ping"))
        return outputProtocolVersion;
    try {
        if (method == QLatin1String("show")) {
            shown_ = true;
            setHidden(false);
            apply(arguments);
            if (const Json* title = member(arguments, "title"); title && title->is_string() && window_)
                window_->setTitle(json::text(title->get<std::string>()));
            place(arguments);
            return payload_.scoreMissing ? QVariant(QStringLiteral("score-missing")) : QVariant(true);
        }
        if (method == QLatin1String("update")) {
            apply(arguments);
            return payload_.scoreMissing ? QVariant(QStringLiteral("score-missing")) : QVariant(true);
        }
        if (method == QLatin1String("preload")) {
            // Only before the first "show": afterwards the next "update" brings the same payload anyway.
            if (!shown_) {
                payload_.apply(arguments);
                precache();
            }
            return true;
        }
        if (method == QLatin1String("score-beat")) {
            if (!moveScoreToBeat(payload_, arguments))
                return QStringLiteral("score-missing");
            bump();
            return true;
        }
        if (method == QLatin1String("web-event")) {
            // The projected page's views of this process follow the operator's page.
            WebMirror::of(parent()).add(arguments);
            return true;
        }
        if (method == QLatin1String("audio-clock")) {
            payload_.applyAudio(arguments);
            bump();
            return true;
        }
        if (method == QLatin1String("hide")) {
            closer_->hide();
            setHidden(true);
            bump();
            // A hidden output releases its web page and its received feed.
            if (payload_.web) {
                payload_.web.reset();
                bump();
            }
            if (payload_.remote) {
                payload_.remote = false;
                bump();
            }
            return true;
        }
        if (method == QLatin1String("identify")) {
            const Json* number = member(arguments, "number");
            if (number && !number->is_number_integer()
                && !(number->is_number_float() && std::floor(number->get<double>()) == number->get<double>()))
                throw JsonReadError(QStringLiteral("« number » doit être un entier"));
            number_ = number ? std::optional<int>(int(number->get<double>())) : std::nullopt;
            emit numberChanged();
            place(arguments);
            identifyTimer_->start();
            return true;
        }
    } catch (const std::exception& error) {
        return QStringLiteral("error:") + errorText(error);
    }
    // "ndi-start", "ndi-stop" and unknown methods have nothing to do here.
    return true;
}

bool ProjectorApp::filled(const QRectF& rect) const
{
    if (!window_)
        return false;
    const qreal ratio = window_->devicePixelRatio();
    return std::abs(window_->width() * ratio - rect.width()) < 1.5
        && std::abs(window_->height() * ratio - rect.height()) < 1.5;
}

void ProjectorApp::place(const Json& arguments)
{
    const QRectF rect = boundsOf(arguments);
    const int generation = closer_->nextGeneration();
    auto firstFilled = std::make_shared<bool>(false);
    auto firstFill = [this, generation, rect, firstFilled] {
        if (*firstFilled || closer_->generation() != generation)
            return;
        *firstFilled = true;
        Displays::fill(window_, rect);
    };
    // Whichever comes first: the next frame or a short timer (a hidden window draws no frame).
    if (window_) {
        connect(window_, &QQuickWindow::frameSwapped, this, firstFill, Qt::SingleShotConnection);
        window_->update();
    }
    QTimer::singleShot(firstFillFallbackMs, this, firstFill);
    // A window that did not take its size goes through a one-pixel-shorter size and back, which makes the
    // window system lay it out again.
    for (const auto& [delay, nudge] : {std::pair{150, true}, {300, false}, {700, true}, {900, false}}) {
        const bool isNudge = nudge;
        QTimer::singleShot(delay, this, [this, generation, rect, isNudge] { placementStep(generation, rect, isNudge); });
    }
}

void ProjectorApp::placementStep(int generation, const QRectF& rect, bool nudge)
{
    if (closer_->generation() != generation || !window_)
        return;
    if (!filled(rect)) {
        if (nudge)
            Displays::nudge(window_, rect);
        else
            Displays::fill(window_, rect);
    }
    window_->update();
}

bool ProjectorApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (identify_)
            closer_->hide();
        else
            closer_->close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

NdiApp::NdiApp(WindowController* controller, QQmlContext* context, QObject* parent)
    : QObject(parent)
    , controller_(controller)
    , context_(context)
{
}

NdiApp::~NdiApp()
{
    closeSession();
}

void NdiApp::attach()
{
    // The sound joined to the stream follows the audio settings from the start.
    AudioOutput::instance().ensureLoaded();
    if (!controller_)
        return;
    QPointer<NdiApp> self(this);
    controller_->setMethodHandler([self](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        const std::shared_ptr<const Json> map = callArguments(arguments);
        if (!self)
            throw ChannelError(QStringLiteral("missing-handler"), QStringLiteral("La fenêtre de sortie est fermée"));
        co_return self->handleCall(method, *map);
    });
}

QVariantMap NdiApp::view() const
{
    return outputViewMap(payload_);
}

QString NdiApp::runtimeMissingText()
{
    return QStringLiteral("NDI : ") + ndiRuntimeMissingText();
}

void NdiApp::bump()
{
    ++revision_;
    emit revisionChanged();
}

void NdiApp::apply(const Json& arguments)
{
    payload_.apply(arguments);
    // The off-screen view decodes its own images; nothing is shown here to warm a cache for.
    payload_.takePrecache();
    bump();
    if (session_) {
        session_->setRemote(payload_.remote);
        session_->setContinuous(payload_.continuous());
        session_->setTransparent(payload_.screen.backdrop == ScreenBackdrop::transparent);
        session_->markDirty();
    }
}

void NdiApp::closeSession()
{
    if (session_)
        session_->close();
    session_.reset();
    sessionKey_.clear();
}

QVariant NdiApp::handleCall(const QString& method, const Json& arguments)
{
    if (method == QLatin1String("ping"))
        return outputProtocolVersion;
    if (method == QLatin1String("update")) {
        apply(arguments);
        return payload_.scoreMissing ? QVariant(QStringLiteral("score-missing")) : QVariant(true);
    }
    if (method == QLatin1String("preload")) {
        if (!session_)
            payload_.apply(arguments);
        return true;
    }
    if (method == QLatin1String("score-beat")) {
        if (!moveScoreToBeat(payload_, arguments))
            return QStringLiteral("score-missing");
        bump();
        if (session_)
            session_->markDirty();
        return true;
    }
    if (method == QLatin1String("web-event")) {
        WebMirror::of(parent()).add(arguments);
        return true;
    }
    if (method == QLatin1String("audio-clock")) {
        payload_.applyAudio(arguments);
        bump();
        if (session_)
            session_->markDirty();
        return true;
    }
    if (method == QLatin1String("ndi-start"))
        return start(arguments);
    if (method == QLatin1String("ndi-stop")) {
        closeSession();
        return true;
    }
    return true;
}

std::unique_ptr<QQuickItem> NdiApp::createView()
{
    if (!context_)
        throw SorelError(QStringLiteral("la fenêtre NDI n’a plus de moteur"));
    QQmlComponent component(context_->engine(), QUrl(QStringLiteral("qrc:/qt/qml/LaSorel/views/projection/NdiFrame.qml")));
    std::unique_ptr<QObject> created(component.create(context_));
    auto* item = qobject_cast<QQuickItem*>(created.get());
    if (!item)
        throw SorelError(QStringLiteral("la vue NDI ne peut pas être construite : ") + component.errorString());
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    created.release();
    return std::unique_ptr<QQuickItem>(item);
}

QVariant NdiApp::start(const Json& arguments)
{
    const Json* ndi = member(arguments, "ndi");
    if (!ndi || !ndi->is_object())
        throw JsonReadError(QStringLiteral("« ndi » doit être une table"));
    QStringList parts;
    for (const char* key : {"name", "width", "height", "rateN", "rateD"}) {
        const Json* value = member(*ndi, key);
        parts.append(!value ? QString() : value->is_string() ? QString::fromStdString(value->get<std::string>())
                                                             : QString::fromStdString(value->dump()));
    }
    const QString key = parts.join(QLatin1Char('|'));
    if (!session_ || key != sessionKey_) {
        closeSession();
        OutputScreen format;
        QString name;
        try {
            const auto integer = [&](const char* field) -> std::int64_t {
                const Json* value = member(*ndi, field);
                if (!value || !value->is_number_integer())
                    throw JsonReadError(QStringLiteral("« %1 » doit être un entier").arg(QLatin1String(field)));
                return value->get<std::int64_t>();
            };
            const Json* nameValue = member(*ndi, "name");
            if (!nameValue || !nameValue->is_string())
                throw JsonReadError(QStringLiteral("« name » doit être un texte"));
            name = QString::fromStdString(nameValue->get<std::string>());
            format.width = integer("width");
            format.height = integer("height");
            format.rateN = integer("rateN");
            format.rateD = integer("rateD");
        } catch (const std::exception& error) {
            return QStringLiteral("NDI : ") + errorText(error);
        }
        // Checked before anything divides by the rate or allocates a frame of that size.
        if (const auto problem = ndiFormatProblem(format))
            return QStringLiteral("NDI : ") + *problem;
        const std::shared_ptr<Ndi> runtime = runtime_.load();
        if (!runtime)
            return runtimeMissingText();
        try {
            session_ = std::make_unique<NdiOutputSession>(
                createView(), format.width, format.height, name, runtime, format.rateN, format.rateD);
        } catch (const std::exception& error) {
            session_.reset();
            return QStringLiteral("NDI : ") + errorText(error);
        }
        sessionKey_ = key;
    }
    apply(arguments);
    return QVariant();
}

QQuickWindow* runProjectorWindow(const EngineHost& host)
{
    WindowController* controller = host.windowController;
    const OutputWindowArguments arguments = OutputWindowArguments::parse(controller ? controller->argument() : QString());
    QQmlEngine* engine = host.engine;
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (host.ndiReceiveChannel)
        NdiReceiveTexture::install(engine, host.ndiReceiveChannel);

    auto* context = new QQmlContext(engine->rootContext(), engine);
    ProjectorApp* projector = nullptr;
    NdiApp* ndi = nullptr;
    if (arguments.kind == OutputWindowKind::ndi) {
        ndi = new NdiApp(controller, context, engine);
        context->setContextProperty(QStringLiteral("ndi"), ndi);
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/LaSorel/views/projection/")
                                         + (ndi ? QStringLiteral("NdiWindow.qml") : QStringLiteral("ProjectorWindow.qml"))));
    auto* closer = new Closer(controller, nullptr, arguments.mainWindowId);
    if (!ndi) {
        projector = new ProjectorApp(controller, closer, arguments.kind == OutputWindowKind::identify, engine);
        context->setContextProperty(QStringLiteral("projector"), projector);
    }
    QObject* root = component.create(context);
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete root;
        delete closer;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    *closer = Closer(controller, window, arguments.mainWindowId);
    // The closer lives as long as the window's state.
    QObject::connect(engine, &QObject::destroyed, [closer] { delete closer; });

    // Closing the window hides it; a projection window also reports it to the main window.
    auto* manager = new WindowManager(window, window);
    manager->setPreventClose(true);
    QObject::connect(manager, &WindowManager::closeRequested, window, [closer] { closer->close(); });

    if (projector)
        projector->attach(window);
    else {
        ndi->attach();
        QObject::connect(window, &QObject::destroyed, ndi, &NdiApp::closeSession);
    }
    return window;
}

} // namespace sorel::app

#include "moc_output_window_app.cpp"
