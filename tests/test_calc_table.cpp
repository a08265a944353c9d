// The table of preferred values.
#include <gtest/gtest.h>

#include "app/calc.h"
#include "tests/support.h"

namespace {

using CalcTable = test::TableTest;

TEST_F(CalcTable, TellingEntries)
{
    const double *table = SelectionState.value_table;
    // Each entry is its nominal value plus 1e-9: 0.1 ohm is held as 0.100000001, and 2.4 as
    // 2.4000000010000004 after rounding.
    EXPECT_EQ(table[0], 0.100000001);
    EXPECT_EQ(table[24], 1.000000001);
    EXPECT_EQ(table[25], 1.1000000010000002);
    EXPECT_EQ(table[33], 2.4000000010000004);
    EXPECT_EQ(table[143], 91000.000000001);
}

TEST_F(CalcTable, EveryEntryIsItsNominalValuePlusTheOffset)
{
    static const int e24[24] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                                33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
    static const double scale[6] = {0.01, 0.1, 1.0, 10.0, 100.0, 1000.0};
    for (int index = 0; index < CALC_TABLE_SIZE; index++) {
        // Index 33 gives e24[9] = 24 times scale[1] = 0.1, that is 2.4. The offset is added to the
        // product in this order to match the table bit for bit.
        const double expected = 1e-9 + (double(e24[index % 24]) * scale[index / 24]);
        EXPECT_EQ(SelectionState.value_table[index], expected) << "entry " << index;
    }
}

TEST_F(CalcTable, StrictlyAscending)
{
    for (int index = 1; index < CALC_TABLE_SIZE; index++) {
        EXPECT_LT(SelectionState.value_table[index - 1], SelectionState.value_table[index])
            << "entry " << index;
    }
}

} // namespace
