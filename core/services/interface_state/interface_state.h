// The layout state shared between pages: the section sidebar (open, width), the songbook divider and the floating
// return window. The widths are kept in the profile's "interface" state, merged with the keys of its other owners;
// the open state and the return window last only while the program runs.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

namespace sorel {

class StateStore;

inline const QString kInterfaceStateKey = QStringLiteral("interface");

class SidebarController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
public:
    using QObject::QObject;
    bool isOpen() const { return open_; }
    Q_INVOKABLE bool toggle();
signals:
    void changed();

private:
    bool open_ = true;
};

// A length in logical pixels kept within bounds, read from and saved into one member of the "interface" state.
class StoredLengthController : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY changed)
public:
    // `store` may be null (no profile store): then nothing is read or saved.
    StoredLengthController(StateStore* store, QString member, double initial, double min, double max,
        QObject* parent = nullptr);
    double value() const { return value_; }
    Q_INVOKABLE double resize(double wanted);
    Q_INVOKABLE void save();
signals:
    void changed();

private:
    void readStored();

    QPointer<StateStore> store_;
    QString member_;
    double value_;
    double min_;
    double max_;
    bool touched_ = false; // a resize before the stored value arrived wins over it
};

// The width a section shows its sidebar at in `available` pixels: the stored width, at least 220 and at most
// the available width less 240 for the content, that upper limit never below 160 (and winning over the lower
// one in sections narrower than 460).
double shownSidebarWidth(double stored, double available);

class SidebarWidthController : public StoredLengthController {
    Q_OBJECT
public:
    explicit SidebarWidthController(StateStore* store, QObject* parent = nullptr)
        : StoredLengthController(store, QStringLiteral("sidebarWidth"), 300, 220, 520, parent)
    {
    }
    Q_INVOKABLE double shownWidth(double stored, double available) const { return shownSidebarWidth(stored, available); }
};

class SongbookSplitController : public StoredLengthController {
    Q_OBJECT
public:
    explicit SongbookSplitController(StateStore* store, QObject* parent = nullptr)
        : StoredLengthController(store, QStringLiteral("songbookSplit"), 220, 52, 2000, parent)
    {
    }
};

struct ReturnWindowState {
    bool pinned = false;
    std::optional<QPointF> position;
    double width = 360;
    double screenHeight = 200;

    struct Changes {
        std::optional<bool> pinned;
        std::function<std::optional<QPointF>()> position;
        std::optional<double> width;
        std::optional<double> screenHeight;
    };
    ReturnWindowState copyWith(const Changes& changes) const;
    bool operator==(const ReturnWindowState&) const = default;
};

class ReturnWindowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const ReturnWindowState& state() const { return state_; }
    void move(QPointF point);
    void resize(double screenHeight, double width);
    void togglePin(QPointF current);
signals:
    void changed();

private:
    void publish(ReturnWindowState next);
    ReturnWindowState state_;
};

} // namespace sorel
