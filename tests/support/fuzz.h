// Bounded random mutation of importer fixtures: every reader of outside files must end with its result or its
// refusal, never with another error, a crash or a hang.
#pragma once

#include "core/services/importers/import_format_error.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace sorel::test {

inline QByteArray mutated(QByteArray bytes, std::mt19937& random)
{
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; ++e) {
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random() % quint32(bytes.size()));
        switch (random() % 5) {
        case 0:
            if (!bytes.isEmpty())
                bytes[at] = char(random());
            break;
        case 1:
            bytes.insert(at, char(random()));
            break;
        case 2:
            bytes.remove(at, qsizetype(random() % 16));
            break;
        case 3:
            bytes.insert(at, bytes.mid(qsizetype(random() % quint32(bytes.size() + 1)), qsizetype(random() % 64)));
            break;
        default:
            // Characters that the readers give meaning to.
            bytes.insert(at, "<>[]{}:#=/\n\r\"&;.|_-"[random() % 20]);
            break;
        }
    }
    return bytes;
}

// Feeds `read` mutations of `seed`: any outcome but a result or `Allowed` is a fault. SOREL_FUZZ_SECONDS runs for
// that long instead of the fixed number of rounds.
template <typename Allowed = ImportFormatError, typename Read>
void fuzz(const QByteArray& seed, Read read, std::uint32_t seedValue)
{
    std::mt19937 random(seedValue);
    const qint64 seconds = qEnvironmentVariableIntValue("SOREL_FUZZ_SECONDS");
    const QDeadlineTimer deadline(seconds * 1000);
    for (int round = 0; seconds > 0 ? !deadline.hasExpired() : round < 400; ++round) {
        const QByteArray input = mutated(seed, random);
        try {
            read(input);
        } catch (const Allowed&) {
        } catch (const std::exception& error) {
            ADD_FAILURE() << "erreur inattendue : " << error.what() << " sur " << input.toBase64().constData();
            return;
        }
    }
}

} // namespace sorel::test
