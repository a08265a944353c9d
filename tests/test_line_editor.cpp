// The line editor on the virtual console: scripted keys, then the buffer,
// the cells of the field and both cursors (the console's own and the
// console layer's model).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/con.h"
#include "platform/model/vcon.h"
#include "tests/support.h"

namespace {

constexpr int X = 224; // prefix of the cursor block
constexpr int F = 0;   // prefix of the function keys
constexpr int up = 72, down = 80, left = 75, right = 77, home = 71, end = 79, del = 83;

using Keys = std::vector<int>;

Keys typed(const std::string &bytes)
{
    Keys keys;
    for (unsigned char c : bytes)
        keys.push_back(c);
    return keys;
}

Keys operator+(Keys a, const Keys &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LineEditor : public ::testing::Test {
protected:
    static constexpr int row = 3;
    static constexpr int marks_before = 10; // the field starts behind them
    const std::string marks = std::string(80, '.');
    char line[300];             // the caller's buffer
    char on_entry[sizeof line]; // the buffer before the editor ran

    void SetUp() override { start_at(marks_before); }

    // A fresh 80 x 25 console whose row 3 is full of marks, and the
    // cursor at `col` of that row, as a writer leaves it.
    void start_at(int col)
    {
        test::start_console(80, 25);
        ConsoleState.cursor_row = uint8_t(row);
        con_set_cursor();
        con_write(marks.c_str(), 7);
        ConsoleState.cursor_col = uint8_t(col);
        ConsoleState.cursor_row = uint8_t(row);
        con_set_cursor();
    }

    // Runs the editor on `initial` with the keys.  True when it ended by
    // itself; false when it was waiting for one more key.
    bool edit(const std::string &initial, const Keys &keys, int size = 6, int width = 6, int colour = 10)
    {
        memset(line, '#', sizeof line);
        memcpy(line, initial.c_str(), initial.size() + 1);
        memcpy(on_entry, line, sizeof line);
        for (int key : keys)
            vcon::push_key(key);
        const auto edit_line = [&](int, char **) {
            con_read_line(line, colour, size, width);
            return 0;
        };
        return vcon::run(edit_line, {"editor"}) == 0;
    }

    // Row 3 as the field should leave it: the marks, the field's window
    // (text in the editor's colour, then blanks), the marks again.
    void expect_field(int col, int window, const std::string &shown, int colour = 10)
    {
        std::string expected = marks;
        expected.replace(size_t(col), size_t(window), std::string(size_t(window), ' '));
        expected.replace(size_t(col), shown.size(), shown);
        EXPECT_EQ(vcon::row_text(row), expected);
        for (int x = col; x < col + window; ++x)
            EXPECT_EQ(vcon::cell(x, row).attr, x < col + int(shown.size()) ? colour : 7) << "column " << x;
        EXPECT_EQ(vcon::row_text(row + 1), "") << "the row below is not touched";
        // The console's cursor stands behind the text; the model stays at
        // the start of the field.
        EXPECT_EQ(vcon::cursor_col(), col + int(shown.size()));
        EXPECT_EQ(vcon::cursor_row(), row);
        EXPECT_EQ(ConsoleState.cursor_col, col);
        EXPECT_EQ(ConsoleState.cursor_row, row);
    }
};

struct EditCase {
    const char *what;
    std::string initial;
    Keys keys;
    std::string result;
};

TEST_F(LineEditor, KeysEditTheBuffer)
{
    const EditCase cases[] = {
        {"typing", "", typed("350\r"), "350"},
        {"Enter on an empty line", "", typed("\r"), ""},
        {"Backspace", "", typed("12\b3\r"), "13"},
        {"Backspace on an empty line", "", typed("\b\b5\r"), "5"},
        {"Esc empties, the second cancels", "ab", typed("12\x1b\x1b"), "ab"},
        {"Enter after one Esc", "ab", typed("12\x1b\r"), ""},
        {"Esc on an empty line", "", typed("\x1b"), ""},
        {"Esc, then typing", "", typed("12\x1b" "34\r"), "34"},
        {"Ctrl-C twice", "ab", typed("12\x03\x03"), "ab"},
        {"Ctrl-C, then Esc", "ab", typed("\x03\x1b"), "ab"},
        {"Ctrl-C, then Enter", "ab", typed("\x03\r"), ""},
        {"cursor block keys do nothing", "",
         typed("1") + Keys{X, left, X, home, X, del, X, right, X, end, X, up, X, down} + typed("2\r"), "12"},
        {"F1 adds ';'", "", typed("1") + Keys{F, 59} + typed("\r"), "1;"},
        {"127 is a character", "", Keys{127, 13}, "\x7f"},
        {"other codes do nothing", "", Keys{1, 9, 10, 26, 31, 128, 200, 255, '7', 13}, "7"},
        {"sixth character dropped", "", typed("123456\r"), "12345"},
        {"full line, Backspace, new character", "", typed("123456\b7\r"), "12347"},
        {"content on entry extended", "ab", typed("c\r"), "abc"},
        {"content on entry taken back", "abc", typed("\b\b\r"), "a"},
        {"content on entry, full", "abcd", typed("ef\r"), "abcde"},
        {"content on entry cut to the limit", "abcdefgh", typed("\r"), "abcde"},
        {"cut content on entry comes back on cancel", "abcdefgh", typed("\x1b\x1b"), "abcde"},
        {"leading 27 survives Enter", "\x1b" "ab", typed("c\r"), "\x1b" "ab"},
        {"leading 27 survives edits behind it", "\x1b" "ab", typed("\b\bxyz\r"), "\x1b" "ab"},
        {"leading 27 removed", "\x1b" "ab", typed("\b\b\bxy\r"), "xy"},
        {"leading 27 emptied by Esc", "\x1b" "ab", typed("\x1b\r"), ""},
        {"leading 27, cancel", "\x1b" "ab", typed("\x1b\x1b"), "\x1b" "ab"},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(edit(c.initial, c.keys));
        EXPECT_STREQ(line, c.result.c_str());
        EXPECT_EQ(memcmp(line + 6, on_entry + 6, sizeof line - 6), 0) << "written beyond the limit";
    }
}

// The field after the keys so far: the editor redraws it after every key
// and waits for the next one.
TEST_F(LineEditor, FieldShowsTheLine)
{
    const EditCase cases[] = {
        {"nothing typed", "", {}, ""},
        {"content on entry", "ab", {}, "ab"},
        {"typed", "", typed("12"), "12"},
        {"Backspace", "", typed("12\b"), "1"},
        {"Esc", "", typed("123\x1b"), ""},
        {"Ctrl-C", "ab", typed("\x03"), ""},
        {"cursor block keys", "", typed("12") + Keys{X, left, X, home}, "12"},
        {"F1", "", typed("1") + Keys{F, 59}, "1;"},
        {"127", "", Keys{'1', 127}, "1\x7f"},
        {"five characters", "", typed("12345"), "12345"},
        {"sixth dropped", "", typed("123456"), "12345"},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.what);
        start_at(marks_before);
        ASSERT_FALSE(edit(c.initial, c.keys));
        expect_field(marks_before, 5, c.result);
    }
}

// On return the field shows the drawing made before the last key.
TEST_F(LineEditor, FieldAfterTheLastKey)
{
    ASSERT_TRUE(edit("", typed("12\r")));
    expect_field(marks_before, 5, "12");

    start_at(marks_before);
    ASSERT_TRUE(edit("ab", typed("12\x1b\x1b")));
    EXPECT_STREQ(line, "ab");
    expect_field(marks_before, 5, "");
}

// A line longer than the window shows its last characters.
TEST_F(LineEditor, LongLineShowsItsEnd)
{
    ASSERT_FALSE(edit("", typed("abcdef"), 10, 4, 7));
    expect_field(marks_before, 3, "def", 7);

    start_at(marks_before);
    ASSERT_FALSE(edit("", typed("abcdef\b\b"), 10, 4, 7));
    expect_field(marks_before, 3, "bcd", 7);

    start_at(marks_before);
    ASSERT_FALSE(edit("abcdefgh", {}, 20, 4, 7));
    expect_field(marks_before, 3, "fgh", 7);

    start_at(marks_before);
    ASSERT_TRUE(edit("abcdefgh", typed("ij\r"), 20, 4, 7));
    EXPECT_STREQ(line, "abcdefghij");
}

// Near the right edge the window shrinks so that it never reaches the last
// column; in the last column it has no cells at all.  The keys still edit
// the whole line.
TEST_F(LineEditor, WindowStopsBeforeTheLastColumn)
{
    struct {
        int col, window;
    } const cases[] = {{74, 5}, {75, 4}, {76, 3}, {78, 1}, {79, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE("field at column " + std::to_string(c.col));
        start_at(c.col);
        ASSERT_FALSE(edit("", typed("12345")));
        expect_field(c.col, c.window, std::string("12345").substr(size_t(5 - c.window)));

        start_at(c.col);
        ASSERT_TRUE(edit("", typed("123\b45\r")));
        EXPECT_STREQ(line, "1245");
    }
}

// The size is cut to 264: a longer content on entry is cut at once to 263
// characters in the caller's buffer, and a cancel gives those back.
TEST_F(LineEditor, SizeIsCutTo264)
{
    const std::string long_text(299, 'a');
    ASSERT_FALSE(edit(long_text, {}, 300));
    EXPECT_EQ(strlen(line), 263u);
    EXPECT_EQ(memcmp(line + 264, on_entry + 264, sizeof line - 264), 0);

    ASSERT_TRUE(edit(long_text, typed("\x1b\x1b"), 300));
    EXPECT_EQ(std::string(line), std::string(263, 'a'));
}

// With the output redirected nothing of the field is shown; the keys edit
// the buffer all the same.
TEST(LineEditorRedirected, EditsWithoutOutput)
{
    test::reset_state();
    vcon::open_redirected();
    con_init();
    vcon::push_keys("12\b3");
    vcon::push_key(X);
    vcon::push_key(left);
    vcon::push_keys("4\r");
    char line[300] = "";
    const auto edit_line = [&](int, char **) {
        con_read_line(line, 7, 6, 6);
        return 0;
    };
    ASSERT_EQ(vcon::run(edit_line, {"editor"}), 0);
    EXPECT_STREQ(line, "134");
    EXPECT_EQ(vcon::output(), "");
}

} // namespace
