// Named method channels between two sides that share no objects: the runner and an engine, or two windows' engines.
//
// A channel has two ends. Each end may install one handler and may invoke methods on the other end. Values are
// JSON-compatible (null, bool, integers, reals, text, lists, maps, bytes) and are copied through the standard
// codec on the way in and on the way out, so neither side ever holds the other's mutable objects. One kind of
// argument is not copied: a `SharedChannelJson`, a JSON value that nobody can change once made, reaches the
// handler as the very value sent (both sides then hold it, read-only), so a large payload is built once and
// never encoded, decoded or converted on the way. Answers are always copied. Invocations are asynchronous: the
// handler runs on a later turn of the event loop, never inside the caller's stack.
#pragma once

#include "core/error.h"
#include "core/json/json_fwd.h"

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel {

// The failure of a channel call: `code` is "missing-handler" when the other end has no handler (or is gone),
// "invalid-argument" for a value the codec cannot carry, "not-implemented" for an unknown method, or the code
// that the handler raised.
class ChannelError : public ErrorOf<ChannelError> {
public:
    ChannelError(QString code, QString message);
    QString code() const { return code_; }

private:
    QString code_;
};

// The standard codec: a value's bytes, and the value read back from them. Both throw ChannelError
// ("invalid-argument") for a value that is not JSON-compatible.
QByteArray encodeChannelValue(const QVariant& value);
QVariant decodeChannelValue(const QByteArray& bytes);
// A deep copy through the codec.
QVariant copyChannelValue(const QVariant& value);

using MethodHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

// An immutable JSON value handed to the other end as it is (see above); a null `value` is refused like any value
// the codec cannot carry. Only as the whole argument of a call, never inside a list or map.
struct SharedChannelJson {
    std::shared_ptr<const Json> value;
};

// The argument as a shared JSON value, when it is one.
const SharedChannelJson* sharedChannelJson(const QVariant& arguments);

class MethodChannelEnd;

// Creates the two ends of one channel. Both ends belong to the user-interface thread; ends live as long as someone
// holds them, and an end whose peer is gone answers every call with "missing-handler".
struct MethodChannelPair {
    std::shared_ptr<MethodChannelEnd> first;
    std::shared_ptr<MethodChannelEnd> second;
};
MethodChannelPair makeMethodChannel(const QString& name);

class MethodChannelEnd {
public:
    explicit MethodChannelEnd(QString name);

    QString name() const { return name_; }
    void setHandler(MethodHandler handler);
    void clearHandler();
    bool hasHandler() const { return static_cast<bool>(handler_); }

    // Invokes `method` on the other end and gives its answer; throws ChannelError.
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {});
    // Sends `method` without waiting for an answer (a failure is dropped).
    void send(QString method, QVariant arguments = {});

private:
    friend MethodChannelPair makeMethodChannel(const QString& name);

    QString name_;
    MethodHandler handler_;
    std::weak_ptr<MethodChannelEnd> peer_;
};

} // namespace sorel

Q_DECLARE_METATYPE(sorel::SharedChannelJson)
