// The pose of one shown element of a template layer at the time drawn, as the element's view reads it. Its row
// keeps one for its whole life and each new pose changes its values in place, so that a playback makes no script
// value at each frame (the script heap's collection would stop a frame every second) and each binding of the view
// is read again only when what it reads changes.
#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QVariant>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorel::app {

class ElementPose : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Une pose vient d'un calque de modèle.")
    // From the element's box to its place: skew, scales and rotation about its centre, then its offset.
    Q_PROPERTY(QMatrix4x4 matrix READ matrix NOTIFY matrixChanged)
    Q_PROPERTY(double opacity READ opacity NOTIFY opacityChanged)
    Q_PROPERTY(double blur READ blur NOTIFY blurChanged)
    // How far the element is revealed: typed in, wiped, through an iris or under a wave.
    Q_PROPERTY(double typed READ typed NOTIFY revealChanged)
    Q_PROPERTY(int typeMode READ typeMode NOTIFY revealChanged)
    Q_PROPERTY(bool wiped READ wiped NOTIFY revealChanged)
    Q_PROPERTY(double wipeWidth READ wipeWidth NOTIFY revealChanged)
    Q_PROPERTY(double wipeHeight READ wipeHeight NOTIFY revealChanged)
    Q_PROPERTY(double irisRadius READ irisRadius NOTIFY revealChanged)
    Q_PROPERTY(bool waveOn READ waveOn NOTIFY revealChanged)
    Q_PROPERTY(QVector4D wave READ wave NOTIFY revealChanged)
    // The time an effect follows; undefined for every other element, which changes only with its pose.
    Q_PROPERTY(QVariant effectMs READ effectMs NOTIFY effectMsChanged)
public:
    // The element at rest: in its box, opaque, sharp and wholly revealed.
    struct Values {
        QMatrix4x4 matrix;
        double opacity = 1;
        double blur = 0;
        double typed = 1;
        int typeMode = 0;
        bool wiped = false;
        double wipeWidth = 0;
        double wipeHeight = 0;
        double irisRadius = -1;
        bool waveOn = false;
        QVector4D wave;
        std::optional<double> effectMs;
        bool operator==(const Values&) const = default;
    };

    explicit ElementPose(QObject* parent = nullptr);

    void set(const Values& values);

    QMatrix4x4 matrix() const { return values_.matrix; }
    double opacity() const { return values_.opacity; }
    double blur() const { return values_.blur; }
    double typed() const { return values_.typed; }
    int typeMode() const { return values_.typeMode; }
    bool wiped() const { return values_.wiped; }
    double wipeWidth() const { return values_.wipeWidth; }
    double wipeHeight() const { return values_.wipeHeight; }
    double irisRadius() const { return values_.irisRadius; }
    bool waveOn() const { return values_.waveOn; }
    QVector4D wave() const { return values_.wave; }
    QVariant effectMs() const { return values_.effectMs ? QVariant(*values_.effectMs) : QVariant(); }

signals:
    void matrixChanged();
    void opacityChanged();
    void blurChanged();
    void revealChanged();
    void effectMsChanged();

private:
    Values values_;
};

} // namespace sorel::app
