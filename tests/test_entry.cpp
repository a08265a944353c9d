// Entry of a current: calc_read_current on the virtual console, and whole
// sessions of the program from the first prompt to the closing line, on
// the screen and as the bytes of a redirected output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/calc.h"
#include "console/con.h"
#include "platform/model/vcon.h"
#include "tests/support.h"
#include "texts.h"

namespace {

constexpr int grey = 7, green = 10, red = 12, white = 15;

using test::on_screen;
using texts::closing;
using texts::invalid;
using texts::out_of_range;
using texts::prompt;

const int field_col = int(on_screen(prompt).size()); // 61: the prompt's last row

// A row as vcon::row_text gives it: without trailing blanks.
std::string trimmed(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void expect_cells(int col, int row, const std::string &text, int attr)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const vcon::Cell c = vcon::cell(col + int(i), row);
        EXPECT_EQ(c.ch, (unsigned char)text[i]) << "column " << col + int(i) << ", row " << row;
        EXPECT_EQ(c.attr, attr) << "column " << col + int(i) << ", row " << row;
    }
}

// Both cursors: the console's own and the console layer's model.
void expect_cursor(int col, int row)
{
    EXPECT_EQ(vcon::cursor_col(), col);
    EXPECT_EQ(vcon::cursor_row(), row);
    EXPECT_EQ(ConsoleState.cursor_col, col);
    EXPECT_EQ(ConsoleState.cursor_row, row);
}

// calc_read_current behind the prompt, which starts on row 0 of an 80 x 25
// console and puts the field at column 60 of row 2.
class CurrentEntry : public ::testing::Test {
protected:
    static constexpr int field_row = 2;

    void SetUp() override { start(); }

    void start()
    {
        test::start_console(80, 25);
        con_write(prompt.c_str(), grey);
    }

    // True when the entry returned; false when it asked for another key.
    bool enter(const char *keys)
    {
        vcon::push_keys(keys);
        const auto read_current = [](int, char **) {
            calc_read_current();
            return 0;
        };
        return vcon::run(read_current, {"entry"}) == 0;
    }
};

struct Accepted {
    const char *keys;
    double value;
    const char *echo;
};

TEST_F(CurrentEntry, AcceptedEntryIsEchoedInGreen)
{
    const Accepted cases[] = {
        {"350\r", 350.0, "350"},
        {"/+12\r", 5.0, "/+12"}, // radix 3
        {" 12 \r", 12.0, " 12 "},
        {"12-\r", -12.0, "12-"},
        {"5000\r", 5000.0, "5000"},
        {"-5000\r", -5000.0, "-5000"},
        {"0\r", 0.0, "0"},
        {"9\b12\x1b" "34\r", 34.0, "34"},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE(c.keys);
        start();
        ASSERT_TRUE(enter(c.keys));
        EXPECT_EQ(SelectionState.wanted_ma, c.value);
        expect_cells(field_col, field_row, c.echo, green);
        EXPECT_EQ(vcon::row_text(field_row), trimmed(on_screen(prompt) + c.echo));
        EXPECT_EQ(vcon::row_text(field_row + 1), "");
        expect_cursor(field_col + int(std::string(c.echo).size()), field_row);
    }
}

struct Rejected {
    const char *keys;
    const char *echo;
    const std::string &message;
};

// A rejected entry stays in red where it was typed, the message follows on
// the next row, and the next field stands behind the message.
TEST_F(CurrentEntry, RejectedEntryIsEchoedInRed)
{
    const Rejected cases[] = {
        {"12a\r", "12A", invalid},
        {"1.5\r", "1.5", invalid},
        {"\r", "", invalid},
        {"\x1b", "", invalid},       // Esc on an empty field: an empty entry
        {"\x03", "", invalid},       // so is Ctrl-C
        {"12\x1b\x1b", "", invalid}, // Esc empties, the second one cancels
        {"5001\r", "5001", out_of_range},
        {"-5001\r", "-5001", out_of_range},
        {"99999\r", "99999", out_of_range},
    };
    for (const Rejected &c : cases) {
        SCOPED_TRACE(c.keys);
        start();
        ASSERT_FALSE(enter(c.keys)) << "the entry asks again";
        expect_cells(field_col, field_row, c.echo, red);
        EXPECT_EQ(vcon::row_text(field_row), trimmed(on_screen(prompt) + c.echo));
        const std::string message = on_screen(c.message);
        expect_cells(0, field_row + 1, message, grey);
        const int next_col = int(message.size());
        expect_cursor(next_col, field_row + 1);

        ASSERT_TRUE(enter("7\r"));
        EXPECT_EQ(SelectionState.wanted_ma, 7.0);
        expect_cells(next_col, field_row + 1, "7", green);
        EXPECT_EQ(vcon::row_text(field_row + 1), message + "7");
        expect_cells(field_col, field_row, c.echo, red);
        expect_cursor(next_col + 1, field_row + 1);
    }
}

// While a field is being edited, the console's cursor stands behind the
// typed text and the model at the start of the field.
TEST_F(CurrentEntry, FieldWhileTyping)
{
    ASSERT_FALSE(enter("12"));
    expect_cells(field_col, field_row, "12", grey);
    EXPECT_EQ(vcon::cursor_col(), field_col + 2);
    EXPECT_EQ(ConsoleState.cursor_col, field_col);
}

TEST_F(CurrentEntry, SeveralRejectedEntriesInARow)
{
    ASSERT_TRUE(enter("a\r\r1.5\r5001\r\x1b" "42\r"));
    EXPECT_EQ(SelectionState.wanted_ma, 42.0);
    const std::string bad = on_screen(invalid), far = on_screen(out_of_range);
    const int row = field_row;
    EXPECT_EQ(vcon::row_text(row), on_screen(prompt) + "A");
    EXPECT_EQ(vcon::row_text(row + 1), trimmed(bad));
    EXPECT_EQ(vcon::row_text(row + 2), bad + "1.5");
    EXPECT_EQ(vcon::row_text(row + 3), bad + "5001");
    EXPECT_EQ(vcon::row_text(row + 4), trimmed(far));
    EXPECT_EQ(vcon::row_text(row + 5), bad + "42");
    EXPECT_EQ(vcon::row_text(row + 6), "");
    expect_cells(field_col, row, "A", red);
    expect_cells(int(bad.size()), row + 2, "1.5", red);
    expect_cells(int(bad.size()), row + 3, "5001", red);
    expect_cells(int(bad.size()), row + 5, "42", green);
    expect_cursor(int(bad.size()) + 2, row + 5);
}

// At the bottom of the screen the messages scroll the screen up; an entry
// that turns red is found where it was typed, one row higher.
TEST_F(CurrentEntry, RejectedEntriesAtTheBottom)
{
    ConsoleState.cursor_col = 0;
    ConsoleState.cursor_row = 21;
    con_set_cursor();
    con_write(prompt.c_str(), grey); // the field on row 23, above the last row
    ASSERT_TRUE(enter("5001\rx\r9\r"));
    EXPECT_EQ(SelectionState.wanted_ma, 9.0);
    const std::string bad = on_screen(invalid), far = on_screen(out_of_range);
    EXPECT_EQ(vcon::row_text(21), on_screen(prompt) + "5001");
    EXPECT_EQ(vcon::row_text(22), far + "X");
    EXPECT_EQ(vcon::row_text(23), bad + "9");
    EXPECT_EQ(vcon::row_text(24), "");
    expect_cells(field_col, 21, "5001", red);
    expect_cells(int(far.size()), 22, "X", red);
    expect_cells(int(bad.size()), 23, "9", green);
    expect_cursor(int(bad.size()) + 1, 23);
}

// ---------------------------------------------------------------------------
// Whole sessions

using test::joined;

// The report of -350 mA: a series pair of 0.3 and 3.3 ohm.
const std::string report_minus_350 =
    texts::pair_report("350.000 mA", "347.222 mA", "0.3\t3.3", "0.036\t0.398", "SERIES");

// An invalid entry, one out of range, a search, and 0: the screen from the
// first prompt to the closing line.
TEST(Session, FromThePromptToTheClosingLine)
{
    vcon::open(80, 25);
    vcon::push_keys("12a\r5001\r-350\r0\r");
    ASSERT_EQ(test::run_program(), 0);

    // The banner ends on row 10 and the prompt comes on row 12; the report
    // and the closing line scroll the screen up by three rows.
    const int scrolled = 3;
    const int first = 12 - scrolled;
    const std::string bad = on_screen(invalid), far = on_screen(out_of_range);
    EXPECT_EQ(vcon::row_text(first - 1), "");
    EXPECT_EQ(vcon::row_text(first), on_screen(prompt) + "12A");
    EXPECT_EQ(vcon::row_text(first + 1), bad + "5001");
    EXPECT_EQ(vcon::row_text(first + 2), far + "-350");
    EXPECT_EQ(vcon::row_text(first + 3), "");
    EXPECT_EQ(vcon::row_text(first + 4), "    Wanted Current:  350.000 mA  (Specified as integer.)");
    EXPECT_EQ(vcon::row_text(first + 10), "    Network Config:  SERIES");
    EXPECT_EQ(vcon::row_text(first + 11), "");
    EXPECT_EQ(vcon::row_text(first + 12), on_screen(prompt) + "0");
    EXPECT_EQ(vcon::row_text(first + 13), on_screen(closing));
    EXPECT_EQ(vcon::row_text(first + 14), "");
    EXPECT_EQ(first + 15, 24);
    EXPECT_EQ(vcon::row_text(24), "");

    expect_cells(0, first, on_screen(prompt), grey);
    expect_cells(field_col, first, "12A", red);
    expect_cells(0, first + 1, bad, grey);
    expect_cells(int(bad.size()), first + 1, "5001", red);
    expect_cells(0, first + 2, far, grey);
    expect_cells(int(far.size()), first + 2, "-350", green);
    expect_cells(21, first + 4, "350.000 mA", white);
    expect_cells(field_col, first + 12, "0", green);
    expect_cells(0, first + 13, on_screen(closing), grey);

    // The closing line's last line feed leaves the cursor at the start of
    // the last row; the screen was cleared with 24 scrolls at the start.
    expect_cursor(0, 24);
    EXPECT_EQ(vcon::scroll_calls(), 24 + scrolled);
}

// Redirected, the output holds the bytes of every text in order: the
// banner, each prompt, each echo (an entry out of range twice: green, then
// red over it), the messages, the report and the closing line.
TEST(Session, RedirectedOutputIsTheTextsInOrder)
{
    const std::string expected = joined(texts::banner) + prompt + "12A" + invalid + "5001" + "5001" + out_of_range +
                                 "" + invalid + "-350" + report_minus_350 + prompt + "0" + closing;
    for (plat::Output kind : {plat::Output::file, plat::Output::pipe, plat::Output::device}) {
        SCOPED_TRACE("output kind " + std::to_string(int(kind)));
        vcon::open_redirected(kind);
        vcon::push_keys("12a\r5001\r\x1b-350\r0\r");
        ASSERT_EQ(test::run_program(), 0);
        EXPECT_EQ(vcon::output(), expected);
    }
}

// What the back ends are told, against the keys and the bytes written:
// once the Enter of an entry is read, the output up to its first line feed
// is the entry's echo (and nothing else), which the page and the dumb
// terminal leave out; a report's texts, and only they, stand between its
// two events.  The same in every mode, an array's report included.
TEST(Session, BackEndsAreToldWhatTheOutputMeans)
{
    struct Case {
        std::vector<std::string> args;
        std::string report; // the report of -350 mA
    } cases[] = {
        {{}, report_minus_350},
        {{"A10"}, texts::array_report("350.000 mA", "349.650 mA", "39  39  39  39  39  33  33  33  33  33  ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "pair" : c.args[0]);
        vcon::open_redirected();
        vcon::push_keys("12a\r5001\r\x1b-350\r0\r");
        ASSERT_EQ(test::run_program(c.args), 0);
        const std::string &out = vcon::output();
        std::vector<std::string> meaning;
        size_t report_at = std::string::npos;
        for (const vcon::Told &told : vcon::told()) {
            switch (told.event) {
            case PLAT_ENTRY_READ:
                meaning.push_back(std::to_string(told.keys_read) + " keys, echo " +
                                  out.substr(told.at, out.find('\n', told.at) - told.at));
                break;
            case PLAT_REPORT_BEGINS:
                report_at = told.at;
                break;
            case PLAT_REPORT_ENDS:
                ASSERT_NE(report_at, std::string::npos);
                meaning.push_back("report " + out.substr(report_at, told.at - report_at));
                report_at = std::string::npos;
                break;
            }
        }
        EXPECT_EQ(meaning, (std::vector<std::string>{"4 keys, echo 12A", "9 keys, echo 50015001", "10 keys, echo ",
                                                     "15 keys, echo -350", "report " + c.report, "17 keys, echo 0"}));
    }
}

// The keys run out while the first entry is read: what was written before
// is all there is.
TEST(Session, NoKeys)
{
    vcon::open_redirected();
    EXPECT_EQ(test::run_program(), -1);
    EXPECT_EQ(vcon::output(), joined(texts::banner) + prompt);
}

} // namespace
