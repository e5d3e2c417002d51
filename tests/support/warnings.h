// The journal lines of a test at warning level and above, kept while one `Warnings` lives.
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace sorel::test {

class Warnings {
public:
    Warnings()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                lines() << text;
        });
    }
    ~Warnings() { qInstallMessageHandler(previous_); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }

private:
    QtMessageHandler previous_;
};

} // namespace sorel::test
