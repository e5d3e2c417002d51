/*
 * Checks that compressed data is unpacked up to a cap, and that output over the cap and damaged
 * input raise different errors.
 */
#include "core/io/bounded_inflate.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(BoundedInflate, InflatesUpToItsCapAndRefusesBeyondOrDamaged)
{
    const QByteArray text = QByteArray("Psaume 23. ").repeated(1000);
    const QByteArray packed = qCompress(text, 9);
    EXPECT_EQ(inflateBounded(packed, CompressedForm::qtCompressed), text);
    // `qCompress` puts a four-byte length before the zlib stream, so dropping four bytes leaves
    // plain zlib.
    EXPECT_EQ(inflateBounded(QByteArrayView(packed).sliced(4), CompressedForm::zlib), text);
    EXPECT_EQ(inflateBounded(packed, CompressedForm::qtCompressed, text.size()), text); // exactly at the cap

    // The length written first is not trusted: a lying one changes nothing.
    QByteArray lying = packed;
    // Changes the highest byte of that length, which now announces about 2 GB for 11,000 bytes of
    // text.
    lying[0] = '\x7f';
    EXPECT_EQ(inflateBounded(lying, CompressedForm::qtCompressed), text);

    EXPECT_THROW(inflateBounded(packed, CompressedForm::qtCompressed, text.size() - 1), InflateLimitError);
    const struct {
        const char* what;
        QByteArray data;
    } damaged[] = {
        {"truncated", packed.left(packed.size() - 5)},
        {"trailing bytes", packed + "x"},
        {"not zlib", QByteArray(4, '\0') + "pas compressé"},
        {"too short", "ab"},
        {"empty", {}},
    };
    for (const auto& c : damaged) {
        try {
            inflateBounded(c.data, CompressedForm::qtCompressed);
            ADD_FAILURE() << c.what << " was inflated";
        } catch (const InflateLimitError&) {
            // The limit error is caught first, or the general handler below could swallow it
            // unnoticed.
            ADD_FAILURE() << c.what << " counted as too large";
        } catch (const InflateError&) {
        }
    }
}
