// The driver: command-line switches, the help switches, the usage banner
// and the prompt, run through the real entry on the virtual console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "texts.h"

namespace {

using Args = std::vector<std::string>;

using texts::closing;
using texts::prompt;

std::string banner()
{
    return test::joined(texts::banner);
}

// Runs the program with the keys "0", Enter and returns the bytes written.
std::string run_redirected(const Args &args, const char *name = "vantreel")
{
    vcon::open_redirected();
    vcon::push_keys("0\r");
    EXPECT_EQ(test::run_program(args, name), 0);
    return vcon::output();
}

TEST(Driver, SwitchesSetTheMode)
{
    struct Case {
        Args args;
        int series_step, index_floor;
    } cases[] = {
        {{}, 1, 0},
        {{"E12"}, 2, 0},
        {{"e12"}, 2, 0},
        {{"1R+"}, 1, 23},
        {{"1r+"}, 1, 23},
        {{"A10"}, 3, 0},
        {{"a10"}, 3, 0},
        {{"E12", "A10"}, 3, 0},
        {{"A10", "E12"}, 3, 0},
        {{"1R+", "E12"}, 2, 23},
        {{"A10", "1R+", "e12"}, 3, 23},
        {{"E12", "E12"}, 2, 0},
        // Only the whole argument counts, in its two exact forms.
        {{"E12 "}, 1, 0},
        {{"E1"}, 1, 0},
        {{"E12x"}, 1, 0},
        {{"1R"}, 1, 0},
        {{"1R+ "}, 1, 0},
        {{"A100"}, 1, 0},
        {{"Ae12"}, 1, 0},
        {{"a1O"}, 1, 0},
        {{"", "/E12", "-A10"}, 1, 0},
    };
    for (const Case &c : cases) {
        std::string trace;
        for (const std::string &a : c.args)
            trace += "'" + a + "' ";
        SCOPED_TRACE(trace);
        std::string out = run_redirected(c.args);
        EXPECT_EQ(SelectionState.series_step, c.series_step);
        EXPECT_EQ(SelectionState.index_floor, c.index_floor);
        EXPECT_EQ(out, banner() + prompt + "0" + closing);
    }
}

TEST(Driver, ProgramNameIsScannedToo)
{
    run_redirected({}, "E12");
    EXPECT_EQ(SelectionState.series_step, 2);
    std::string out = run_redirected({}, "helpful");
    EXPECT_EQ(out.find("VANTREEL:"), std::string::npos);
    EXPECT_NE(out.find("Detailed explanation follows:"), std::string::npos);
}

TEST(Driver, HelpSwitchesShowTheExplanationOnly)
{
    vcon::open_redirected();
    test::reset_state();
    con_init();
    calc_explain();
    const std::string explanation = vcon::output();

    const Args help_cases[] = {
        {"/?"}, {"-?"}, {"help"}, {"-help"}, {"--help"}, {"helpme"}, {"E12", "/?", "A10"}, {"-?", "1R+"}, {"x", "help"},
    };
    for (const Args &args : help_cases) {
        SCOPED_TRACE(args[0]);
        vcon::open_redirected();
        // No key is queued: the program ends without reading one.
        EXPECT_EQ(test::run_program(args), 0);
        EXPECT_EQ(vcon::output(), explanation);
        EXPECT_EQ(SelectionState.series_step, 1);
        EXPECT_EQ(SelectionState.index_floor, 0);
    }

    const Args not_help[] = {{"HELP"}, {"Help"}, {"xxxhelp"}, {"hhelp"}, {"/??"}, {"?"}, {"/"}};
    for (const Args &args : not_help) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(run_redirected(args), banner() + prompt + "0" + closing);
    }
}

TEST(Driver, BannerCellsOnAnEightyColumnConsole)
{
    vcon::open(80, 25);
    vcon::push_keys("0\r");
    EXPECT_EQ(test::run_program(), 0);

    // Row 0 blank, the title on row 1 in bright white.
    EXPECT_EQ(vcon::row_text(0), "");
    EXPECT_EQ(vcon::row_text(1), test::on_screen(texts::banner[0]));
    for (int x = 0; x < int(vcon::row_text(1).size()); ++x)
        EXPECT_EQ(vcon::cell(x, 1).attr, 15) << "column " << x;
    EXPECT_EQ(vcon::row_text(3), test::on_screen(texts::banner[1]));
    EXPECT_EQ(vcon::cell(2, 3).attr, 7);
    EXPECT_EQ(vcon::row_text(5), test::on_screen(texts::banner[2]));

    // The switch names dark green in columns 4 to 6, the descriptions'
    // words from column 10 in light grey.
    const char *names[] = {"/? ", "1R+", "E12", "A10"};
    for (int i = 0; i < 4; ++i) {
        int row = 7 + i;
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(vcon::row_text(row).substr(0, 7), std::string("    ") + names[i]);
        for (int x = 4; x < 7; ++x)
            EXPECT_EQ(vcon::cell(x, row).attr, 2);
        EXPECT_EQ(vcon::cell(7, row).ch, ' ');
        EXPECT_EQ(vcon::cell(9, row).ch, ' ');
        EXPECT_NE(vcon::cell(10, row).ch, ' ');
        EXPECT_EQ(vcon::cell(10, row).attr, 7);
    }
    // The descriptions as written, without the three blanks before them.
    EXPECT_EQ(vcon::row_text(7).substr(10), texts::banner[4].substr(3));
    EXPECT_EQ(vcon::row_text(10).substr(10), texts::banner[10].substr(3));

    // The prompt, its entry in green, and the closing line.
    EXPECT_EQ(vcon::row_text(12), test::on_screen(prompt) + "0");
    EXPECT_EQ(vcon::cell(2, 12).attr, 7);
    EXPECT_EQ(vcon::cell(61, 12).attr, 10);
    EXPECT_EQ(vcon::row_text(13), test::on_screen(closing));
    EXPECT_EQ(vcon::cursor_col(), 0);
    EXPECT_EQ(vcon::cursor_row(), 15);
}

TEST(Driver, ResetsBothCurrentsBeforeEveryPrompt)
{
    vcon::open_redirected();
    vcon::push_keys("100\r");
    EXPECT_EQ(test::run_program(), -1); // the keys run out at the second prompt
    EXPECT_EQ(SelectionState.wanted_ma, 0.0);
    EXPECT_EQ(SelectionState.actual_ma, 0.0);
    EXPECT_EQ(SelectionState.pair_index[0], 52); // the search's result stays
}

} // namespace
