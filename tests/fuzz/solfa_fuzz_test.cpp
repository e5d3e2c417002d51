// Random damage to a full score file, read under the address, undefined-behaviour and float-cast sanitizers: every
// outcome is a JsonReadError or a document of the normalised shape whose written form reads back to itself.
#include "core/json/json.h"
#include "core/models/solfa/solfa_doc.h"

#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/fuzz.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>
#include <random>

using namespace sorel;

namespace {

QByteArray fullFixture()
{
    QFile file(QStringLiteral(SOREL_TEST_DATA "/full.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Reads a document and checks what came out; a refusal is a JsonReadError, which the caller allows.
void readAndCheck(const Json& value, const char* origin)
{
    const auto doc = SolfaDoc::fromJson(value);
    const std::string fault = test::solfaShapeFault(*doc);
    if (!fault.empty()) {
        ADD_FAILURE() << origin << " : " << fault << " sur " << value.dump();
        return;
    }
    const Json written = doc->toJson();
    if (SolfaDoc::fromJson(written)->toJson() != written)
        ADD_FAILURE() << origin << " : la forme écrite ne se relit pas à l'identique : " << written.dump();
}

// Values that readers have to survive in any place.
Json hostileValue(std::mt19937& random)
{
    switch (random() % 12) {
    case 0:
        return "x";
    case 1:
        return 1e300;
    case 2:
        return -1;
    case 3:
        return -1e300;
    case 4:
        return nullptr;
    case 5:
        return Json::array();
    case 6:
        return Json::object();
    case 7:
        return true;
    case 8:
        return 2.5;
    case 9:
        return "99999999999";
    case 10:
        return std::uint64_t(18446744073709551615u);
    default: {
        Json row = Json::array();
        for (int i = 0; i < 10000; ++i)
            row.push_back("d");
        return row;
    }
    }
}

// Every node of a document (the root included), in document order.
void collectNodes(Json& node, std::vector<Json*>& nodes)
{
    nodes.push_back(&node);
    if (node.is_array())
        for (Json& item : node)
            collectNodes(item, nodes);
    else if (node.is_object())
        for (auto& [key, member] : node.items())
            collectNodes(member, nodes);
}

template <typename Keep>
Json* randomNodeWhere(Json& root, std::mt19937& random, Keep keep)
{
    std::vector<Json*> nodes;
    collectNodes(root, nodes);
    std::erase_if(nodes, [&](const Json* node) { return !keep(*node); });
    return nodes.empty() ? nullptr : nodes[random() % nodes.size()];
}

// One edit: any node replaced by a hostile value, a number replaced by a negative, huge or half value, a map given
// a key that is no index or a negative one, or a list given one more item.
void mutateStructure(Json& root, std::mt19937& random)
{
    switch (random() % 4) {
    case 0:
        if (Json* node = randomNodeWhere(root, random, [](const Json&) { return true; }))
            *node = hostileValue(random);
        break;
    case 1:
        if (Json* number = randomNodeWhere(root, random, [](const Json& n) { return n.is_number(); })) {
            const double values[] = {-1, -2, 1e300, -1e300, 2.5, 2147483648.0};
            *number = values[random() % 6];
        }
        break;
    case 2:
        if (Json* map = randomNodeWhere(root, random, [](const Json& n) { return n.is_object() && !n.empty(); }))
            (*map)[random() % 2 ? "99999999999" : "-1"] = Json((*map).front());
        break;
    default:
        if (Json* list = randomNodeWhere(root, random, [](const Json& n) { return n.is_array() && !n.empty(); }))
            list->push_back(random() % 2 ? Json((*list)[random() % list->size()]) : hostileValue(random));
        break;
    }
}

} // namespace

TEST(SolfaFuzz, StructuralDamageEndsInARefusalOrAConsistentScore)
{
    const Json full = json::parse(fullFixture());
    std::mt19937 random(61);
    for (int round = 0; round < 3000; ++round) {
        Json damaged = full;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e)
            mutateStructure(damaged, random);
        try {
            readAndCheck(damaged, "structure");
        } catch (const JsonReadError&) {
        }
        if (HasFailure())
            return;
    }
}

TEST(SolfaFuzz, ByteDamageEndsInARefusalOrAConsistentScore)
{
    test::fuzz<JsonReadError>(
        fullFixture(), [](const QByteArray& bytes) { readAndCheck(json::parse(bytes), "octets"); }, 61);
}
