// The design check: a table of cases whose figures are worked out here from
// their definitions and the nominal values of the network, the worked
// example's figures as printed, and the safe network's search leaving the
// calculator's state as it found it.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "app/calc_design.h"
#include "tests/support.h"

namespace {

struct DesignCase {
    const char *name;
    int32_t series_step;
    int32_t index_floor;
    int32_t wanted_ma;
    int32_t regulator;
    int32_t tolerance_pct;
    bool voltages;
    double vin_v;
    double vload_v;
    // What the search chooses, and the safe network for the lowered current.
    std::vector<std::string> resistors;
    std::vector<std::string> safe;
    std::set<std::string> warnings;
};

const DesignCase design_cases[] = {
    {"worked example", CALC_STEP_E24, 0, 350, CALC_REGULATOR_LM317, 1, true, 12.0, 6.4,
     {"3.6", "470"}, {"3.9", "100"}, {"above-wanted"}},
    {"series pair", CALC_STEP_E24, 0, -350, CALC_REGULATOR_AUTO, 1, false, 0, 0,
     {"0.3", "3.3"}, {"0.16", "3.6"}, {"above-wanted"}},
    {"array", CALC_STEP_ARRAY, 0, 1000, CALC_REGULATOR_AUTO, 2, false, 0, 0,
     {"15", "15", "12", "12", "12", "12", "12", "12", "12", "12"},
     {"18", "18", "18", "12", "12", "12", "12", "12", "12", "12"}, {"above-wanted"}},
    // 1R+ gives at most 1 ohm with 1 ohm: half the wanted current.
    {"short", CALC_STEP_E24, CALC_FLOOR_BELOW_ONE_OHM, 5000, CALC_REGULATOR_LM338, 1, false, 0, 0,
     {"1", "1"}, {"1", "1"}, {"short"}},
    {"min-load", CALC_STEP_E24, 0, 5, CALC_REGULATOR_AUTO, 5, false, 0, 0,
     {"300", "1.5K"}, {"510", "620"}, {"above-wanted", "min-load"}},
    // 9 - 5 - 1.25 leaves 2.75 V; 100 mA is all an LM317L is made for.
    {"headroom", CALC_STEP_E24, 0, 100, CALC_REGULATOR_LM317L, 1, true, 9.0, 5.0,
     {"15", "75"}, {"16", "75"}, {"above-wanted", "over-regulator", "headroom"}},
    // 2.4 ohm takes 0.711 W at 1.30 V and -1 %.
    {"array-rating", CALC_STEP_ARRAY, 0, 5000, CALC_REGULATOR_AUTO, 1, true, 12.0, 8.0,
     {"3", "3", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4"},
     {"2.4", "2.4", "2.7", "2.7", "2.7", "2.7", "2.7", "2.7", "2.7", "2.7"},
     {"above-wanted", "over-regulator", "array-rating", "headroom"}},
};

// "4.7K" to 4700.
double ohms_of(const std::string &text)
{
    const bool kilo = text.back() == 'K';
    const double value = atof(text.c_str());
    return kilo ? value * 1000.0 : value;
}

double network_ohms(const std::vector<std::string> &values, int32_t network)
{
    if (network == CALC_NETWORK_SERIES) {
        return ohms_of(values[0]) + ohms_of(values[1]);
    }
    double conductance = 0.0;
    for (const std::string &v : values) {
        conductance += 1.0 / ohms_of(v);
    }
    return 1.0 / conductance;
}

void expect_close(double actual, double expected, const char *what)
{
    EXPECT_NEAR(actual, expected, 1e-9 * fmax(1.0, fabs(expected))) << what;
}

std::vector<std::string> texts(const char (*text)[CALC_TEXT_SIZE], int32_t count)
{
    return std::vector<std::string>(text, text + count);
}

class CalcDesign : public test::TableTest {
protected:
    // The search as the driver runs it, then the design check.
    void design(const DesignCase &c)
    {
        SelectionState.series_step = c.series_step;
        SelectionState.index_floor = c.index_floor;
        SelectionState.wanted_ma = double(c.wanted_ma);
        SelectionState.actual_ma = 0.0;
        if (calc_array_mode()) {
            calc_array_search();
        } else {
            calc_pair_search();
        }
        DesignState = DesignRecord{};
        DesignState.regulator = c.regulator;
        DesignState.tolerance_pct = c.tolerance_pct;
        DesignState.voltages_given = c.voltages;
        DesignState.vin_v = c.vin_v;
        DesignState.vload_v = c.vload_v;
        calc_design();
    }
};

TEST_F(CalcDesign, FiguresFollowTheirDefinitions)
{
    for (const DesignCase &c : design_cases) {
        SCOPED_TRACE(c.name);
        design(c);
        const DesignRecord &d = DesignState;

        const int32_t network = c.series_step == CALC_STEP_ARRAY ? CALC_NETWORK_ARRAY
                                : c.wanted_ma < 0            ? CALC_NETWORK_SERIES
                                                             : CALC_NETWORK_PARALLEL;
        EXPECT_EQ(d.network, network);
        ASSERT_EQ(texts(d.resistor_text, d.resistor_count), c.resistors);

        const double t = c.tolerance_pct / 100.0;
        const double wanted = fabs(double(c.wanted_ma));
        const double r = network_ohms(c.resistors, network);
        const double i_max = 1300.0 / (r * (1.0 - t)) + 0.100;
        expect_close(d.i_min_ma, 1200.0 / (r * (1.0 + t)), "i-min");
        expect_close(d.i_typ_ma, 1250.0 / r + 0.050, "i-typ");
        expect_close(d.i_max_ma, i_max, "i-max");
        expect_close(d.p_total_w, 1.69 / (r * (1.0 - t)), "p-total");

        const double ratings[] = {0.125, 0.25, 0.5, 1, 2, 3, 5, 10};
        for (size_t k = 0; k < c.resistors.size(); k++) {
            const double rk = ohms_of(c.resistors[k]);
            const double p = network == CALC_NETWORK_SERIES ? 1.69 * rk / (r * r * (1.0 - t))
                                                            : 1.69 / (rk * (1.0 - t));
            expect_close(d.p_max_w[k], p, "p-max");
            double rating = 0.0;
            for (double w : ratings) {
                if (rating == 0.0 && w >= 2.0 * p) {
                    rating = w;
                }
            }
            EXPECT_EQ(d.rating_w[k], rating) << "rating of resistor " << k + 1;
        }

        if (c.voltages) {
            expect_close(d.headroom_v, c.vin_v - c.vload_v - 1.25, "headroom");
            expect_close(d.regulator_w, (c.vin_v - c.vload_v - 1.20) * i_max / 1000.0, "reg-power");
        }

        ASSERT_TRUE(d.safe_found);
        EXPECT_EQ(texts(d.safe_text, d.resistor_count), c.safe);
        const double safe_i_max = 1300.0 / (network_ohms(c.safe, network) * (1.0 - t)) + 0.100;
        expect_close(d.safe_i_max_ma, safe_i_max, "safe i-max");
        EXPECT_LE(d.safe_i_max_ma, wanted);

        std::set<std::string> warnings;
        for (int32_t w = 0; w < CALC_WARNING_COUNT; w++) {
            if (d.warning[w]) {
                warnings.insert(calc_warning_name(w));
            }
        }
        EXPECT_EQ(warnings, c.warnings);
    }
}

// The worked example, to the digits the page and the command print.
TEST_F(CalcDesign, WorkedExampleAsPrinted)
{
    design(design_cases[0]);
    const DesignRecord &d = DesignState;
    const struct {
        const char *format;
        double value;
        const char *expected;
    } figures[] = {
        {"%.3f", d.i_min_ma, "332.561"},    {"%.3f", d.i_typ_ma, "349.932"},
        {"%.3f", d.i_max_ma, "367.653"},    {"%.3f", d.p_max_w[0], "0.474"},
        {"%.3f", d.p_max_w[1], "0.004"},    {"%g", d.rating_w[0], "1"},
        {"%g", d.rating_w[1], "0.125"},     {"%.3f", d.p_total_w, "0.478"},
        {"%.2f", d.headroom_v, "4.35"},     {"%.3f", d.regulator_w, "1.618"},
        {"%.3f", d.safe_i_max_ma, "349.932"},
    };
    for (const auto &f : figures) {
        char text[32];
        snprintf(text, sizeof text, f.format, f.value);
        EXPECT_STREQ(text, f.expected);
    }
}

// The safe network's search runs on the calculator's record: everything
// the next report or search reads must be as the last search left it.
TEST_F(CalcDesign, LeavesTheCalculatorsStateAsItWas)
{
    for (const DesignCase &c : design_cases) {
        SCOPED_TRACE(c.name);
        design(c);
        const SelectionRecord before = SelectionState;
        calc_design();
        EXPECT_EQ(SelectionState.series_step, before.series_step);
        EXPECT_EQ(SelectionState.index_floor, before.index_floor);
        EXPECT_EQ(SelectionState.wanted_ma, before.wanted_ma);
        EXPECT_EQ(SelectionState.actual_ma, before.actual_ma);
        for (int32_t k = 0; k < 2; k++) {
            EXPECT_EQ(SelectionState.pair_index[k], before.pair_index[k]);
        }
        for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++) {
            EXPECT_EQ(SelectionState.array_index[k], before.array_index[k]);
        }
    }
}

// A lowered current below everything the searched values give has no safe
// network; the array search, which would start past the table's end, is
// not even run.  (Whole currents of 1 mA and more never get here.)
TEST_F(CalcDesign, NoSafeNetworkBelowTheSmallestCurrent)
{
    // Series: 91K + 91K gives 0.0069 mA; 0.105 mA lowered is 0.0048 mA.
    SelectionState.wanted_ma = -0.105;
    SelectionState.actual_ma = 0.0069;
    SelectionState.pair_index[0] = SelectionState.pair_index[1] = CALC_TABLE_SIZE - 1;
    calc_design();
    EXPECT_FALSE(DesignState.safe_found);

    // The array search starts above 12500 / wanted ohms: none above 91K
    // for 0.0197 mA.
    SelectionState.series_step = CALC_STEP_ARRAY;
    SelectionState.wanted_ma = 0.12;
    for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++) {
        SelectionState.array_index[k] = CALC_TABLE_SIZE - 1;
    }
    calc_design();
    EXPECT_FALSE(DesignState.safe_found);
    EXPECT_EQ(SelectionState.wanted_ma, 0.12);
}

} // namespace
