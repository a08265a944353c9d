// The console model's record of whole-buffer scrolls, which a back end
// draws at its next drawing: each scroll with the rows as they stood just
// before it that changed since the one before, and the top row it took.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/model/screen.h"

namespace {

using plat::Cell;
using plat::Screen;

std::string text_of(const Cell *row, int cols)
{
    std::string text;
    for (int x = 0; x < cols; ++x)
        text += char(row[x].ch);
    return text;
}

// "scroll:row:text" for every recorded row, in order.
std::vector<std::string> record_of(Screen &s)
{
    std::vector<std::string> rows;
    for (int i = 0; i < s.recorded_rows(); ++i) {
        Screen::RecordedRow r = s.recorded_row(i);
        rows.push_back(std::to_string(r.scroll) + ":" + std::to_string(r.y) + ":" + text_of(r.cells, s.cols()));
    }
    return rows;
}

TEST(ScreenRecord, EachScrollKeepsWhatChangedBeforeItAndTheTopRow)
{
    Screen s;
    s.reset(3, 2, Cell{' ', 1, 7});
    s.mark_drawn(); // as a back end that has drawn the blank screen
    std::string text = "ab\ncd\nef\ng";
    s.write(text.data(), text.size());
    EXPECT_EQ(s.scrolls(), 2);
    EXPECT_EQ(record_of(s), (std::vector<std::string>{"0:0:ab ", "0:1:cd ", "1:0:cd ", "1:1:ef "}));
    s.mark_drawn();
    EXPECT_EQ(s.scrolls(), 0);
    EXPECT_EQ(s.recorded_rows(), 0);
}

TEST(ScreenRecord, RowsChangedByAttributesOrWrittenAfterAScrollCountForTheNextOne)
{
    Screen s;
    s.reset(2, 2, Cell{' ', 1, 7});
    s.mark_drawn();
    s.set_attribute(0, 1, 12); // the bottom row's colour, then two scrolls
    std::string text = "\n\nx";
    s.set_cursor(0, 1);
    s.write(text.data(), text.size());
    EXPECT_EQ(record_of(s), (std::vector<std::string>{"0:0:  ", "0:1:  ", "1:0:  ", "1:1:  "}));
    EXPECT_EQ(s.recorded_row(1).cells[0].attr, 12);
}

} // namespace
