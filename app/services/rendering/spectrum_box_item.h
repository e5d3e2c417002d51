// The view of a spectrum element: animated frequency levels in one of the spectrum styles, filling the item.
// On an output it follows the audio the main window plays through the audio clock: the clock's spectrum file is
// read once per window engine (shared by every box of that window) and the levels at the clock's position are
// eased in at most once per 33 ms. Live previews with sample data animate demonstration levels while no audio
// plays; still previews show one fixed demonstration frame. The frame clock stops whenever nothing moves.
#pragma once

#include "core/models/spectrum/spectrum_motion.h"
#include "core/models/spectrum/spectrum_painter.h"

#include <QFutureWatcher>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorel {
class SpectrumCache;
}

namespace sorel::app {

class ItemFrameClock;

class SpectrumBoxItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SpectrumBox)
    // A style key; an unknown one draws as "barres".
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)
    // The palette's colours, first and last used.
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY styleChanged)
    // An AudioClock, or null for none.
    Q_PROPERTY(QVariant clock READ clock WRITE setClock NOTIFY inputsChanged)
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY inputsChanged)
    Q_PROPERTY(bool still READ still WRITE setStill NOTIFY inputsChanged)
    // The frame clock runs.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // The spectrum file of the clock is loaded.
    Q_PROPERTY(bool spectrumLoaded READ spectrumLoaded NOTIFY spectrumLoadedChanged)
public:
    explicit SpectrumBoxItem(QQuickItem* parent = nullptr);
    ~SpectrumBoxItem() override;

    QString style() const { return paint_.style; }
    void setStyle(const QString& style);
    QVariantList colors() const;
    void setColors(const QVariantList& colors);
    QVariant clock() const;
    void setClock(const QVariant& clock);
    bool demo() const { return inputs_.demo; }
    void setDemo(bool demo);
    bool still() const { return inputs_.still; }
    void setStill(bool still);
    bool running() const;
    bool spectrumLoaded() const { return motion_.hasSpectrum(); }

    const SpectrumLevels& levels() const { return motion_.levels(); }
    // The cache of spectrum files shared by the boxes of `item`'s engine.
    static SpectrumCache& cacheFor(const QQuickItem* item);

    void paint(QPainter* painter) override;

signals:
    void styleChanged();
    void inputsChanged();
    void runningChanged();
    void spectrumLoadedChanged();
    // Levels were stepped (about 30 times a second while the clock runs).
    void stepped();

protected:
    void componentComplete() override;

private:
    void applyInputs();
    void load();
    void tick(std::chrono::microseconds elapsed);
    void apply(SpectrumMotion::ClockChange change);
    void startClock();
    void stopClock();

    SpectrumPaint paint_;
    SpectrumBoxInputs inputs_;
    SpectrumMotion motion_;
    QString path_;
    std::unique_ptr<QFutureWatcher<std::optional<Spectrum>>> loading_;
    ItemFrameClock* clock_ = nullptr;
    bool wasRunning_ = false;
};

} // namespace sorel::app
