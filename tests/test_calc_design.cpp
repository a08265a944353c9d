// The design check: a table of cases whose figures were worked out by hand
// from the definitions (a short calculation of their own, from the network's
// nominal values and the regulator's data-sheet figures, not from the
// program), the safe network's search leaving the calculator's state as it
// found it, the safe network never above the wanted current, and a figure
// rounded as the double its decimal text reads back as.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "app/calc_design.h"
#include "tests/support.h"

namespace {

// A figure that the case must not give.
const double none = NAN;

// One figure a case checks, named as figure_of knows it. A NAN expected value (`none`) means the
// design must leave that figure not given. A number means it must be given and within 1e-9 of the
// expected value, relative once its magnitude passes 1.
struct Figure {
    const char *name;
    double expected; // none: not given
};

// One design check: the search inputs go into SelectionState, the design inputs into DesignState,
// and the rest are what the search and calc_design must produce from them.
struct DesignCase {
    const char *name;
    int32_t series_step;
    int32_t index_floor;
    // Passed as a double to calc_search_for and may be negative, as in the "series" cases. The
    // "safe-lowered" figure is compared by magnitude, through fabs, so it does not depend on this
    // sign.
    int32_t wanted_ma;
    // The regulator asked for, possibly CALC_REGULATOR_AUTO; the one the design settles on is
    // checked separately in regulator_used, e.g. LM317 for 1424 mA and LM338 for 1425 mA in the
    // automatic cases.
    int32_t regulator;
    // Copied to DesignState.package as it stands; only the TO-3 case sets anything but
    // CALC_PACKAGE_DEFAULT.
    int32_t package;
    // In percent: 1 means 1 %, and it reappears at the end of each part in the expected parts
    // texts.
    double tolerance_pct;
    // In ppm per degree; the worked example uses 0, so its figures carry no drift.
    double tcr_ppm;
    // When false, vin_v and vload_v are still copied but every case of that kind expects
    // "headroom", "vin-min" and "vin-max" to be not given.
    bool voltages;
    double vin_v;
    double vload_v;
    // In degrees Celsius; every case uses 40 except the LM338 TO-3 one at 25.
    double ambient_c;
    // Together with heatsink_k_per_w; "tj-sink" counts as given only when the design also has its
    // heat figures, see figure_of.
    bool heatsink;
    double heatsink_k_per_w;
    // What the search chooses, and the safe network for the lowered current.
    std::vector<std::string> resistors;
    // The safe network's resistor texts, compared only after safe_found is asserted, since a
    // design without a safe network leaves nothing meaningful there.
    std::vector<std::string> safe;
    // Compared against DesignState.regulator_used, not the requested regulator above.
    int32_t regulator_used;
    // Names as calc_warning_name returns them; a set, so the order in which the design raises
    // warnings does not matter, and an empty set means no warning may be raised.
    std::set<std::string> warnings;
    // The exact text calc_parts_text writes for the chosen network, compared with EXPECT_STREQ.
    const char *parts;
    // The same for the safe network; it can differ in values and ratings from `parts`, as in the
    // array-rating case.
    const char *safe_parts;
    // Worked out from the definitions: "rating-k" 0 for above 10 W,
    // "safe-lowered" the lowered current's magnitude.
    std::vector<Figure> figures;
};

// The cases the checks of an engineer turn on: the worked example (tcr 0,
// so its figures are the ones without drift); a series pair whose smaller
// resistor is hottest with the other at its low end, not with both low
// (0.1258 W: rated 0.5 W, not 0.25 W); a series pair of near values where
// the worst point lies inside the range of the first (x = y); the LM338's
// own reference and adjust current, in a TO-3 on a heat sink; the regulator
// the current chooses on either side of the LM317's 1500 mA; each heat
// and voltage warning; an array at the 0.5 W rating and one past it.
const DesignCase design_cases[] = {
    {"worked example", CALC_STEP_E24, 0, 350,
     CALC_REGULATOR_LM317, CALC_PACKAGE_DEFAULT, 1, 0, true, 12, 6.4, 40, false, 0,
     {"3.6", "470"},
     {"3.9", "100"},
     CALC_REGULATOR_LM317, {},
     "1 \xC3\x97 3.6 \xCE\xA9 1 W 1 %, 1 \xC3\x97 470 \xCE\xA9 0.125 W 1 %",
     "1 \xC3\x97 3.9 \xCE\xA9 1 W 1 %, 1 \xC3\x97 100 \xCE\xA9 0.125 W 1 %",
     {
      {"i-min", 332.5609156660347}, {"i-typ", 349.93179669030735}, {"i-max", 367.65259450294917},
      {"excess", 5.043598429414049}, {"p-total", 0.47781837285383394}, {"p-max-1", 0.4741863075196409},
      {"rating-1", 1.0}, {"p-max-2", 0.003632065334192994}, {"rating-2", 0.125}, {"headroom", 4.3},
      {"vin-min", 10.7}, {"reg-power", 1.6176714158129761}, {"tj-bare", 120.8835707906488}, {"tj-sink", none},
      {"sink-needed", 0.0}, {"vin-max", 12.223930377258261}, {"safe-lowered", 333.07788461538456},
      {"safe-i-max", 349.9316498316499}, {"safe-rating-1", 1.0}, {"safe-rating-2", 0.125}}},
    {"series -347, E12 and 1R+", CALC_STEP_E12, CALC_FLOOR_BELOW_ONE_OHM, -347,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 0, false, 0, 0, 40, false, 0,
     {"1", "2.7"},
     {"1.2", "2.7"},
     CALC_REGULATOR_LM317, {"short"},
     "1 \xC3\x97 1 \xCE\xA9 0.5 W 1 %, 1 \xC3\x97 2.7 \xCE\xA9 1 W 1 %",
     "1 \xC3\x97 1.2 \xCE\xA9 0.5 W 1 %, 1 \xC3\x97 2.7 \xCE\xA9 1 W 1 %",
     {
      {"i-min", 321.1131924003211}, {"i-typ", 337.8878378378378}, {"i-max", 355.0003549003549},
      {"excess", 2.3055777810821096}, {"p-total", 0.4613704613704614}, {"p-max-1", 0.12583592349110978},
      {"rating-1", 0.5}, {"p-max-2", 0.3366757420811475}, {"rating-2", 1.0}, {"headroom", none}, {"vin-min", none},
      {"reg-power", none}, {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none}, {"vin-max", none},
      {"safe-lowered", 330.22211538461534}, {"safe-i-max", 336.8003367003367}, {"safe-rating-1", 0.5},
      {"safe-rating-2", 1.0}}},
    {"series -5000 at 5 %", CALC_STEP_E24, 0, -5000,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 5, 100, false, 0, 0, 40, false, 0,
     {"0.12", "0.13"},
     {"0.12", "0.16"},
     CALC_REGULATOR_LM338, {"over-regulator"},
     "1 \xC3\x97 0.12 \xCE\xA9 10 W 5 %, 1 \xC3\x97 0.13 \xCE\xA9 10 W 5 %",
     "1 \xC3\x97 0.12 \xCE\xA9 10 W 5 %, 1 \xC3\x97 0.16 \xCE\xA9 10 W 5 %",
     {
      {"i-min", 4514.148203468591}, {"i-typ", 4960.045}, {"i-max", 5454.861684527665}, {"excess", 9.097233690553294},
      {"p-total", 7.036642573040687}, {"p-max-1", 3.3830012370387914}, {"rating-1", 10.0},
      {"p-max-2", 3.659054137981157}, {"rating-2", 10.0}, {"headroom", none}, {"vin-min", none}, {"reg-power", none},
      {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none}, {"vin-max", none},
      {"safe-lowered", 4583.059984253876}, {"safe-i-max", 4870.422932613985}, {"safe-rating-1", 10.0},
      {"safe-rating-2", 10.0}}},
    {"LM338 in a TO-3 on a heat sink", CALC_STEP_E24, 0, 3000,
     CALC_REGULATOR_LM338, CALC_PACKAGE_TO3, 1, 100, true, 12, 5, 25, true, 1,
     {"0.43", "15"},
     {"0.47", "6.2"},
     CALC_REGULATOR_LM338, {},
     "1 \xC3\x97 0.43 \xCE\xA9 10 W 1 %, 1 \xC3\x97 15 \xCE\xA9 0.25 W 1 %",
     "1 \xC3\x97 0.47 \xCE\xA9 10 W 1 %, 1 \xC3\x97 6.2 \xCE\xA9 1 W 1 %",
     {
      {"i-min", 2806.6609915763447}, {"i-typ", 2966.4325968992252}, {"i-max", 3130.576241196804},
      {"excess", 4.352541373226798}, {"p-total", 4.038314351143878}, {"p-max-1", 3.9257754547736976},
      {"rating-1", 10.0}, {"p-max-2", 0.11253889637017933}, {"rating-2", 0.25}, {"headroom", 5.71},
      {"vin-min", 9.29}, {"reg-power", 18.188647961353432}, {"tj-bare", 661.6026786473701},
      {"tj-sink", 79.56594388406029}, {"sink-needed", 3.497934767470144}, {"vin-max", 16.837666999667178},
      {"safe-lowered", 2865.5803495639534}, {"safe-i-max", 2995.4011076802285}, {"safe-rating-1", 10.0},
      {"safe-rating-2", 1.0}}},
    {"automatic LM317 at its boundary", CALC_STEP_E24, 0, 1424,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, false, 0, 0, 40, false, 0,
     {"1.2", "3.3"},
     {"1.6", "2.2"},
     CALC_REGULATOR_LM317, {},
     "1 \xC3\x97 1.2 \xCE\xA9 3 W 1 %, 1 \xC3\x97 3.3 \xCE\xA9 2 W 1 %",
     "1 \xC3\x97 1.6 \xCE\xA9 3 W 1 %, 1 \xC3\x97 2.2 \xCE\xA9 2 W 1 %",
     {
      {"i-min", 1344.4212233023154}, {"i-typ", 1420.5045454545457}, {"i-max", 1498.663569181879},
      {"excess", 5.24322817288476}, {"p-total", 1.948132639936443}, {"p-max-1", 1.4286306026200581},
      {"rating-1", 3.0}, {"p-max-2", 0.5195020373163847}, {"rating-2", 2.0}, {"headroom", none}, {"vin-min", none},
      {"reg-power", none}, {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none}, {"vin-max", none},
      {"safe-lowered", 1349.6826353365384}, {"safe-i-max", 1423.7353907227848}, {"safe-rating-1", 3.0},
      {"safe-rating-2", 2.0}}},
    {"automatic LM338 past it", CALC_STEP_E24, 0, 1425,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, false, 0, 0, 40, false, 0,
     {"1.3", "2.7"},
     {"1.1", "5.6"},
     CALC_REGULATOR_LM338, {},
     "1 \xC3\x97 1.3 \xCE\xA9 3 W 1 %, 1 \xC3\x97 2.7 \xCE\xA9 2 W 1 %",
     "1 \xC3\x97 1.1 \xCE\xA9 5 W 1 %, 1 \xC3\x97 5.6 \xCE\xA9 1 W 1 %",
     {
      {"i-min", 1337.016054171115}, {"i-typ", 1413.150413105413}, {"i-max", 1491.3727273594286},
      {"excess", 4.657735253293236}, {"p-total", 1.9237418182936634}, {"p-max-1", 1.2985257273482231},
      {"rating-1", 3.0}, {"p-max-2", 0.6252160909454407}, {"rating-2", 2.0}, {"headroom", none}, {"vin-min", none},
      {"reg-power", none}, {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none}, {"vin-max", none},
      {"safe-lowered", 1361.100516715116}, {"safe-i-max", 1423.406036092195}, {"safe-rating-1", 5.0},
      {"safe-rating-2", 1.0}}},
    {"no-current", CALC_STEP_E24, 0, 350,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, true, 5, 6, 40, false, 0,
     {"3.6", "470"},
     {"3.9", "120"},
     CALC_REGULATOR_LM317, {"no-current"},
     "1 \xC3\x97 3.6 \xCE\xA9 1 W 1 %, 1 \xC3\x97 470 \xCE\xA9 0.125 W 1 %",
     "1 \xC3\x97 3.9 \xCE\xA9 1 W 1 %, 1 \xC3\x97 120 \xCE\xA9 0.125 W 1 %",
     {
      {"i-min", 331.1535132347868}, {"i-typ", 349.93179669030735}, {"i-max", 369.2213602841568},
      {"excess", 5.491817224044796}, {"p-total", 0.47985776836940386}, {"p-max-1", 0.47621020087335264},
      {"rating-1", 1.0}, {"p-max-2", 0.003647567496051212}, {"rating-2", 0.125}, {"headroom", -2.3},
      {"vin-min", 10.3}, {"reg-power", none}, {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none},
      {"vin-max", 11.804283995627072}, {"safe-lowered", 331.6623036057692}, {"safe-i-max", 349.2268869124758},
      {"safe-rating-1", 1.0}, {"safe-rating-2", 0.125}}},
    {"over-voltage", CALC_STEP_E24, 0, 20,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, true, 45, 0, 40, false, 0,
     {"91", "200"},
     {"68", "2.7K"},
     CALC_REGULATOR_LM317, {"over-voltage"},
     "1 \xC3\x97 91 \xCE\xA9 0.125 W 1 %, 1 \xC3\x97 200 \xCE\xA9 0.125 W 1 %",
     "1 \xC3\x97 68 \xCE\xA9 0.125 W 1 %, 1 \xC3\x97 2.7K \xCE\xA9 0.125 W 1 %",
     {
      {"i-min", 18.91644982765148}, {"i-typ", 20.036263736263738}, {"i-max", 21.185283450334918},
      {"excess", 5.926417251674589}, {"p-total", 0.027410868485435395}, {"p-max-1", 0.01883908486971505},
      {"rating-1", 0.125}, {"p-max-2", 0.008571783615720347}, {"rating-2", 0.125}, {"headroom", 43.7},
      {"vin-min", 4.3}, {"reg-power", 0.9279154151246694}, {"tj-bare", 86.39577075623347}, {"tj-sink", none},
      {"sink-needed", 0.0}, {"vin-max", 41.2}, {"safe-lowered", 18.86276033653846},
      {"safe-i-max", 19.981596320021723}, {"safe-rating-1", 0.125}, {"safe-rating-2", 0.125}}},
    {"needs-heat-sink", CALC_STEP_E24, 0, 350,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, true, 15, 6.4, 40, false, 0,
     {"3.6", "470"},
     {"3.9", "120"},
     CALC_REGULATOR_LM317, {"needs-heat-sink"},
     "1 \xC3\x97 3.6 \xCE\xA9 1 W 1 %, 1 \xC3\x97 470 \xCE\xA9 0.125 W 1 %",
     "1 \xC3\x97 3.9 \xCE\xA9 1 W 1 %, 1 \xC3\x97 120 \xCE\xA9 0.125 W 1 %",
     {
      {"i-min", 331.1535132347868}, {"i-typ", 349.93179669030735}, {"i-max", 369.2213602841568},
      {"excess", 5.491817224044796}, {"p-total", 0.47985776836940386}, {"p-max-1", 0.47621020087335264},
      {"rating-1", 1.0}, {"p-max-2", 0.003647567496051212}, {"rating-2", 0.125}, {"headroom", 7.3},
      {"vin-min", 10.7}, {"reg-power", 2.73223806610276}, {"tj-bare", 176.611903305138}, {"tj-sink", none},
      {"sink-needed", 25.61002699748022}, {"vin-max", 12.204283995627073}, {"safe-lowered", 331.6623036057692},
      {"safe-i-max", 349.2268869124758}, {"safe-rating-1", 1.0}, {"safe-rating-2", 0.125}}},
    {"the heat sink given", CALC_STEP_E24, 0, 350,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, true, 15, 6.4, 40, true, 10,
     {"3.6", "470"},
     {"3.9", "120"},
     CALC_REGULATOR_LM317, {},
     "1 \xC3\x97 3.6 \xCE\xA9 1 W 1 %, 1 \xC3\x97 470 \xCE\xA9 0.125 W 1 %",
     "1 \xC3\x97 3.9 \xCE\xA9 1 W 1 %, 1 \xC3\x97 120 \xCE\xA9 0.125 W 1 %",
     {
      {"i-min", 331.1535132347868}, {"i-typ", 349.93179669030735}, {"i-max", 369.2213602841568},
      {"excess", 5.491817224044796}, {"p-total", 0.47985776836940386}, {"p-max-1", 0.47621020087335264},
      {"rating-1", 1.0}, {"p-max-2", 0.003647567496051212}, {"rating-2", 0.125}, {"headroom", 7.3},
      {"vin-min", 10.7}, {"reg-power", 2.73223806610276}, {"tj-bare", 176.611903305138},
      {"tj-sink", 82.34969002459277}, {"sink-needed", 25.61002699748022}, {"vin-max", 22.452529018151843},
      {"safe-lowered", 331.6623036057692}, {"safe-i-max", 349.2268869124758}, {"safe-rating-1", 1.0},
      {"safe-rating-2", 0.125}}},
    {"too-hot in a TO-92", CALC_STEP_E24, 0, 90,
     CALC_REGULATOR_LM317L, CALC_PACKAGE_DEFAULT, 1, 100, true, 45, 0, 40, false, 0,
     {"24", "33"},
     {"15", "680"},
     CALC_REGULATOR_LM317L, {"over-voltage", "too-hot"},
     "1 \xC3\x97 24 \xCE\xA9 0.25 W 1 %, 1 \xC3\x97 33 \xCE\xA9 0.125 W 1 %",
     "1 \xC3\x97 15 \xCE\xA9 0.25 W 1 %, 1 \xC3\x97 680 \xCE\xA9 0.125 W 1 %",
     {
      {"i-min", 85.14667747581328}, {"i-typ", 90.0121212121212}, {"i-max", 95.00902604818563},
      {"excess", 5.565584497984036}, {"p-total", 0.12338173386264134}, {"p-max-1", 0.0714315301310029},
      {"rating-1", 0.25}, {"p-max-2", 0.051950203731638465}, {"rating-2", 0.125}, {"headroom", 43.7},
      {"vin-min", 4.3}, {"reg-power", 4.161395340910531}, {"tj-bare", 705.8232545456849}, {"tj-sink", none},
      {"sink-needed", none}, {"vin-max", 6.7915740019328945}, {"safe-lowered", 85.21417860576923},
      {"safe-i-max", 89.95504695212126}, {"safe-rating-1", 0.25}, {"safe-rating-2", 0.125}}},
    {"array at 0.5 W", CALC_STEP_ARRAY, 0, 1841,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, false, 0, 0, 40, false, 0,
     {"6.8", "6.8", "6.8", "6.8", "6.8", "6.8", "6.8", "6.8", "6.8", "6.8"},
     {"6.8", "6.8", "6.8", "6.8", "6.8", "7.5", "7.5", "7.5", "7.5", "7.5"},
     CALC_REGULATOR_LM338, {},
     "10 \xC3\x97 6.8 \xCE\xA9 0.5 W 1 %",
     "5 \xC3\x97 6.8 \xCE\xA9 0.5 W 1 %, 5 \xC3\x97 7.5 \xCE\xA9 0.5 W 1 %",
     {
      {"i-min", 1725.3405699046377}, {"i-typ", 1823.574411764706}, {"i-max", 1924.4997327322042},
      {"excess", 4.535563972417391}, {"p-total", 2.482475655224544}, {"p-max-1", 0.2482475655224544},
      {"rating-1", 0.5}, {"p-max-2", 0.2482475655224544}, {"rating-2", 0.5}, {"p-max-3", 0.2482475655224544},
      {"rating-3", 0.5}, {"p-max-4", 0.2482475655224544}, {"rating-4", 0.5}, {"p-max-5", 0.2482475655224544},
      {"rating-5", 0.5}, {"p-max-6", 0.2482475655224544}, {"rating-6", 0.5}, {"p-max-7", 0.2482475655224544},
      {"rating-7", 0.5}, {"p-max-8", 0.2482475655224544}, {"rating-8", 0.5}, {"p-max-9", 0.2482475655224544},
      {"rating-9", 0.5}, {"p-max-10", 0.2482475655224544}, {"rating-10", 0.5}, {"headroom", none}, {"vin-min", none},
      {"reg-power", none}, {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none}, {"vin-max", none},
      {"safe-lowered", 1758.4742376453487}, {"safe-i-max", 1834.694411871368}, {"safe-rating-1", 0.5},
      {"safe-rating-2", 0.5}, {"safe-rating-3", 0.5}, {"safe-rating-4", 0.5}, {"safe-rating-5", 0.5},
      {"safe-rating-6", 0.5}, {"safe-rating-7", 0.5}, {"safe-rating-8", 0.5}, {"safe-rating-9", 0.5},
      {"safe-rating-10", 0.5}}},
    {"array-rating", CALC_STEP_ARRAY, 0, 1842,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, false, 0, 0, 40, false, 0,
     {"7.5", "7.5", "7.5", "7.5", "7.5", "6.2", "6.2", "6.2", "6.2", "6.2"},
     {"9.1", "9.1", "9.1", "9.1", "6.2", "6.2", "6.2", "6.2", "6.2", "6.2"},
     CALC_REGULATOR_LM338, {"array-rating"},
     "5 \xC3\x97 6.2 \xCE\xA9 1 W 1 %, 5 \xC3\x97 7.5 \xCE\xA9 0.5 W 1 %",
     "6 \xC3\x97 6.2 \xCE\xA9 1 W 1 %, 4 \xC3\x97 9.1 \xCE\xA9 0.5 W 1 %",
     {
      {"i-min", 1728.3088977668397}, {"i-typ", 1826.7116666666668}, {"i-max", 1927.8105279713136},
      {"excess", 4.6585520071288595}, {"p-total", 2.4867465810829947}, {"p-max-1", 0.22507779274035866},
      {"rating-1", 0.5}, {"p-max-2", 0.22507779274035866}, {"rating-2", 0.5}, {"p-max-3", 0.22507779274035866},
      {"rating-3", 0.5}, {"p-max-4", 0.22507779274035866}, {"rating-4", 0.5}, {"p-max-5", 0.22507779274035866},
      {"rating-5", 0.5}, {"p-max-6", 0.27227152347624034}, {"rating-6", 1.0}, {"p-max-7", 0.27227152347624034},
      {"rating-7", 1.0}, {"p-max-8", 0.27227152347624034}, {"rating-8", 1.0}, {"p-max-9", 0.27227152347624034},
      {"rating-9", 1.0}, {"p-max-10", 0.27227152347624034}, {"rating-10", 1.0}, {"headroom", none},
      {"vin-min", none}, {"reg-power", none}, {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none},
      {"vin-max", none}, {"safe-lowered", 1759.4294629360463}, {"safe-i-max", 1841.6843737978938},
      {"safe-rating-1", 0.5}, {"safe-rating-2", 0.5}, {"safe-rating-3", 0.5}, {"safe-rating-4", 0.5},
      {"safe-rating-5", 1.0}, {"safe-rating-6", 1.0}, {"safe-rating-7", 1.0}, {"safe-rating-8", 1.0},
      {"safe-rating-9", 1.0}, {"safe-rating-10", 1.0}}},
    {"short", CALC_STEP_E24, CALC_FLOOR_BELOW_ONE_OHM, 5000,
     CALC_REGULATOR_LM338, CALC_PACKAGE_DEFAULT, 1, 100, false, 0, 0, 40, false, 0,
     {"1", "1"},
     {"1", "1"},
     CALC_REGULATOR_LM338, {"short"},
     "2 \xC3\x97 1 \xCE\xA9 5 W 1 %",
     "2 \xC3\x97 1 \xCE\xA9 5 W 1 %",
     {
      {"i-min", 2346.4631750703074}, {"i-typ", 2480.045}, {"i-max", 2617.283636515798},
      {"excess", -47.65432726968404}, {"p-total", 3.37616689110538}, {"p-max-1", 1.68808344555269},
      {"rating-1", 5.0}, {"p-max-2", 1.68808344555269}, {"rating-2", 5.0}, {"headroom", none}, {"vin-min", none},
      {"reg-power", none}, {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none}, {"vin-max", none},
      {"safe-lowered", 4776.030930959302}, {"safe-i-max", 2617.283636515798}, {"safe-rating-1", 5.0},
      {"safe-rating-2", 5.0}}},
    {"min-load", CALC_STEP_E24, 0, 5,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 5, 100, false, 0, 0, 40, false, 0,
     {"300", "1.5K"},
     {"390", "1K"},
     CALC_REGULATOR_LM317, {"min-load"},
     "1 \xC3\x97 300 \xCE\xA9 0.125 W 5 %, 1 \xC3\x97 1.5K \xCE\xA9 0.125 W 5 %",
     "1 \xC3\x97 390 \xCE\xA9 0.125 W 5 %, 1 \xC3\x97 1K \xCE\xA9 0.125 W 5 %",
     {
      {"i-min", 4.552082221985134}, {"i-typ", 5.05}, {"i-max", 5.5970466588263275}, {"excess", 11.94093317652655},
      {"p-total", 0.007146160656474227}, {"p-max-1", 0.005955133880395189}, {"rating-1", 0.125},
      {"p-max-2", 0.0011910267760790376}, {"rating-2", 0.125}, {"headroom", none}, {"vin-min", none},
      {"reg-power", none}, {"tj-bare", none}, {"tj-sink", none}, {"sink-needed", none}, {"vin-max", none},
      {"safe-lowered", 4.456938701923077}, {"safe-i-max", 4.998009522928586}, {"safe-rating-1", 0.125},
      {"safe-rating-2", 0.125}}},
    {"headroom", CALC_STEP_E24, 0, 100,
     CALC_REGULATOR_LM317L, CALC_PACKAGE_DEFAULT, 1, 100, true, 9, 5, 40, false, 0,
     {"15", "75"},
     {"20", "39"},
     CALC_REGULATOR_LM317L, {"over-regulator", "headroom"},
     "1 \xC3\x97 15 \xCE\xA9 0.25 W 1 %, 1 \xC3\x97 75 \xCE\xA9 0.125 W 1 %",
     "1 \xC3\x97 20 \xCE\xA9 0.25 W 1 %, 1 \xC3\x97 39 \xCE\xA9 0.125 W 1 %",
     {
      {"i-min", 94.64725412048298}, {"i-typ", 100.05}, {"i-max", 105.59887527040426}, {"excess", 5.598875270404264},
      {"p-total", 0.13714853785152556}, {"p-max-1", 0.11429044820960463}, {"rating-1", 0.25},
      {"p-max-2", 0.022858089641920928}, {"rating-2", 0.125}, {"headroom", 2.7}, {"vin-min", 9.3},
      {"reg-power", 0.29567685075713196}, {"tj-bare", 87.30829612114111}, {"tj-sink", none}, {"sink-needed", 0.0},
      {"vin-max", 11.230830097760437}, {"safe-lowered", 94.69295264423077}, {"safe-i-max", 99.85053911785019},
      {"safe-rating-1", 0.25}, {"safe-rating-2", 0.125}}},
    {"over-rating, over-power", CALC_STEP_E24, 0, 5000,
     CALC_REGULATOR_AUTO, CALC_PACKAGE_DEFAULT, 1, 100, true, 30, 3, 40, false, 0,
     {"0.3", "1.5"},
     {"0.27", "9.1"},
     CALC_REGULATOR_LM338, {"over-regulator", "over-rating", "over-power", "too-hot"},
     "1 \xC3\x97 0.3 \xCE\xA9 above 10 W 1 %, 1 \xC3\x97 1.5 \xCE\xA9 3 W 1 %",
     "1 \xC3\x97 0.27 \xCE\xA9 above 10 W 1 %, 1 \xC3\x97 9.1 \xCE\xA9 0.5 W 1 %",
     {
      {"i-min", 4692.926350140615}, {"i-typ", 4960.045}, {"i-max", 5234.467273031597}, {"excess", 4.689345460631939},
      {"p-total", 6.75233378221076}, {"p-max-1", 5.626944818508967}, {"rating-1", 0.0},
      {"p-max-2", 1.1253889637017933}, {"rating-2", 3.0}, {"headroom", 25.71}, {"vin-min", 7.29},
      {"reg-power", 135.1016003169455}, {"tj-bare", 6795.080015847276}, {"tj-sink", none}, {"sink-needed", none},
      {"vin-max", 4.514770394259323}, {"safe-lowered", 4776.030930959302}, {"safe-i-max", 4990.537662627804},
      {"safe-rating-1", 0.0}, {"safe-rating-2", 0.5}}},
};

// The figure of DesignState named as in the table; `given` false where the
// design does not give it.
double figure_of(const DesignRecord &d, const std::string &name, bool *given)
{
    *given = true;
    // Filled by sscanf only when a numbered pattern matches. The number is 1-based, hence k - 1
    // below. A literal prefix must match before %d is read, so "p-total" fails "p-max-%d" at its
    // third character and "safe-rating-1" fails both "p-max-%d" and "rating-%d" at its first,
    // reaching only its own pattern.
    int k = 0;
    // The numbered figures (p-max, rating, safe-rating) are always given; *given stays true for
    // them.
    if (sscanf(name.c_str(), "p-max-%d", &k) == 1)
        return d.chosen.p_max_w[k - 1];
    if (sscanf(name.c_str(), "rating-%d", &k) == 1)
        return d.chosen.rating_w[k - 1];
    if (sscanf(name.c_str(), "safe-rating-%d", &k) == 1)
        return d.safe.rating_w[k - 1];
    // Each plain figure with the DesignRecord flag that says whether the design produced it.
    // Voltage figures need voltages_given, heat figures heat_given, "tj-sink" also heatsink_given,
    // and "safe-i-max" needs safe_found. "safe-lowered" is taken by magnitude.
    const struct {
        const char *name;
        double value;
        bool given;
    } figures[] = {
        {"i-min", d.chosen.i_min_ma, true},
        {"i-typ", d.chosen.i_typ_ma, true},
        {"i-max", d.chosen.i_max_ma, true},
        {"excess", d.chosen.excess_pct, true},
        {"p-total", d.p_total_w, true},
        {"headroom", d.headroom_v, d.voltages_given},
        {"vin-min", d.vin_min_v, d.voltages_given},
        {"reg-power", d.regulator_w, d.heat_given},
        {"tj-bare", d.tj_bare_c, d.heat_given},
        {"tj-sink", d.tj_sink_c, d.heat_given && d.heatsink_given},
        {"sink-needed", d.sink_needed_k_per_w, d.sink_needed_given},
        {"vin-max", d.vin_max_v, d.voltages_given && d.vin_max_given},
        {"safe-lowered", fabs(d.safe_wanted_ma), true},
        {"safe-i-max", d.safe.i_max_ma, d.safe_found},
    };
    // A linear search by name over the table above; the first match sets *given from its flag and
    // returns its value.
    for (const auto &f : figures) {
        if (name == f.name) {
            *given = f.given;
            return f.value;
        }
    }
    // A name in neither the patterns nor the table is a table error; ADD_FAILURE does not stop the
    // test, so 0.0 is returned and checking continues.
    ADD_FAILURE() << "no figure " << name;
    return 0.0;
}

// Each element is a fixed-size char array that converts to a pointer, so each string runs up to
// the array's first NUL. A count of 0 gives an empty vector, which compares equal to an empty
// expected list.
std::vector<std::string> texts(const char (*text)[CALC_TEXT_SIZE], int32_t count)
{
    // Builds the vector from the pointer range [text, text + count), one string per entry.
    return std::vector<std::string>(text, text + count);
}

// The names of the raised warning flags, so a case can list its expected warnings by name in any
// order.
std::set<std::string> warnings_of(const DesignRecord &d)
{
    std::set<std::string> warnings;
    // Visits every warning index up to CALC_WARNING_COUNT; a name appears once however it is
    // raised.
    for (int32_t w = 0; w < CALC_WARNING_COUNT; w++) {
        if (d.warning[w])
            warnings.insert(calc_warning_name(w));
    }
    return warnings;
}

// TableTest resets the global records and builds the table of preferred values before each test,
// so the first search of every test starts from the same state.
class CalcDesign : public test::TableTest {
protected:
    // The search as the driver runs it, then the design check.
    void design(const DesignCase &c)
    {
        // The search mode must be set before calc_search_for, which reads it from SelectionState.
        SelectionState.series_step = c.series_step;
        SelectionState.index_floor = c.index_floor;
        calc_search_for(double(c.wanted_ma));
        // A fresh record before the inputs, so nothing from the previous case in the same loop
        // carries over into this one's design: outputs, flags or warnings.
        DesignState = DesignRecord{};
        DesignRecord &d = DesignState;
        // Only the inputs are set here; calc_design reads them and the chosen network the search
        // just left in SelectionState.
        d.regulator = c.regulator;
        d.package = c.package;
        d.tolerance_pct = c.tolerance_pct;
        d.tcr_ppm = c.tcr_ppm;
        d.voltages_given = c.voltages;
        d.vin_v = c.vin_v;
        d.vload_v = c.vload_v;
        d.ambient_c = c.ambient_c;
        d.heatsink_given = c.heatsink;
        d.heatsink_k_per_w = c.heatsink_k_per_w;
        // The design fills the figures, warnings, chosen and safe networks into DesignState.
        calc_design();
    }
};

// One test over the whole table, with SCOPED_TRACE naming the case in each failure.
TEST_F(CalcDesign, FiguresAsWorkedOutFromTheDefinitions)
{
    for (const DesignCase &c : design_cases) {
        SCOPED_TRACE(c.name);
        // Runs the search and the design for this case.
        design(c);
        const DesignRecord &d = DesignState;
        // ASSERT here ends the whole test, not just this case: with other resistors every figure
        // below would only fail again.
        ASSERT_EQ(texts(d.chosen.resistor_text, d.chosen.resistor_count), c.resistors);
        EXPECT_EQ(d.regulator_used, c.regulator_used);
        // Walks every figure the case lists; a figure the case does not list is not checked.
        for (const Figure &f : c.figures) {
            bool given = false;
            const double actual = figure_of(d, f.name, &given);
            // NaN marks a figure the design must not give; its value is then meaningless and only
            // reported in the message.
            if (isnan(f.expected)) {
                EXPECT_FALSE(given) << f.name << " is given: " << actual;
                continue;
            }
            EXPECT_TRUE(given) << f.name;
            // The tolerance is 1e-9 times the larger of 1 and the expected magnitude: for i-typ
            // 349.93 that is about 3.5e-7, for sink-needed 0.0 it is 1e-9 absolute.
            EXPECT_NEAR(actual, f.expected, 1e-9 * fmax(1.0, fabs(f.expected))) << f.name;
        }
        // Compared as sets of names, so both missing and extra warnings fail.
        EXPECT_EQ(warnings_of(d), c.warnings);
        // The same buffer serves both parts texts, the chosen one and then the safe one.
        char parts[CALC_DESIGN_TEXT_SIZE];
        // Asserted true before its text is compared.
        ASSERT_TRUE(calc_parts_text(parts, sizeof parts, d.chosen));
        EXPECT_STREQ(parts, c.parts);
        // The safe network's fields are read only after this holds; a failure here ends the test.
        ASSERT_TRUE(d.safe_found);
        EXPECT_EQ(texts(d.safe.resistor_text, d.safe.resistor_count), c.safe);
        ASSERT_TRUE(calc_parts_text(parts, sizeof parts, d.safe));
        EXPECT_STREQ(parts, c.safe_parts);
    }
}

// The safe network's search runs on the calculator's record: everything
// the next report or search reads must be as the last search left it.
TEST_F(CalcDesign, LeavesTheCalculatorsStateAsItWas)
{
    // Runs calc_design a second time on the state each case's first design left.
    for (const DesignCase &c : design_cases) {
        SCOPED_TRACE(c.name);
        design(c);
        // A copy of the calculator's record as the search and the first design left it.
        const SelectionRecord before = SelectionState;
        // The second design runs the safe network's search again on the same record, which must
        // come back as it was.
        calc_design();
        // Each field the next report or search reads is compared on its own.
        EXPECT_EQ(SelectionState.series_step, before.series_step);
        EXPECT_EQ(SelectionState.index_floor, before.index_floor);
        EXPECT_EQ(SelectionState.wanted_ma, before.wanted_ma);
        EXPECT_EQ(SelectionState.actual_ma, before.actual_ma);
        // The series pair has exactly two indices.
        for (int32_t k = 0; k < 2; k++)
            EXPECT_EQ(SelectionState.pair_index[k], before.pair_index[k]);
        // Every array index, up to CALC_ARRAY_SIZE, must be unchanged as well.
        for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++)
            EXPECT_EQ(SelectionState.array_index[k], before.array_index[k]);
    }
}

// Whatever the mode, the tolerance, the drift and the regulator, the safe
// network's highest current is not above the wanted one: every 7th current
// in each mode, at the tolerances and drifts at both ends.
TEST_F(CalcDesign, SafeNetworkNeverAboveTheWantedCurrent)
{
    // Tolerance in percent and drift in ppm at both ends: 0.1 % with no drift, and 10 % with 5000
    // ppm.
    const double spreads[][2] = {{0.1, 0.0}, {10.0, 5000.0}};
    // Each search mode from support.h: E24, E12 without values below 1 ohm, and the array.
    for (const auto &mode : test::search_modes) {
        for (const auto &spread : spreads) {
            // Each regulator value from CALC_REGULATOR_LM317L up to CALC_REGULATOR_COUNT.
            for (int32_t regulator = CALC_REGULATOR_LM317L; regulator < CALC_REGULATOR_COUNT; regulator++) {
                // Every 7th current across the whole wanted range, both signs, starting at the
                // negative limit.
                for (int32_t wanted = -CALC_WANTED_LIMIT_MA; wanted <= CALC_WANTED_LIMIT_MA; wanted += 7) {
                    // Zero is skipped; the loop starts from a negative limit and steps by 7, so 0
                    // is hit only when the limit is a multiple of 7.
                    if (wanted == 0)
                        continue;
                    // Sets the mode, searches, and resets DesignState, so only the three inputs
                    // set below differ from a fresh record.
                    test::search_for_design(mode, wanted);
                    DesignState.regulator = regulator;
                    DesignState.tolerance_pct = spread[0];
                    DesignState.tcr_ppm = spread[1];
                    calc_design();
                    // A message with the current tells which search failed; ASSERT stops at the
                    // first failure, not after thousands more.
                    ASSERT_TRUE(DesignState.safe_found) << wanted;
                    // Compared against the magnitude, since negative wanted currents are searched
                    // too.
                    ASSERT_LE(DesignState.safe.i_max_ma, fabs(double(wanted))) << wanted;
                }
            }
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
    // A state set up by hand instead of by a search: the pair at the last table entry, as the
    // comment above gives for 91K + 91K.
    SelectionState.actual_ma = 0.0069;
    // Both indices of the pair point at the last table entry.
    SelectionState.pair_index[0] = SelectionState.pair_index[1] = CALC_TABLE_SIZE - 1;
    // With the lowered current below what this pair gives, no safe network is found.
    calc_design();
    EXPECT_FALSE(DesignState.safe_found);

    // The array search starts above 12500 / wanted ohms: none above 91K
    // for 0.0197 mA.
    SelectionState.series_step = CALC_STEP_ARRAY;
    // 0.12 mA, lowered to 0.0197 mA, as the comment above gives.
    SelectionState.wanted_ma = 0.12;
    // Every array entry at the table's last value, as a search at the top of the table would leave
    // them.
    for (int32_t k = 0; k < CALC_ARRAY_SIZE; k++)
        SelectionState.array_index[k] = CALC_TABLE_SIZE - 1;
    // Must report no safe network without running the array search.
    calc_design();
    EXPECT_FALSE(DesignState.safe_found);
    // The wanted current is unchanged afterwards, so even a design that finds no safe network puts
    // the calculator's record back.
    EXPECT_EQ(SelectionState.wanted_ma, 0.12);
}

} // namespace

// A figure rounded as its text is written must be the double that the C
// library reads from that text: the ties and the carries that printf
// settles, the last whole numbers below 2^53 and the first above it,
// halves at their edges, the signs, and a spread of magnitudes from the
// tiny to the huge at every number of decimals.
TEST(CalcRounded, TheDoubleTheTextReadsAs)
{
    // What the C library gives: the value written with %.*f, then read back with strtod. Adding
    // 0.0 turns a -0.0 result into +0.0, which is the "never -0" rule the check below holds
    // calc_rounded to.
    auto read_back = [](double value, int32_t decimals) {
        // 512 bytes holds the longest text here: the largest finite double at 6 decimals is 309
        // digits, a point and 6 more.
        char text[512];
        // %.*f takes an int for the precision, hence the cast.
        snprintf(text, sizeof text, "%.*f", int(decimals), value);
        return strtod(text, nullptr) + 0.0;
    };
    // 2^53: from here up not every whole number is a double, so the values around it test where a
    // carry or tie can no longer be represented.
    const double two53 = 9007199254740992.0;
    // Hand-picked edges: ties such as 0.0005 and 9.995, the signs, 2.675, which is stored just
    // below 2.675 and so reads back as 2.67 at two decimals, the whole numbers around 2^53, and
    // the smallest and largest magnitudes.
    std::vector<double> values = {0.0, -0.0, 0.0005, -0.0005, 0.0015, 0.125, 2.675, 349.9995, -349.9995,
                                  0.1 + 0.2, 1e-300, 4.9e-324, 999.9999, 9.995, 1e15 / 3, two53 / 1000 - 0.5,
                                  two53 / 1000 + 0.25, two53 / 10 - 0.5, two53 / 10 + 1, two53 - 1, two53,
                                  two53 * 3, 1e300, -1e300, 1.7976931348623157e308};
    // A fixed seed, so every run checks the same 200000 values and a failure can be repeated.
    uint64_t seed = 88172645463325252u; // xorshift: the same spread every run
    // Each step shifts and xors the seed three times (13, 7, 17), then derives one value from it.
    for (int k = 0; k < 200000; k++) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        // The top 53 bits over 2^53: a fraction in [0, 1) with a full double's precision.
        const double mantissa = double(seed >> 11) / two53;
        // The low six bits give an exponent from -20 to 43, so magnitudes run from near 1e-6 up to
        // about 8.8e12.
        const int exponent = int(seed % 64) - 20;
        // The lowest bit picks the sign.
        values.push_back((seed & 1 ? -1 : 1) * ldexp(mantissa, exponent));
    }
    // Every value at 0 through 6 decimals, the range the program's figures use.
    for (double value : values) {
        for (int32_t decimals = 0; decimals <= 6; decimals++) {
            // calc_rounded must give the same double for every value and number of decimals.
            const double rounded = calc_rounded(value, decimals);
            // The C library's answer for the same value and decimals, from read_back above.
            const double expected = read_back(value, decimals);
            // Bit for bit: the same double, and never -0.
            ASSERT_EQ(memcmp(&rounded, &expected, sizeof rounded), 0)
                << "%." << decimals << "f of " << value << " read as " << expected << ", rounded to " << rounded;
        }
    }
    // NaN and the infinities, for which %f writes no digits, are checked apart: they must come
    // back unchanged.
    EXPECT_TRUE(isnan(calc_rounded(NAN, 3)));
    EXPECT_EQ(calc_rounded(INFINITY, 3), INFINITY);
    EXPECT_EQ(calc_rounded(-INFINITY, 1), -INFINITY);
}
