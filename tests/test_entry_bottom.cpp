// An entry out of range whose green echo scrolled the screen: the red echo
// must cover the green one where it stands after the scroll, so that no
// rejected entry is left on the screen looking accepted.
#include <gtest/gtest.h>

#include <string>

#include "app/calc.h"
#include "console/con.h"
#include "platform/model/vcon.h"
#include "tests/support.h"
#include "texts.h"

namespace {

constexpr int grey = 7, green = 10, red = 12;

using test::on_screen;
using texts::invalid;
using texts::out_of_range;
using texts::prompt;

// The whole screen in reading order, row after row, and the attribute of
// each cell at the same place.
struct Page {
    std::string text;
    std::vector<int> attrs;
};

Page page()
{
    Page p;
    for (int y = 0; y < vcon::rows(); ++y)
        for (int x = 0; x < vcon::cols(); ++x) {
            p.text += char(vcon::cell(x, y).ch);
            p.attrs.push_back(vcon::cell(x, y).attr);
        }
    return p;
}

int read_current(int, char **)
{
    calc_read_current();
    return 0;
}

struct Bottom {
    int cols, rows;
    const std::string &lead; // written from the bottom row before the entry
    const char *why;
};

// The text before the field fills its row exactly, so the field starts in
// column 0 of the last row and the green echo scrolls the screen first; or
// the field starts near the right edge of the row above the last and the
// echo wraps onto the last row.
TEST(EntryAtTheBottom, RedEchoCoversTheGreenOne)
{
    const Bottom cases[] = {
        {61, 20, prompt, "the prompt fills the row"},
        {60, 20, invalid, "the invalid-entry message fills the row"},
        {62, 20, out_of_range, "the out-of-range message fills the row"},
        {31, 20, out_of_range, "the out-of-range message fills two rows"},
        {2, 80, out_of_range, "two columns: the echo takes three rows"},
        {64, 20, prompt, "the echo wraps onto the last row"},
    };
    for (const Bottom &c : cases) {
        SCOPED_TRACE(c.why);
        test::start_console(c.cols, c.rows);
        ConsoleState.cursor_row = uint8_t(c.rows - 1);
        con_set_cursor();
        con_write(c.lead.c_str(), grey);
        vcon::push_keys("77777\r");
        ASSERT_EQ(vcon::run(read_current, {"entry"}), -1) << "the entry asks again";

        const Page p = page();
        const std::string lead = on_screen(c.lead), next = on_screen(out_of_range);
        size_t first_red = p.text.size(), reds = 0;
        for (size_t i = 0; i < p.text.size(); ++i) {
            EXPECT_NE(p.attrs[i], green) << "a green cell at column " << i % size_t(c.cols) << ", row "
                                         << i / size_t(c.cols);
            if (p.attrs[i] == red) {
                first_red = std::min(first_red, i);
                ++reds;
            }
        }
        ASSERT_EQ(reds, 5u);
        // The red echo stands right behind the text before the field, all
        // of it in one piece, and the message follows on the next row.
        EXPECT_EQ(p.text.substr(first_red, 5), "77777");
        ASSERT_GE(first_red, lead.size());
        EXPECT_EQ(p.text.substr(first_red - lead.size(), lead.size()), lead);
        const size_t message_at = (first_red + 5 + size_t(c.cols) - 1) / size_t(c.cols) * size_t(c.cols);
        EXPECT_EQ(p.text.substr(first_red + 5, message_at - first_red - 5), std::string(message_at - first_red - 5, ' '));
        EXPECT_EQ(p.text.substr(message_at, next.size()), next);
    }
}

// The session of a 60 x 20 console in which seven invalid entries bring the
// field to column 0 of the last row, and the next entry is out of range.
TEST(EntryAtTheBottom, WholeSession)
{
    vcon::open(60, 20);
    vcon::push_keys("a\rb\rc\rd\re\rf\rg\r77777\r");
    ASSERT_EQ(test::run_program(), -1);
    const Page p = page();
    const size_t at = p.text.find("77777");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(p.text.find("77777", at + 1), std::string::npos) << "one echo of the entry";
    for (size_t i = 0; i < p.text.size(); ++i)
        EXPECT_NE(p.attrs[i], green) << "a green cell at column " << i % 60 << ", row " << i / 60;
    for (size_t i = at; i < at + 5; ++i)
        EXPECT_EQ(p.attrs[i], red);
    EXPECT_EQ(vcon::row_text(int(at / 60) + 1), on_screen(out_of_range).substr(0, 60));
}

} // namespace
