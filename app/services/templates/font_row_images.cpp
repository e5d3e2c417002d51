#include "app/services/templates/font_row_images.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QRawFont>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace sorel::app {

// Closed while the window makes a frame; a window that makes none within a frame's time leaves it open.
class FontRowImages::Gate {
public:
    void close()
    {
        const std::lock_guard lock(mutex_);
        closedAt_ = std::chrono::steady_clock::now();
        closed_ = true;
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            closed_ = false;
        }
        opened_.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex_);
        if (closed_)
            opened_.wait_until(lock, closedAt_ + idleAfter, [&] { return !closed_; });
    }

private:
    static constexpr std::chrono::milliseconds idleAfter{20};
    std::mutex mutex_;
    std::condition_variable opened_;
    bool closed_ = false;
    std::chrono::steady_clock::time_point closedAt_;
};

namespace {

QFont rowFont(const QString& family, int pixelSize)
{
    // The application's font in the family, as a row's text would ask for it.
    QFont font;
    font.setFamily(family);
    font.setPixelSize(pixelSize);
    return font;
}

// The family has a glyph of its own for every character of its name (fallback fonts not counted).
bool writesOwnName(const QString& family, const QRawFont& raw)
{
    // QFontMetrics::inFont answers through the fallback fonts too, so a symbol font would seem to have every
    // letter; the raw font is the family's own file alone.
    if (!raw.isValid())
        return false;
    for (const QChar c : family)
        if (!c.isSpace() && !raw.supportsCharacter(c))
            return false;
    return true;
}

// Up to six characters the family draws itself, letters first, then arrows, shapes and symbols.
QString sampleOf(const QRawFont& raw)
{
    if (!raw.isValid())
        return {};
    static const std::pair<char32_t, char32_t> ranges[] = {{U'A', U'Z'}, {U'a', U'z'}, {U'0', U'9'},
        {0x2190, 0x21FF}, {0x25A0, 0x25FF}, {0x2600, 0x27BF}, {0x2B00, 0x2BFF}, {0x1F300, 0x1F6FF}};
    QString sample;
    int count = 0;
    for (const auto& [first, last] : ranges)
        for (char32_t c = first; c <= last && count < 6; ++c)
            if (raw.supportsCharacter(uint(c))) {
                sample += QString::fromUcs4(&c, 1);
                ++count;
            }
    return sample;
}

// One row's picture on its way: drawn on the pool, handed over in the thread that asked for it. A row scrolled
// away before its turn costs nothing but the hand-over.
class FontRowResponse : public QQuickImageResponse {
public:
    FontRowResponse(QString family, FontRowStyle style, QSize size, QThreadPool& pool,
        std::shared_ptr<FontRowImages::Gate> gate)
    {
        QPointer<FontRowResponse> self(this);
        pool.start([self, cancelled = cancelled_, gate = std::move(gate), family = std::move(family),
                       style = std::move(style), size] {
            if (!cancelled->load())
                gate->pass();
            QImage image = cancelled->load() ? QImage() : paintFontRow(family, style, size);
            // Queued to the response's thread; dropped if the response is gone (the engine closing).
            FontRowResponse* target = self.data();
            if (!target)
                return;
            QMetaObject::invokeMethod(target, [self, image = std::move(image)]() mutable {
                if (!self)
                    return;
                self->image_ = std::move(image);
                emit self->finished();
            }, Qt::QueuedConnection);
        });
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override { return image_.isNull() ? QStringLiteral("Ligne non dessinée") : QString(); }
    void cancel() override { cancelled_->store(true); }

private:
    std::shared_ptr<std::atomic_bool> cancelled_ = std::make_shared<std::atomic_bool>(false);
    QImage image_;
};

// An id's six parts, or nothing when it has another shape.
std::optional<std::pair<QString, FontRowStyle>> parseRowId(const QString& id)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 6)
        return std::nullopt;
    QStringList values;
    for (const QString& part : parts)
        values.append(QUrl::fromPercentEncoding(part.toUtf8()));
    FontRowStyle style;
    bool sized = false;
    bool tall = false;
    style.textSize = values[0].toInt(&sized);
    style.rowHeight = values[1].toInt(&tall);
    style.text = QColor::fromString(values[2]);
    style.sample = QColor::fromString(values[3]);
    style.interfaceFamily = values[4];
    if (!sized || !tall || style.textSize <= 0 || style.rowHeight <= 0 || values[5].isEmpty())
        return std::nullopt;
    return std::pair{values[5], style};
}

} // namespace

FontRowLook fontRowLook(const QString& family, int pixelSize)
{
    const QRawFont raw = QRawFont::fromFont(rowFont(family, pixelSize));
    FontRowLook look;
    look.ownGlyphs = writesOwnName(family, raw);
    if (!look.ownGlyphs)
        look.sample = sampleOf(raw);
    return look;
}

QImage paintFontRow(const QString& family, const FontRowStyle& style, QSize size)
{
    if (size.isEmpty() || style.rowHeight <= 0)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const qreal ratio = qreal(size.height()) / style.rowHeight;
    image.setDevicePixelRatio(ratio);
    const qreal width = size.width() / ratio;

    const FontRowLook look = fontRowLook(family, style.textSize);
    const QFont own = rowFont(family, style.textSize);
    const QFont name = look.ownGlyphs ? own : rowFont(style.interfaceFamily, style.textSize);
    const QFontMetricsF nameMetrics(name);
    const QFontMetricsF ownMetrics(own);
    // The texts stand in a line centred in the row, each from the line's top.
    const qreal lineHeight = look.ownGlyphs ? nameMetrics.height() : std::max(nameMetrics.height(), ownMetrics.height());
    const qreal top = std::round((style.rowHeight - lineHeight) / 2);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal nameWidth = look.ownGlyphs ? width : std::min(nameMetrics.horizontalAdvance(family), width * 0.6);
    painter.setFont(name);
    painter.setPen(style.text);
    painter.drawText(QPointF(0, top + nameMetrics.ascent()), nameMetrics.elidedText(family, Qt::ElideRight, nameWidth));
    if (!look.ownGlyphs) {
        const qreal x = nameWidth + 10;
        painter.setFont(own);
        painter.setPen(style.sample);
        painter.drawText(QPointF(x, top + ownMetrics.ascent()),
            ownMetrics.elidedText(look.sample, Qt::ElideRight, std::max<qreal>(0, width - x)));
    }
    return image;
}

FontRowImages::FontRowImages()
    : gate_(std::make_shared<Gate>())
{
    // One drawer: a second one loads another family at the same time, and holds the font database as long.
    pool_.setMaxThreadCount(1);
}

FontRowImages::~FontRowImages()
{
    pool_.clear();
    pool_.waitForDone();
}

QQuickImageResponse* FontRowImages::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto row = parseRowId(id);
    if (!row)
        return new FontRowResponse(QString(), {}, QSize(), pool_, gate_);
    return new FontRowResponse(std::move(row->first), std::move(row->second), requestedSize, pool_, gate_);
}

void FontRowImages::keepClearOf(QQuickWindow* window)
{
    // Direct: the signals come from the thread that makes the frames.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [gate = gate_] { gate->close(); },
        Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterRendering, window, [gate = gate_] { gate->open(); },
        Qt::DirectConnection);
}

} // namespace sorel::app
