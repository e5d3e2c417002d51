// `.bas` documents: their bytes belong to the server, which encodes the content we send and decodes the bytes we
// hand back. The codec turns the API's failures into what the user is told: a refused document is a format error
// with the server's explanation; a missing sign-in or connection is one French sentence each.
#pragma once

#include "core/app/providers.h"
#include "core/error.h"
#include "core/models/songbooks/bas_file.h"

#include <QByteArray>
#include <QList>

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel {

class ApiClient;

// The server refused the content or the document; the message is the server's.
class BasFormatError : public ErrorOf<BasFormatError> {
public:
    using ErrorOf::ErrorOf;
};

class BasCodec {
public:
    virtual ~BasCodec() = default;
    // One document per file, in the same order.
    virtual QCoro::Task<QList<QByteArray>> encode(QList<BasFile> files) = 0;
    virtual QCoro::Task<BasFile> decode(QByteArray bytes) = 0;
};

class ServerBasCodec : public BasCodec {
public:
    explicit ServerBasCodec(std::shared_ptr<ApiClient> api);
    // An empty list makes no request, so it works offline and signed out.
    QCoro::Task<QList<QByteArray>> encode(QList<BasFile> files) override;
    QCoro::Task<BasFile> decode(QByteArray bytes) override;

private:
    std::shared_ptr<ApiClient> api_;
};

// The codec over the profile's API client, rebuilt with it.
const Provider<BasCodec>& basCodecProvider();

} // namespace sorel
