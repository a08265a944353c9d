// Shared helpers of the unit tests: a fresh program state, a fixture with
// the table of preferred values, a run of the real driver on the virtual
// console, and the program's texts (texts.h) put together as they show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/calc.h"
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

} // namespace test
