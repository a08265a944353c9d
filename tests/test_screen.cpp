// The console model's record of whole-buffer scrolls, which a back end
// draws at its next drawing: each scroll with the rows as they stood just
// before it that changed since the one before, and the top row it took;
// a record that is full is drawn before the next scroll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/model/screen.h"

namespace {

using plat::Cell;
using plat::Screen;

void mark_drawn();
Screen s;

// A back end that draws nothing.
void mark_drawn()
{
    s.mark_drawn();
}

std::string text_of(const Cell *row, int cols)
{
    std::string text;
    for (int x = 0; x < cols; ++x)
        text += char(row[x].ch);
    return text;
}

// "scroll:row:text" for every recorded row, in order.
std::vector<std::string> record_of()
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
    s.reset(3, 2, Cell{' ', 1, 7}, mark_drawn);
    s.mark_drawn(); // as a back end that has drawn the blank screen
    std::string text = "ab\ncd\nef\ng";
    s.write(text.data(), text.size());
    EXPECT_EQ(s.scrolls(), 2);
    EXPECT_EQ(record_of(), (std::vector<std::string>{"0:0:ab ", "0:1:cd ", "1:0:cd ", "1:1:ef "}));
    s.mark_drawn();
    EXPECT_EQ(s.scrolls(), 0);
    EXPECT_EQ(s.recorded_rows(), 0);
}

TEST(ScreenRecord, RowsChangedByAttributesOrWrittenAfterAScrollCountForTheNextOne)
{
    s.reset(2, 2, Cell{' ', 1, 7}, mark_drawn);
    s.mark_drawn();
    s.set_attribute(0, 1, 12); // the bottom row's colour, then two scrolls
    std::string text = "\n\nx";
    s.set_cursor(0, 1);
    s.write(text.data(), text.size());
    EXPECT_EQ(record_of(), (std::vector<std::string>{"0:0:  ", "0:1:  ", "1:0:  ", "1:1:  "}));
    EXPECT_EQ(s.recorded_row(1).cells[0].attr, 12);
}

// A back end that keeps what a terminal would: the rows that scrolls took
// off the top (its scrollback) and the screen, brought forward by the
// record at each drawing.
struct Replay {
    std::vector<std::string> shown, history;
    int drawings = 0;
} replay;

void draw_replayed()
{
    ++replay.drawings;
    for (int i = 0, k = 0; k < s.scrolls(); ++k) {
        for (; i < s.recorded_rows() && s.recorded_row(i).scroll == k; ++i)
            replay.shown[size_t(s.recorded_row(i).y)] = text_of(s.recorded_row(i).cells, s.cols());
        replay.history.push_back(replay.shown.front());
        replay.shown.erase(replay.shown.begin());
        replay.shown.push_back(std::string(size_t(s.cols()), ' '));
    }
    for (int y = 0; y < s.rows(); ++y)
        replay.shown[size_t(y)] = text_of(s.at(0, y), s.cols());
    s.mark_drawn();
}

TEST(ScreenRecord, OutputOfManyRecordsWithoutAKeyWaitIsDrawnWhole)
{
    for (int cols : {1, 7, 80}) {
        s.reset(cols, 5, Cell{' ', 1, 7}, draw_replayed);
        replay = Replay{std::vector<std::string>(5, std::string(size_t(cols), ' ')), {}, 0};
        s.mark_drawn();
        // Lines of one character to a whole row, more than a megabyte of
        // rows recorded, scrolled by line feeds and by the console's scroll.
        std::vector<std::string> lines;
        const int count = 300000 / cols;
        for (int n = 0; n < count; ++n) {
            std::string line = std::to_string(n) + std::string(size_t(n % cols), '#');
            line = line.substr(0, size_t(cols));
            lines.push_back(line + std::string(size_t(cols) - line.size(), ' '));
            s.write(line.data(), line.size());
            if (n % 3 == 0) {
                s.scroll_up(cols - 1, 4, Cell{' ', 1, 7});
                s.set_cursor(0, 4);
            } else if (line.size() < size_t(cols)) {
                s.write("\n", 1);
            }
        }
        draw_replayed();
        EXPECT_GT(replay.drawings, 2) << cols << " columns: the record never filled";
        std::vector<std::string> seen = replay.history;
        seen.insert(seen.end(), replay.shown.begin(), replay.shown.end());
        std::vector<std::string> written;
        for (const std::string &row : seen)
            if (row != std::string(size_t(cols), ' '))
                written.push_back(row);
        EXPECT_EQ(written, lines) << cols << " columns";
    }
}

} // namespace
