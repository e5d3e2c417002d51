// Random damage to a full score file, read under the address, undefined-behaviour and float-cast sanitizers: every
// outcome is a JsonReadError or a document of the normalised shape whose written form reads back to itself.
#include "core/json/json.h"
#include "core/models/solfa/solfa_doc.h"

#include "tests/core/solfa/solfa_shape.h"
#include "tests/support/fuzz.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iterator>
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

// A node reached by walking from the root through random members and items.
Json& randomNode(Json& root, std::mt19937& random)
{
    Json* node = &root;
    while ((node->is_object() || node->is_array()) && !node->empty() && random() % 5 != 0) {
        const auto index = random() % node->size();
        if (node->is_array()) {
            node = &(*node)[index];
        } else {
            auto it = node->begin();
            std::advance(it, index);
            node = &it.value();
        }
    }
    return *node;
}

void mutateStructure(Json& root, std::mt19937& random)
{
    Json& node = randomNode(root, random);
    switch (random() % 4) {
    case 0:
        node = hostileValue(random);
        break;
    case 1:
        // Map keys that are no index, or a negative one.
        if (node.is_object())
            node[random() % 2 ? "99999999999" : "-1"] = node.empty() ? hostileValue(random) : Json(node.front());
        else
            node = hostileValue(random);
        break;
    case 2:
        if (node.is_array())
            node.push_back(node.empty() ? hostileValue(random) : Json(node[random() % node.size()]));
        else
            node = hostileValue(random);
        break;
    default:
        if (node.is_array() && !node.empty())
            node[random() % node.size()] = hostileValue(random);
        else
            node = hostileValue(random);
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
