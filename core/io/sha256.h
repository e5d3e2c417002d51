// SHA-256 of data fed in pieces, through the system's libcrypto: Qt's own digest runs at about a fifteenth of its
// speed, which a 200 MB update bundle or a large content package would make the user wait for.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace sorel {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    // The lower-case hexadecimal digest of everything added; the object is spent afterwards.
    QString hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace sorel
