// Shared helpers of the unit tests: a fresh program state, a fixture with
// the table of preferred values, a run of the real driver on the virtual
// console, the program's texts (texts.h) put together as they show, and a
// search in each of its modes ahead of a design check.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/calc.h"
#include "app/calc_design.h"
#include "console/con.h"
#include "platform/model/vcon.h"

namespace test {

// Both global records back to their values at program start.
inline void reset_state()
{
    SelectionState = SelectionRecord{};
    ConsoleState = ConsoleRecord{};
}

// A fresh program state with the table of preferred values built, as the
// driver has it before its first search.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_state();
        calc_build_table();
    }
};

// Runs the driver on whatever vcon::open or vcon::open_redirected set up,
// with `args` after the program's name.  -1 when the keys ran out.
inline int run_program(std::vector<std::string> args = {}, const char *name = "vantreel")
{
    reset_state();
    args.insert(args.begin(), name);
    return vcon::run(calc_main, args);
}

// Sets up the console layer alone, as the driver does before its first
// output: initialised, fill colour 7, screen cleared.
inline void start_console(int cols, int rows)
{
    reset_state();
    vcon::open(cols, rows);
    con_init();
    ConsoleState.fill_colour = 7;
    con_clear();
}

// The texts one after the other, as they are written.
inline std::string joined(const std::vector<std::string> &parts)
{
    std::string all;
    for (const std::string &part : parts)
        all += part;
    return all;
}

// A message of one row as it stands on the screen: without its line feeds.
inline std::string on_screen(const std::string &message)
{
    std::string row;
    for (char c : message)
        if (c != '\n')
            row += c;
    return row;
}

// The three kinds of search: E24, E12 without values below 1 ohm, the array.
struct SearchMode {
    int32_t series_step;
    int32_t index_floor;
};
inline constexpr SearchMode search_modes[] = {
    {CALC_STEP_E24, 0}, {CALC_STEP_E12, CALC_FLOOR_BELOW_ONE_OHM}, {CALC_STEP_ARRAY, 0}};

// The search of `wanted` in `mode` as the driver runs it, and a fresh
// design record for its check.
inline void search_for_design(const SearchMode &mode, int32_t wanted)
{
    SelectionState.series_step = mode.series_step;
    SelectionState.index_floor = mode.index_floor;
    calc_search_for(double(wanted));
    DesignState = DesignRecord{};
}

} // namespace test
