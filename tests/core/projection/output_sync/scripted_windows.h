// Output windows in memory for the synchronisation tests.
#pragma once

#include "core/json/json.h"
#include "core/services/projection/output_windows.h"

#include <functional>
#include <set>
#include <vector>

namespace sorel::test {

struct Call {
    OutputWindowType kind;
    QString method;
    QString output;
    Json arguments;
};

// Output windows in memory: every call is recorded and answered by `answer` (true, null for "ndi-start", false
// for a window that was never created), which may also throw.
class ScriptedWindows : public OutputWindows {
public:
    QCoro::Task<Json> show(QString outputId, Json arguments) override
    {
        known.insert(outputId);
        co_return respond({OutputWindowType::projection, QStringLiteral("show"), outputId, std::move(arguments)});
    }
    QCoro::Task<Json> startNdi(QString outputId, Json ndi, Json payload) override
    {
        known.insert(QStringLiteral("ndi/") + outputId);
        payload["ndi"] = std::move(ndi);
        co_return respond({OutputWindowType::ndi, QStringLiteral("ndi-start"), outputId, std::move(payload)});
    }
    QCoro::Task<Json> send(OutputWindowType kind, QString outputId, QString method, Json arguments) override
    {
        const QString key = kind == OutputWindowType::ndi ? QStringLiteral("ndi/") + outputId : outputId;
        if (!known.count(key)) {
            calls.push_back({kind, method, outputId, arguments});
            co_return Json(false);
        }
        co_return respond({kind, std::move(method), outputId, std::move(arguments)});
    }
    QCoro::Task<void> prepare(QString) override { co_return; }
    QCoro::Task<void> prepareNdi(QString) override { co_return; }
    QCoro::Task<void> hideAll() override { co_return; }
    void identify(std::vector<OutputDisplay> displays) override { identified.push_back(std::move(displays)); }
    void setOnClosed(std::function<void(const QString&)> handler) override { onClosed = std::move(handler); }

    Json respond(Call call)
    {
        calls.push_back(call);
        if (answer)
            return answer(call);
        return call.method == QLatin1String("ndi-start") ? Json(nullptr) : Json(true);
    }

    // The calls of one method, for one output when it is given.
    std::vector<Call> of(const char* method, const QString& output = {}) const
    {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.method == QLatin1String(method) && (output.isEmpty() || call.output == output))
                found.push_back(call);
        }
        return found;
    }

    std::vector<Call> calls;
    std::vector<std::vector<OutputDisplay>> identified;
    std::set<QString> known;
    std::function<Json(const Call&)> answer;
    std::function<void(const QString&)> onClosed;
};

} // namespace sorel::test
