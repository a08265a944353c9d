// The pair search and the ten-resistor array search: worked examples, the
// choice among near-equal candidates, and every entry from -5000 to 5000
// against a second, independently written search.
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "app/calc.h"
#include "tests/support.h"

namespace {

struct Mode {
    const char *name;
    int32_t series_step;
    int32_t index_floor;
};

// The by_mode columns in pair_rows and the expected arrays below are indexed in this same order.
const Mode pair_modes[4] = {
    {"E24", 1, 0},
    {"E12", 2, 0},
    {"1R+", 1, 23},
    {"1R+ E12", 2, 23},
};

// Only the two admission settings change. Every other field keeps what the fixture or an earlier
// search left in it.
void set_mode(const Mode &mode)
{
    SelectionState.series_step = mode.series_step;
    SelectionState.index_floor = mode.index_floor;
}

// As the driver does before each search.
void pair_search(double wanted_ma)
{
    SelectionState.wanted_ma = wanted_ma;
    // Starting actual_ma at zero matches the reference searches below, whose best stored current
    // also starts at 0.0.
    SelectionState.actual_ma = 0.0;
    calc_pair_search();
}

void array_search(double wanted_ma)
{
    // Same preparation as pair_search. The array search then keeps only the magnitude of
    // wanted_ma, as ArrayTable checks.
    SelectionState.wanted_ma = wanted_ma;
    SelectionState.actual_ma = 0.0;
    calc_array_search();
}

std::string fixed(const char *format, double value)
{
    // Formats one double through a printf format so that results can be compared as text at a
    // fixed number of decimals; snprintf truncates anything past 63 characters.
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

double ohms(int32_t index)
{
    return SelectionState.value_table[index];
}

// The current of two table entries, computed as the search computes it.
double pair_current(int32_t i, int32_t j, bool parallel)
{
    // The additions run in this order, j's reciprocal added to i's, because the tests compare bit
    // for bit with EXPECT_EQ and another order can change the last bit. Callers pass the larger
    // index as i. Entries 117 and 100 are 7500 and 1500 ohm, 1250 ohm in parallel, which gives
    // 0.9999999999994224 rather than exactly 1.
    if (parallel) {
        const double a = 1.0 / ohms(i);
        const double b = (1.0 / ohms(j)) + a;
        return 1250.0 * b;
    }
    // Series: 1250 over the summed resistance. Negative wanted currents in these tests select this
    // branch.
    return 1250.0 / (ohms(i) + ohms(j));
}

// The current of ten entries in parallel, summed from element 0 on.
double array_current(const int32_t (&index)[CALC_ARRAY_SIZE])
{
    // Each later reciprocal is added in front of the running sum, in the same order as the search,
    // so rounding matches and actual_ma can be compared exactly. Ten equal resistors of R ohm give
    // 12500 / R, e.g. ten of 13 ohm give 961.5384615.
    double sum = 1.0 / ohms(index[0]);
    for (int k = 1; k < CALC_ARRAY_SIZE; k++) {
        sum = (1.0 / ohms(index[k])) + sum;
    }
    return 1250.0 * sum;
}

double stored_form(double current_ma)
{
    // Scales to millionths, adds one half and scales back without truncating, so the result sits
    // about 5e-7 above the raw current: 0.9999999999994224 becomes 1.0000004999994223, and
    // 132.8124999874512 becomes 132.8125004874512, which prints as 132.813 instead of 132.812.
    return ((1000000.0 * current_ma) + 0.5) / 1000000.0;
}

using CalcSearch = test::TableTest;

// ---------------------------------------------------------------- pairs

struct PairResult {
    // Expected pair_index[0], the lower table index of the chosen pair.
    int32_t low;
    // Expected pair_index[1], the higher index; equal to low when one entry is used twice.
    int32_t high;
    const char *actual; // actual_ma to seven decimals
};

struct PairRow {
    // Positive values ask for a pair in parallel, negative ones for a pair in series; the
    // magnitude is the wanted current.
    int wanted;
    PairResult by_mode[4]; // E24, E12, 1R+, 1R+ E12
};

// First row: entries 100 and 117 are 1500 and 7500 ohm, 1250 ohm in parallel, 1250 / 1250 = 1 mA,
// printed from its stored form as 1.0000005. With the 1R+ floor the lowest admissible entry is 24,
// 1 ohm. A pair therefore reaches at most 1 || 1 = 0.5 ohm, 2500 mA, or 1 + 1 = 2 ohm, 625 mA in
// series, as the 5000, -1000 and -5000 rows show.
const PairRow pair_rows[] = {
    {1, {{100, 117, "1.0000005"}, {100, 118, "0.9857729"}, {100, 117, "1.0000005"}, {100, 118, "0.9857729"}}},
    {100, {{52, 69, "100.0000005"}, {52, 70, "98.5772363"}, {52, 69, "100.0000005"}, {52, 70, "98.5772363"}}},
    {350, {{37, 88, "349.8817971"}, {40, 52, "349.2907806"}, {37, 88, "349.8817971"}, {40, 52, "349.2907806"}}},
    {1000, {{28, 45, "999.9999999"}, {28, 46, "985.7723576"}, {28, 45, "999.9999999"}, {28, 46, "985.7723576"}}},
    {1250, {{25, 49, "1249.9999995"}, {26, 44, "1225.4901957"}, {25, 49, "1249.9999995"}, {26, 44, "1225.4901957"}}},
    {5000, {{11, 28, "4999.9999861"}, {10, 38, "4950.1424334"}, {24, 24, "2499.9999980"}, {24, 24, "2499.9999980"}}},
    {-1, {{76, 97, "1.0000005"}, {66, 98, "0.9952234"}, {76, 97, "1.0000005"}, {66, 98, "0.9952234"}}},
    {-20, {{17, 67, "19.9968010"}, {44, 66, "19.9044591"}, {44, 66, "19.9044591"}, {44, 66, "19.9044591"}}},
    {-350, {{11, 36, "347.2222225"}, {30, 30, "347.2222225"}, {26, 33, "347.2222225"}, {30, 30, "347.2222225"}}},
    {-1000, {{4, 25, "999.9999989"}, {10, 24, "984.2519675"}, {24, 24, "624.9999999"}, {24, 24, "624.9999999"}}},
    {-5000, {{2, 3, "4999.9999605"}, {2, 4, "4629.6295958"}, {24, 24, "624.9999999"}, {24, 24, "624.9999999"}}},
};

TEST_F(CalcSearch, PairTable)
{
    for (const PairRow &row : pair_rows) {
        for (int m = 0; m < 4; m++) {
            SCOPED_TRACE(std::to_string(row.wanted) + " mA, " + pair_modes[m].name);
            set_mode(pair_modes[m]);
            // Stale results of an earlier search must not matter.
            SelectionState.pair_index[0] = 143;
            SelectionState.pair_index[1] = 7;
            pair_search(row.wanted);
            EXPECT_EQ(SelectionState.pair_index[0], row.by_mode[m].low);
            EXPECT_EQ(SelectionState.pair_index[1], row.by_mode[m].high);
            EXPECT_EQ(fixed("%.7f", SelectionState.actual_ma), row.by_mode[m].actual);
            // The pair search leaves wanted_ma as given, sign included, unlike the array search.
            EXPECT_EQ(SelectionState.wanted_ma, double(row.wanted));
        }
    }
}

TEST_F(CalcSearch, ExactCombinationComputesJustBelowAndIsStoredAbove)
{
    pair_search(1);
    // The raw current of 1500 || 7500 ohm lands a fraction below 1 mA, and the stored form lifts
    // it above 1, so actual_ma can exceed the wanted current.
    EXPECT_EQ(pair_current(117, 100, true), 0.9999999999994224);
    EXPECT_EQ(SelectionState.actual_ma, 1.0000004999994223);
    EXPECT_GT(SelectionState.actual_ma, 1.0);
}

// An earlier pair that is kept against a later, slightly higher one.
struct NearTie {
    // Each entry holds both currents exactly. The test can then prove that the later pair is
    // higher by less than 5e-7 yet still within the wanted current, so that a plain maximum would
    // take it.
    int wanted;
    int32_t kept_low, kept_high;
    double kept_ma;
    int32_t later_low, later_high;
    double later_ma;
};

const NearTie near_ties[] = {
    // 1.1 with 11 ohm against 2 with 2 ohm.
    {1250, 25, 49, 1249.9999989566115, 31, 31, 1249.999999375},
    // 0.75 with 1.5 ohm against 1 with 1 ohm.
    {2501, 21, 28, 2499.999997222222, 24, 24, 2499.9999974999996},
    // 0.11 + 0.16 ohm against 0.12 + 0.15 ohm, one bit higher.
    {-4807, 1, 5, 4629.629595336077, 2, 4, 4629.629595336078},
};

TEST_F(CalcSearch, EarlierPairKeptAgainstSlightlyHigherLaterOne)
{
    for (const NearTie &tie : near_ties) {
        SCOPED_TRACE(std::to_string(tie.wanted) + " mA");
        // Same sign rule as the search: positive means parallel.
        const bool parallel = tie.wanted > 0;
        const double kept = pair_current(tie.kept_high, tie.kept_low, parallel);
        const double later = pair_current(tie.later_high, tie.later_low, parallel);
        EXPECT_EQ(kept, tie.kept_ma);
        EXPECT_EQ(later, tie.later_ma);
        // These three checks establish that a plain highest-not-above choice would prefer the
        // later pair, so the expectations after the search really test the allowance.
        EXPECT_GT(later, kept);
        EXPECT_LT(later - kept, 5e-7);
        EXPECT_LE(later, double(tie.wanted > 0 ? tie.wanted : -tie.wanted));

        pair_search(tie.wanted);
        EXPECT_EQ(SelectionState.pair_index[0], tie.kept_low);
        EXPECT_EQ(SelectionState.pair_index[1], tie.kept_high);
        // actual_ma holds the stored form of the kept pair's current, not the raw value.
        EXPECT_EQ(SelectionState.actual_ma, stored_form(kept));
    }
}

TEST_F(CalcSearch, SeriesPairsOfOneTotalGoToTheFirstVisited)
{
    // 0.3 + 3.3, 1.2 + 2.4, 1.6 + 2.0 and 1.8 + 1.8 ohm all make 3.6 ohm.
    const int32_t pairs[4][2] = {{11, 36}, {26, 33}, {29, 31}, {30, 30}};
    for (const auto &pair : pairs) {
        // Their currents differ only in the last bits, within 1e-12, so the choice among them
        // comes down to the order in which pairs are visited.
        EXPECT_NEAR(pair_current(pair[1], pair[0], false), 347.222222029321, 1e-12);
    }
    // Pairs are visited with the larger entry from the top down, so the first admissible one wins.
    // In E24 that is 36 with 11. With the 1R+ floor entry 11 is gone, leaving 33 with 26. In E12
    // only 30 + 30 has two even indices.
    const int32_t expected[4][2] = {{11, 36}, {30, 30}, {26, 33}, {30, 30}};
    for (int m = 0; m < 4; m++) {
        SCOPED_TRACE(pair_modes[m].name);
        set_mode(pair_modes[m]);
        pair_search(-350);
        EXPECT_EQ(SelectionState.pair_index[0], expected[m][0]);
        EXPECT_EQ(SelectionState.pair_index[1], expected[m][1]);
    }
}

TEST_F(CalcSearch, StoredFormDecidesTheThirdDecimal)
{
    pair_search(133);
    EXPECT_EQ(SelectionState.pair_index[0], 48);
    EXPECT_EQ(SelectionState.pair_index[1], 77);
    // Entries 48 and 77 are 10 and 160 ohm, 160/17 ohm in parallel, 132.8125 mA in exact
    // arithmetic. The raw double falls just below the half and prints 132.812, while the stored
    // form crosses it and prints 132.813.
    EXPECT_EQ(pair_current(77, 48, true), 132.8124999874512);
    EXPECT_EQ(SelectionState.actual_ma, 132.8125004874512);
    EXPECT_EQ(fixed("%0.3f", SelectionState.actual_ma), "132.813");
    EXPECT_EQ(fixed("%0.3f", pair_current(77, 48, true)), "132.812");
}

// A second pair search, written from the rules rather than from the loop:
// every pair of admissible entries once, larger entry first, in the order
// the search first meets it, with its current; then a pick over that list.
struct Candidate {
    // The higher table index; for an entry paired with itself it equals smaller.
    int32_t larger;
    int32_t smaller;
    double current_ma;
};

int collect_pairs(const Mode &mode, bool parallel, std::vector<Candidate> &out)
{
    std::vector<int32_t> admissible; // highest index first
    // Walking down from the top entry lists admissible indices in the order the search meets them,
    // with the same floor and step test as the modes.
    for (int32_t index = CALC_TABLE_SIZE - 1; index >= 0; index--) {
        if (index > mode.index_floor && (CALC_TABLE_SIZE - index) % mode.series_step == 0) {
            admissible.push_back(index);
        }
    }
    out.clear();
    for (size_t a = 0; a < admissible.size(); a++) {
        // b starts at a, so each unordered pair, an entry with itself included, appears once with
        // its larger index first. n admissible entries give n(n+1)/2 candidates, 10296 for the 143
        // of E24.
        for (size_t b = a; b < admissible.size(); b++) {
            out.push_back({admissible[a], admissible[b],
                           pair_current(admissible[a], admissible[b], parallel)});
        }
    }
    // The count of admissible entries, checked against expected_entries: 143, 71, 120 and 60.
    return int(admissible.size());
}

TEST_F(CalcSearch, WholeRangeAgainstIndependentSearch)
{
    // Entries where the earlier of two near-equal pairs is kept, counted as
    // the entries whose pair differs from the plain choice: the highest
    // current not above the wanted one, the first visited among exactly
    // equal currents.
    const int expected_kept_earlier[4] = {942, 72, 267, 215};
    const int expected_entries[4] = {143, 71, 120, 60};

    // Index 1 holds the parallel candidates for positive wants, index 0 the series ones for
    // negative wants; both are rebuilt for each mode.
    std::vector<Candidate> by_sign[2];
    for (int m = 0; m < 4; m++) {
        SCOPED_TRACE(pair_modes[m].name);
        const Mode &mode = pair_modes[m];
        set_mode(mode);
        EXPECT_EQ(collect_pairs(mode, true, by_sign[1]), expected_entries[m]);
        collect_pairs(mode, false, by_sign[0]);

        int mismatches = 0;
        int biased_tests_differ = 0;
        int kept_earlier = 0;
        std::string first_mismatch;
        for (int wanted = -5000; wanted <= 5000; wanted++) {
            if (wanted == 0) {
                // Zero has no sign to choose parallel or series, so it is skipped.
                continue;
            }
            const std::vector<Candidate> &pairs = by_sign[wanted > 0 ? 1 : 0];
            const double limit = wanted > 0 ? double(wanted) : -double(wanted);

            // The rules with plain comparisons: not above the wanted
            // current, above the stored form of the best so far.
            int best = -1;
            // stored tracks the stored form of best's current, so a later candidate must beat best
            // by more than about 5e-7 to replace it; this is the rule the near-tie test shows.
            double stored = 0.0;
            // No allowance: strictly the highest, the first among equals.
            int highest = -1;
            for (int k = 0; k < int(pairs.size()); k++) {
                const double current = pairs[k].current_ma;
                // Counts candidates where adding 5e-6 to both sides of either comparison answers
                // differently from the plain comparison. Zero shows that the two forms agree for
                // every candidate in this range.
                if ((5e-6 + limit >= 5e-6 + current) != (current <= limit) ||
                    (5e-6 + current > 5e-6 + stored) != (current > stored)) {
                    biased_tests_differ++;
                }
                if (current <= limit && current > stored) {
                    best = k;
                    stored = stored_form(current);
                }
                if (current <= limit && (highest < 0 || current > pairs[highest].current_ma)) {
                    highest = k;
                }
            }

            pair_search(wanted);
            // A match needs a pick, the same indices with the smaller one in pair_index[0], and
            // actual_ma equal bit for bit to the reference's stored form.
            const bool same = best >= 0 && SelectionState.pair_index[0] == pairs[best].smaller &&
                              SelectionState.pair_index[1] == pairs[best].larger &&
                              SelectionState.actual_ma == stored;
            // The post-increment tests the old count, so only the first mismatch is recorded.
            if (!same && mismatches++ == 0) {
                first_mismatch = std::to_string(wanted) + " mA";
            }
            // Where the search's pair is not the plain maximum, the allowance kept an earlier
            // pair; the expected counts per mode fix how often that happens.
            if (SelectionState.pair_index[0] != pairs[highest].smaller ||
                SelectionState.pair_index[1] != pairs[highest].larger) {
                kept_earlier++;
            }
        }
        EXPECT_EQ(mismatches, 0) << "first at " << first_mismatch;
        EXPECT_EQ(biased_tests_differ, 0);
        EXPECT_EQ(kept_earlier, expected_kept_earlier[m]);
    }
}

TEST_F(CalcSearch, OneOhmFloorLimitsTheCurrent)
{
    // 1R+ mode: entry 24, 1 ohm, is the lowest allowed, so parallel pairs reach at most 2500 mA
    // and series pairs at most 625 mA.
    set_mode(pair_modes[2]);
    for (int wanted : {2500, 5000}) {
        pair_search(wanted);
        EXPECT_LE(SelectionState.actual_ma, 2500.0);
    }
    for (int wanted : {-625, -626, -5000}) {
        pair_search(wanted);
        EXPECT_LE(SelectionState.actual_ma, 625.0);
    }
    // At -5000 the best series pair is 1 + 1 ohm, the lowest allowed entry twice.
    pair_search(-5000);
    EXPECT_EQ(SelectionState.pair_index[0], 24);
    EXPECT_EQ(SelectionState.pair_index[1], 24);
}

// ---------------------------------------------------------------- arrays

struct ArrayRow {
    int wanted;
    // Expected array_index: the newer entry in the leading slots, the older one in the rest.
    int32_t index[CALC_ARRAY_SIZE];
    const char *actual;
};

// Rows hold for either sign of wanted. At 1000 mA: two of entry 52, 15 ohm, and eight of entry 50,
// 12 ohm, give 1250 × (2/15 + 8/12) = 1000, stored and printed as 1000.0000004.
const ArrayRow array_rows[] = {
    {1, {124, 124, 122, 122, 122, 122, 122, 122, 122, 122}, "1.0000005"},
    {7, {105, 105, 105, 105, 105, 105, 99, 99, 99, 99}, "6.9711543"},
    {50, {83, 83, 81, 81, 81, 81, 81, 81, 81, 81}, "50.0000005"},
    {350, {62, 62, 62, 62, 62, 60, 60, 60, 60, 60}, "349.6503501"},
    {1000, {52, 52, 50, 50, 50, 50, 50, 50, 50, 50}, "1000.0000004"},
    {2500, {40, 40, 41, 41, 41, 41, 41, 41, 41, 41}, "2492.6992073"},
    {4000, {35, 35, 35, 35, 35, 36, 36, 36, 36, 36}, "3977.2727265"},
    {4745, {33, 34, 34, 34, 34, 34, 34, 34, 34, 34}, "4687.4999987"},
    {5000, {35, 35, 33, 33, 33, 33, 33, 33, 33, 33}, "4999.9999985"},
};

TEST_F(CalcSearch, ArrayTable)
{
    // A step that no pair mode uses; the array results must not depend on it.
    SelectionState.series_step = 3;
    for (const ArrayRow &row : array_rows) {
        // Both signs must give the same array, since the array search uses only the magnitude.
        for (int sign : {1, -1}) {
            SCOPED_TRACE(std::to_string(sign * row.wanted) + " mA");
            array_search(sign * row.wanted);
            for (int k = 0; k < CALC_ARRAY_SIZE; k++) {
                EXPECT_EQ(SelectionState.array_index[k], row.index[k]) << "element " << k;
            }
            EXPECT_EQ(fixed("%.7f", SelectionState.actual_ma), row.actual);
            // Only the magnitude is kept.
            EXPECT_EQ(SelectionState.wanted_ma, double(row.wanted));
        }
    }
}

TEST_F(CalcSearch, ArraySearchIgnoresThePairModes)
{
    // Under the pair rules, step 3 would exclude entries 50 and 52 and step 4 entry 50, yet the
    // same 1000 mA array must be chosen each time.
    const int32_t step_floor[3][2] = {{3, 0}, {3, 23}, {4, 23}};
    for (const auto &mode : step_floor) {
        SelectionState.series_step = mode[0];
        SelectionState.index_floor = mode[1];
        array_search(1000);
        EXPECT_EQ(SelectionState.array_index[0], 52);
        EXPECT_EQ(SelectionState.array_index[9], 50);
    }
}

TEST_F(CalcSearch, ArrayTraceAtOneAmp)
{
    // 13 ohm is entry 51, 12 ohm 50, 15 ohm 52; the slots start at 143.
    struct Step {
        int32_t index[CALC_ARRAY_SIZE];
        const char *current;
    };
    // Arrays met on the way, with their currents: one 13 ohm beside nine slots still at entry 143,
    // then all ten at 13 ohm, then 12 ohm filling slots from the front, then 15 ohm over the 12
    // ohm ones. The 1001.6 step exceeds 1000 and is passed over.
    const Step steps[] = {
        {{51, 143, 143, 143, 143, 143, 143, 143, 143, 143}, "96.2774725"},
        {{51, 51, 51, 51, 51, 51, 51, 51, 51, 51}, "961.5384615"},
        {{50, 50, 50, 50, 51, 51, 51, 51, 51, 51}, "993.5897435"},
        {{50, 50, 50, 50, 50, 51, 51, 51, 51, 51}, "1001.6025640"},
        {{52, 50, 50, 50, 50, 50, 50, 50, 50, 50}, "1020.8333332"},
        {{52, 52, 50, 50, 50, 50, 50, 50, 50, 50}, "999.9999999"},
    };
    for (const Step &step : steps) {
        EXPECT_EQ(fixed("%.7f", array_current(step.index)), step.current);
    }
    array_search(1000);
    for (int k = 0; k < CALC_ARRAY_SIZE; k++) {
        EXPECT_EQ(SelectionState.array_index[k], steps[5].index[k]) << "element " << k;
    }
    // actual_ma is the stored form of the last step's current: 999.9999999 lifted by about 5e-7
    // prints as 1000.0000004.
    EXPECT_EQ(SelectionState.actual_ma, stored_form(array_current(steps[5].index)));
    EXPECT_EQ(fixed("%.7f", SelectionState.actual_ma), "1000.0000004");
}

TEST_F(CalcSearch, ArrayNeverBelowTwoPointFourOhm)
{
    // Two 2.4 ohm with eight 2.7 ohm would be too much for 4745 mA.
    const int32_t two_low[CALC_ARRAY_SIZE] = {33, 33, 34, 34, 34, 34, 34, 34, 34, 34};
    // The current lies between 4745 and 4745.5: above the wanted 4745 despite rounding to it, so
    // this array must be refused.
    EXPECT_GT(array_current(two_low), 4745.0);
    EXPECT_LT(array_current(two_low), 4745.5);
    array_search(4745);
    // The search takes one 2.4 ohm, entry 33, with nine 2.7 ohm, entry 34, giving 4687.4999987 mA
    // as in the table row.
    EXPECT_EQ(SelectionState.array_index[0], 33);
    EXPECT_EQ(SelectionState.array_index[1], 34);
}

TEST_F(CalcSearch, ArrayStoredFormDecidesTheThirdDecimal)
{
    array_search(71);
    const int32_t expected[CALC_ARRAY_SIZE] = {77, 78, 78, 78, 78, 78, 78, 78, 78, 78};
    for (int k = 0; k < CALC_ARRAY_SIZE; k++) {
        EXPECT_EQ(SelectionState.array_index[k], expected[k]) << "element " << k;
    }
    // Entries 77 and 78 are 160 and 180 ohm: 1250 × (1/160 + 9/180) = 70.3125. The raw double
    // prints 70.312 and the stored form 70.313, so 71 mA is one of the three values the
    // whole-range test finds changed.
    EXPECT_EQ(array_current(expected), 70.31249999960396);
    EXPECT_EQ(SelectionState.actual_ma, 70.31250049960396);
    EXPECT_EQ(fixed("%0.3f", SelectionState.actual_ma), "70.313");
}

// A second array search: the arrays the window passes produce, each as its
// newest index in slots 0..count-1 and the one before it in the rest, and
// the plain choice of the highest current not above the wanted one.
struct ArrayCandidate {
    // The entry in slots 0 to count_newer - 1.
    int32_t newer;
    // The entry in the remaining slots: the previously placed newer entry, or the top entry before
    // any.
    int32_t older;
    int count_newer;
    double current_ma;
};

void collect_arrays(int wanted, std::vector<ArrayCandidate> &out)
{
    out.clear();
    // Ten equal resistors of R ohm give 12500 / R mA, so target is the resistance that meets
    // wanted exactly, and start is the first entry above it. At 1000 mA the target is 12.5 ohm and
    // start is 51, 13 ohm. For 1 to 5000 mA the target lies between 2.5 and 12500 ohm, so the loop
    // stops inside the table.
    const double target = 12500.0 / double(wanted);
    int32_t start = 0;
    while (!(ohms(start) > target)) {
        start++;
    }
    // Before any entry is placed, the untaken slots hold the top entry.
    int32_t older = CALC_TABLE_SIZE - 1;
    for (int32_t half = 1; half <= 5; half++) {
        // Half-widths 1 to 5, each walked from start + half - 1 down to start - half, so entries
        // near start recur with whatever older entry precedes them. At 1000 mA the order is 51,
        // 50, then 52, 51, 50, 49, and so on.
        for (int32_t newer = start + half - 1; newer >= start - half; newer--) {
            // Entries below 2.4 ohm, index 32 and lower, are never placed and never become the
            // older entry.
            if (ohms(newer) < 2.4) {
                continue;
            }
            // Each newer entry yields ten arrays, with 1 to 10 leading slots.
            for (int count = 1; count <= CALC_ARRAY_SIZE; count++) {
                int32_t index[CALC_ARRAY_SIZE];
                for (int k = 0; k < CALC_ARRAY_SIZE; k++) {
                    index[k] = k < count ? newer : older;
                }
                out.push_back({newer, older, count, array_current(index)});
            }
            older = newer;
        }
    }
}

TEST_F(CalcSearch, ArrayWholeRangeAgainstIndependentSearch)
{
    SelectionState.series_step = 3;
    std::vector<ArrayCandidate> arrays;
    int mismatches = 0;
    std::string first_mismatch;
    std::set<int> display_changed;
    for (int wanted = 1; wanted <= 5000; wanted++) {
        collect_arrays(wanted, arrays);
        const double limit = double(wanted);
        int highest = -1; // no allowance
        int best = -1;    // the rules, with plain comparisons
        double stored = 0.0;
        for (int k = 0; k < int(arrays.size()); k++) {
            const double current = arrays[k].current_ma;
            if (current <= limit && (highest < 0 || current > arrays[highest].current_ma)) {
                highest = k;
            }
            if (current <= limit && current > stored) {
                best = k;
                stored = stored_form(current);
            }
        }
        // Every wanted value from 1 to 5000 has some array not above it; the test stops if none is
        // found.
        ASSERT_GE(highest, 0);

        const ArrayCandidate &pick = arrays[highest];
        for (int sign : {1, -1}) {
            array_search(sign * wanted);
            // The rule-based pick must equal the plain maximum, so for arrays the allowance never
            // keeps an earlier candidate. actual_ma must match the stored form, and wanted_ma the
            // magnitude.
            bool same = best == highest && SelectionState.actual_ma == stored &&
                        SelectionState.actual_ma == stored_form(pick.current_ma) &&
                        SelectionState.wanted_ma == limit;
            std::set<int32_t> values;
            for (int k = 0; k < CALC_ARRAY_SIZE; k++) {
                const int32_t index = SelectionState.array_index[k];
                same = same && index == (k < pick.count_newer ? pick.newer : pick.older);
                // The chosen array never uses an entry below 2.4 ohm, nor the top entry that only
                // fills slots before the first placement.
                same = same && index >= 33 && index < CALC_TABLE_SIZE - 1;
                values.insert(index);
            }
            same = same && values.size() <= 2;
            if (!same && mismatches++ == 0) {
                first_mismatch = std::to_string(sign * wanted) + " mA";
            }
        }
        // Records wanted values whose stored form prints differently at three decimals from the
        // raw current; exactly 71, 77 and 80 do.
        if (fixed("%0.3f", stored) != fixed("%0.3f", pick.current_ma)) {
            display_changed.insert(wanted);
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at " << first_mismatch;
    EXPECT_EQ(display_changed, (std::set<int>{71, 77, 80}));
}

} // namespace
