// The explanation screen: its rows on an 80 x 25 console, its colours, and
// its exact bytes on a redirected output.
#include <gtest/gtest.h>

#include <string>

#include "app/calc.h"
#include "tests/support.h"
#include "texts.h"

namespace {

const std::string &title = texts::explain_title;
const auto &paragraphs = texts::explain_paragraphs;

const int first_row[3] = {3, 12, 20};
const int row_count[3] = {8, 7, 3};

TEST(CalcExplain, TitleFitsOneRow)
{
    EXPECT_LT(title.size(), 80u);
    EXPECT_EQ(title.substr(0, 15), "       Vantreel");
    const std::string tail = ". Detailed explanation follows:";
    EXPECT_EQ(title.substr(title.size() - tail.size()), tail);
}

TEST(CalcExplain, RowsAndColoursOnEightyByTwentyFive)
{
    test::start_console(80, 25);
    const int scrolls_before = vcon::scroll_calls();
    calc_explain();

    EXPECT_EQ(vcon::row_text(0), "");
    EXPECT_EQ(vcon::row_text(1), title);
    for (int c = 7; c < int(title.size()); c++) {
        EXPECT_EQ(vcon::cell(c, 1).attr, 15) << "title column " << c;
    }
    for (int p = 0; p < 3; p++) {
        EXPECT_EQ(vcon::row_text(first_row[p] - 1), "") << "row before paragraph " << p;
        // Every row but the last of a paragraph is full, ending in a
        // non-blank; the last is shorter.
        EXPECT_EQ(int((paragraphs[p].size() + 79) / 80), row_count[p]);
        for (int k = 0; k < row_count[p]; k++) {
            const int row = first_row[p] + k;
            const std::string expected = paragraphs[p].substr(size_t(80 * k), 80);
            EXPECT_EQ(vcon::row_text(row), expected) << "row " << row;
            if (k < row_count[p] - 1) {
                EXPECT_EQ(expected.size(), 80u) << "row " << row;
                EXPECT_NE(expected.back(), ' ') << "row " << row;
            } else {
                EXPECT_LT(expected.size(), 80u) << "row " << row;
            }
            for (int c = 0; c < int(expected.size()); c++) {
                EXPECT_EQ(vcon::cell(c, row).attr, 2) << "row " << row << ", column " << c;
            }
        }
    }
    EXPECT_EQ(vcon::cell(0, 3).ch, ' '); // the indent of the paragraph
    EXPECT_EQ(vcon::row_text(23), "");
    EXPECT_EQ(vcon::row_text(24), "");
    EXPECT_EQ(vcon::cursor_col(), 0);
    EXPECT_EQ(vcon::cursor_row(), 23);
    EXPECT_EQ(vcon::scroll_calls(), scrolls_before);
}

TEST(CalcExplain, ExactBytesWhenRedirected)
{
    test::reset_state();
    vcon::open_redirected();
    con_init();
    calc_explain();
    EXPECT_EQ(vcon::output(), "\n" + title + "\n\n" + paragraphs[0] + "\n\n" + paragraphs[1] +
                                  "\n\n" + paragraphs[2] + "\n");
}

TEST(CalcExplain, WiderConsoleRunsTheTextsOn)
{
    // On 100 columns the texts are not rows of their own: the console breaks
    // them at its edge, joined words and all.
    test::start_console(100, 40);
    calc_explain();
    EXPECT_EQ(vcon::row_text(1), title);
    EXPECT_EQ(vcon::row_text(3), paragraphs[0].substr(0, 100));
    EXPECT_EQ(vcon::row_text(4), paragraphs[0].substr(100, 100));
}

} // namespace
