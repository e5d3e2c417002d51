/*
 * Carries a method call from one end of a channel to the handler of the other and brings the
 * answer back. Arguments are checked and encoded in the caller's turn, then decoded after a pass
 * through the event loop, just before the handler runs. The ends refer to each other weakly, so a
 * call looks its peer up only when it is about to deliver. Failures of the channel itself are
 * raised as ChannelError.
 */
#include "core/app/method_channel.h"

#include <QDataStream>
#include <QIODevice>

#include <QCoro/QCoroTimer>

#include <chrono>

namespace sorel {

ChannelError::ChannelError(QString code, QString message)
    : ErrorOf(std::move(message))
    , code_(std::move(code))
{
}

namespace {

// Walks lists and maps to any depth, so one unsupported item refuses the whole value. An invalid
// QVariant counts as null and is accepted.
bool isChannelValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant& item : value.toList())
            if (!isChannelValue(item))
                return false;
        return true;
    case QMetaType::QVariantMap:
        for (const QVariant& item : value.toMap())
            if (!isChannelValue(item))
                return false;
        return true;
    // A SharedChannelJson also ends here, which is why it cannot travel inside a list or map, nor
    // as an answer.
    default:
        return false;
    }
}

} // namespace

QByteArray encodeChannelValue(const QVariant& value)
{
    if (!isChannelValue(value))
        throw ChannelError(QStringLiteral("invalid-argument"),
                           QStringLiteral("Valeur impossible à transmettre (%1)").arg(QString::fromUtf8(value.typeName())));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Must be the same version as in decodeChannelValue, since the layout of a streamed QVariant
    // depends on it.
    out.setVersion(QDataStream::Qt_6_4);
    out << value;
    return bytes;
}

QVariant decodeChannelValue(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    QVariant value;
    in >> value;
    // Truncated bytes show up in the stream status. The type is checked again because a stream can
    // hold QVariant types that this codec refuses.
    if (in.status() != QDataStream::Ok || !isChannelValue(value))
        throw ChannelError(QStringLiteral("invalid-argument"), QStringLiteral("Message de canal illisible"));
    return value;
}

QVariant copyChannelValue(const QVariant& value)
{
    return decodeChannelValue(encodeChannelValue(value));
}

// The pointer leads into the storage of `arguments`, so it is valid only while that variant lives
// unchanged.
const SharedChannelJson* sharedChannelJson(const QVariant& arguments)
{
    if (arguments.metaType() != QMetaType::fromType<SharedChannelJson>())
        return nullptr;
    return static_cast<const SharedChannelJson*>(arguments.constData());
}

MethodChannelPair makeMethodChannel(const QString& name)
{
    MethodChannelPair pair{std::make_shared<MethodChannelEnd>(name), std::make_shared<MethodChannelEnd>(name)};
    // Weak on both sides: strong links would form a cycle and keep both ends alive for good.
    pair.first->peer_ = pair.second;
    pair.second->peer_ = pair.first;
    return pair;
}

MethodChannelEnd::MethodChannelEnd(QString name)
    : name_(std::move(name))
{
}

void MethodChannelEnd::setHandler(MethodHandler handler)
{
    handler_ = std::move(handler);
}

void MethodChannelEnd::clearHandler()
{
    handler_ = nullptr;
}

QCoro::Task<QVariant> MethodChannelEnd::invoke(QString method, QVariant arguments)
{
    // A shared value cannot change under either side: it goes as it is. Anything else is copied.
    const SharedChannelJson* shared = sharedChannelJson(arguments);
    if (shared && !shared->value)
        throw ChannelError(QStringLiteral("invalid-argument"), QStringLiteral("Valeur impossible à transmettre (vide)"));
    // Encoded before the first suspension, so later changes to the caller's value do not reach the
    // handler.
    const QByteArray sent = shared ? QByteArray() : encodeChannelValue(arguments);
    // This end may be destroyed during the wait, so what is needed afterwards is copied now and no
    // member is read past the suspension.
    const QString channel = name_;
    std::weak_ptr<MethodChannelEnd> peerRef = peer_;
    // The other side answers on a later turn of the event loop, as a separate engine would.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The lock holds the peer until the call ends. The handler is looked up only now, so one
    // installed during the wait still serves the call.
    auto peer = peerRef.lock();
    if (!peer || !peer->handler_)
        throw ChannelError(QStringLiteral("missing-handler"),
                           QStringLiteral("Aucun gestionnaire pour « %1 » sur le canal %2").arg(method, channel));
    // A copy keeps the handler and its captures alive while it is suspended, even if clearHandler
    // or setHandler replaces it meanwhile.
    MethodHandler handler = peer->handler_;
    QVariant received = shared ? arguments : decodeChannelValue(sent);
    auto answering = handler(method, std::move(received));
    const QVariant answer = co_await answering;
    co_return copyChannelValue(answer);
}

namespace {
// Owns the call in its own frame until it ends. Refused arguments surface at the co_await too, so
// they are dropped like a handler's failure.
QCoro::Task<> sendDetached(QCoro::Task<QVariant> call)
{
    try {
        co_await call;
    } catch (const std::exception&) {
        // Sent without waiting for an answer: a failure has no one to reach.
    }
}
} // namespace

void MethodChannelEnd::send(QString method, QVariant arguments)
{
    sendDetached(invoke(std::move(method), std::move(arguments)));
}

} // namespace sorel
