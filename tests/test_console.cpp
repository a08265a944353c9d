// The console writer on the virtual console: line breaking, scrolling,
// control bytes, colours, and the plain bytes of a redirected output.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

using test::start_console;

void expect_cursor(int col, int row)
{
    // Checks both the writer's model in ConsoleState and the virtual console's own cursor, so
    // drift in either fails the test.
    EXPECT_EQ(ConsoleState.cursor_col, col);
    EXPECT_EQ(ConsoleState.cursor_row, row);
    // The model and the console's own cursor agree after every write.
    EXPECT_EQ(vcon::cursor_col(), col);
    EXPECT_EQ(vcon::cursor_row(), row);
}

TEST(ConsoleWriter, FullRowMovesToNextRowWithoutBlankRow)
{
    start_console(80, 25);
    std::string row(80, 'a');
    // Exactly 80 characters fill row 0. The cursor then sits at the start of row 1, and the next
    // text lands there with no row skipped.
    con_write(row.c_str(), 7);
    expect_cursor(0, 1);
    con_write("b", 7);
    EXPECT_EQ(vcon::row_text(0), row);
    EXPECT_EQ(vcon::row_text(1), "b");
}

TEST(ConsoleWriter, WordCrossingTheEdgeIsSplit)
{
    start_console(20, 10);
    // 27 characters on 20 columns: the first 20 fill row 0, breaking inside a word, and the
    // remaining 7 start row 1.
    con_write("0123456789012345 split here", 7);
    EXPECT_EQ(vcon::row_text(0), "0123456789012345 spl");
    EXPECT_EQ(vcon::row_text(1), "it here");
    expect_cursor(7, 1);
}

TEST(ConsoleWriter, ScrollsOnlyWhenOutputWouldStartOnTheLastRow)
{
    start_console(40, 5);
    ConsoleState.cursor_row = 3; // the row above the last
    con_set_cursor();
    int before = vcon::scroll_calls();
    // The line feed from row 3 reaches the last row without scrolling.
    con_write("text\n", 7);
    EXPECT_EQ(vcon::row_text(3), "text");
    expect_cursor(0, 4);
    EXPECT_EQ(vcon::scroll_calls(), before);

    // This write starts on the last row, so the screen scrolls once first. "text" moves up to row
    // 2, "next" lands on row 3, and row 4 is cleared in the fill colour 7 rather than the text's
    // colour 15.
    con_write("next", 15);
    EXPECT_EQ(vcon::scroll_calls(), before + 1);
    EXPECT_EQ(vcon::row_text(2), "text");
    EXPECT_EQ(vcon::row_text(3), "next");
    EXPECT_EQ(vcon::row_text(4), "");
    EXPECT_EQ(vcon::cell(0, 4).attr, 7); // the freed row in the fill colour
    expect_cursor(4, 3);
}

TEST(ConsoleWriter, EachLineFeedOnTheLastRowScrollsOnce)
{
    start_console(40, 5);
    // Four line feeds from row 0 reach the last row without scrolling. Each further feed there
    // scrolls once and the cursor stays on row 4.
    con_write("a\n\n\n\n", 7);
    expect_cursor(0, 4);
    int before = vcon::scroll_calls();
    con_write("\n\n\n", 7);
    EXPECT_EQ(vcon::scroll_calls(), before + 3);
    expect_cursor(0, 4);
}

TEST(ConsoleWriter, TabsAndBackspaces)
{
    // Tabs go to the next multiple of 8. From 75 that is 80, past the last column 79, so the
    // cursor goes to the start of the next row. Backspace moves left one column but not below 0,
    // e.g. from 34 a tab reaches 40 and seven backspaces end at 33.
    struct Case {
        int from_col;
        const char *text;
        int col, row;
    } cases[] = {
        {0, "\t", 8, 0},
        {7, "\t", 8, 0},
        {8, "\t", 16, 0},
        {75, "\t", 0, 1},                       // past the last column: next row
        {0, "\b", 0, 0},                        // stops at column 0
        {5, "\b\b", 3, 0},
        {9, "\t\b\b\b\b\b\b\b", 9, 0},          // 8 * (9 / 8) + 1
        {34, "\t\b\b\b\b\b\b\b", 33, 0},        // where the report's remarks start
        {12, "\r", 0, 0},
        {12, "\n", 0, 1},
    };
    // Each case starts from a fresh 80 by 25 console, with the column set in the model and pushed
    // to the console by con_set_cursor.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("from column ") + std::to_string(c.from_col));
        start_console(80, 25);
        ConsoleState.cursor_col = uint8_t(c.from_col);
        con_set_cursor();
        con_write(c.text, 7);
        expect_cursor(c.col, c.row);
    }
}

TEST(ConsoleWriter, EmptyTextOnlyReadsTheCursorBack)
{
    start_console(80, 25);
    // The console's cursor is moved without the writer's model; after an empty write the model has
    // taken it over and nothing is drawn.
    vcon::set_cursor(12, 3);
    con_write("", 7);
    expect_cursor(12, 3);
    EXPECT_EQ(vcon::row_text(3), "");
}

TEST(ConsoleWriter, ColoursEveryCellOfTheText)
{
    start_console(80, 25);
    con_write("ab", 12);
    // The tab after c moves to column 8, where d is drawn in colour 2.
    con_write("c\td", 2);
    EXPECT_EQ(vcon::cell(0, 0).attr, 12);
    EXPECT_EQ(vcon::cell(1, 0).attr, 12);
    EXPECT_EQ(vcon::cell(2, 0).attr, 2);
    EXPECT_EQ(vcon::cell(8, 0).ch, 'd');
    EXPECT_EQ(vcon::cell(8, 0).attr, 2);
}

TEST(ConsoleWriter, BytesFromTheUpperHalfTakeOneColumn)
{
    start_console(80, 25);
    // The literal is split so that the hex escape does not take in the A. Byte 0xE6 fills one
    // cell, so three bytes advance the cursor three columns.
    con_write("\xE6" "A|", 7);
    EXPECT_EQ(vcon::cell(0, 0).ch, 0xE6);
    EXPECT_EQ(vcon::cell(1, 0).ch, 'A');
    expect_cursor(3, 0);
}

TEST(ConsoleClear, ScrollsOneRowLessThanTheHeight)
{
    test::reset_state();
    vcon::open(80, 25);
    vcon::set_cursor(3, 17);
    con_init();
    ConsoleState.fill_colour = 7;
    int before = vcon::scroll_calls();
    con_clear();
    // Clearing a 25-row screen takes 24 scrolls, one fewer than the height, and leaves the cursor
    // at home.
    EXPECT_EQ(vcon::scroll_calls() - before, 24);
    expect_cursor(0, 0);
}

TEST(ConsoleInit, ProbeLeavesTheScreenAndCursorAsTheyWere)
{
    test::reset_state();
    vcon::open(80, 25);
    vcon::set_cursor(10, 5);
    con_init();
    // A console device: not redirected, last column and row one below the width and height, and
    // fill colour 7. The probe leaves no trace on row 5.
    EXPECT_EQ(ConsoleState.redirected, 0);
    EXPECT_EQ(ConsoleState.last_col, 79);
    EXPECT_EQ(ConsoleState.last_row, 24);
    EXPECT_EQ(ConsoleState.fill_colour, 7);
    EXPECT_EQ(vcon::row_text(5), "");
    expect_cursor(10, 5);
}

TEST(ConsoleInit, ScreenLargerThanTheLayerAddressesIsCutToWhatItAddresses)
{
    test::reset_state();
    vcon::open(400, 300);
    con_init();
    EXPECT_EQ(ConsoleState.redirected, 0);
    // A 400 by 300 screen is reduced to 248 columns and 256 rows. A 300-character line then fills
    // the 248 cells of row 0 and puts 52 on row 1.
    EXPECT_EQ(ConsoleState.last_col, 247);
    EXPECT_EQ(ConsoleState.last_row, 255);
    ConsoleState.fill_colour = 7;
    con_clear();
    std::string row(300, 'x'); // breaks at column 247
    con_write(row.c_str(), 7);
    expect_cursor(300 - 248, 1);
    EXPECT_EQ(vcon::row_text(0), std::string(248, 'x'));
}

TEST(ConsolePutRun, LeavesTheModelAsItWas)
{
    for (plat::Output kind : {plat::Output::device, plat::Output::file}) {
        SCOPED_TRACE(int(kind));
        test::reset_state();
        if (kind == plat::Output::device)
            vcon::open(80, 25);
        else
            vcon::open_redirected(kind);
        con_init();
        ConsoleState.cursor_col = 5;
        ConsoleState.cursor_row = 6;
        // With a device or a file alike, writing a run leaves the model's cursor where it was set.
        con_put_run("hello", 5, 10, 1);
        EXPECT_EQ(ConsoleState.cursor_col, 5);
        EXPECT_EQ(ConsoleState.cursor_row, 6);
    }
}

// A file, a pipe and a device that is no console all get the bytes of the
// texts, in order, and nothing else: no probe character, no colour.
TEST(ConsoleRedirected, BytesGoOutUnchanged)
{
    for (plat::Output kind : {plat::Output::file, plat::Output::pipe, plat::Output::device}) {
        SCOPED_TRACE(int(kind));
        test::reset_state();
        vcon::open_redirected(kind);
        con_init();
        EXPECT_EQ(ConsoleState.redirected, 1);
        ConsoleState.fill_colour = 7;
        con_clear();
        std::string long_line(300, 'y');
        con_write("\n  one\t\b\b two\r\n", 7);
        con_write("", 15);
        con_write(long_line.c_str(), 12);
        con_write("\xE6" "A\b", 2);
        // The redirect gets the texts back byte for byte. con_clear and the empty write add
        // nothing, colours are dropped, the 300-character line is not broken, and tabs, backspaces
        // and 0xE6 pass through unchanged.
        EXPECT_EQ(vcon::output(), "\n  one\t\b\b two\r\n" + long_line + "\xE6" "A\b");
    }
}

} // namespace
