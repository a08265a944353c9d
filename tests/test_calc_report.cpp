// The result report on an 80-column console and on a redirected output,
// and the short form of resistances.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/calc.h"
#include "tests/support.h"
#include "texts.h"

namespace {

// ---------------------------------------------------------------- short form

TEST(CalcFormatOhms, ShortForms)
{
    // Each case is a value as "%f" prints it and its short form: trailing zeros and a bare
    // separator drop, and from 1000 up the value is shown in thousands with a K, e.g.
    // "4700.000000" gives "4.7K".
    const char *const cases[][2] = {
        {"0.100000", "0.1"},     {"0.270000", "0.27"},    {"0.910000", "0.91"},
        {"1.000000", "1"},       {"2.400000", "2.4"},     {"10.000000", "10"},
        {"100.000000", "100"},   {"910.000000", "910"},   {"1000.000000", "1K"},
        {"1100.000000", "1.1K"}, {"2000.000000", "2K"},   {"3000.000000", "3K"},
        {"4700.000000", "4.7K"}, {"9100.000000", "9.1K"}, {"10000.000000", "10K"},
        {"47000.000000", "47K"}, {"91000.000000", "91K"},
        // A comma is a separator too.
        {"1,500000", "1,5"},
    };
    for (const auto &c : cases) {
        // calc_format_ohms rewrites the text in place, so each case gets its own zeroed 16-byte
        // buffer that is larger than every input.
        char text[16] = {};
        strcpy(text, c[0]);
        calc_format_ohms(text);
        EXPECT_STREQ(text, c[1]) << "from '" << c[0] << "'";
    }
}

// The bound of four matters to the array listing, where ten four-character values plus their
// blanks just fill an 80-column row.
TEST(CalcFormatOhms, EveryTableValueShortensToAtMostFourCharacters)
{
    test::reset_state();
    calc_build_table();
    for (int index = 0; index < CALC_TABLE_SIZE; index++) {
        char text[16] = {};
        // The text is made exactly as in the cases above, by "%f" into a 16-byte buffer, so the
        // table's values go through the same path.
        plat_format(text, sizeof text, "%f", SelectionState.value_table[index]);
        calc_format_ohms(text);
        EXPECT_GE(strlen(text), 1u) << "entry " << index;
        EXPECT_LE(strlen(text), 4u) << "entry " << index << ": '" << text << "'";
    }
}

// ---------------------------------------------------------------- reports

const int grey = 7;
// The attributes the reports use: labels and remarks in grey, figures in white.
const int white = 15;

// A text expected at a column of a row, in a colour.
struct Piece {
    int col;
    std::string text;
    int colour;
};

// The row must read exactly the pieces at their columns, blanks between,
// and every cell of a piece must carry the piece's colour.
void expect_row(int row, const std::vector<Piece> &pieces)
{
    // The expected row is built by padding with blanks up to each piece's column and writing the
    // piece there, e.g. {4,"ab"} then {8,"c"} gives "    ab  c"; pieces are given left to right.
    std::string expected;
    for (const Piece &piece : pieces) {
        if (int(expected.size()) < piece.col) {
            expected.resize(size_t(piece.col), ' ');
        }
        expected.replace(size_t(piece.col), piece.text.size(), piece.text);
    }
    // Trailing blanks are trimmed because row_text reads a blank row as "" and array pieces end in
    // two blanks.
    while (!expected.empty() && expected.back() == ' ') {
        expected.pop_back();
    }
    EXPECT_EQ(vcon::row_text(row), expected) << "row " << row;
    // Only the cells of pieces have their colour checked; the blanks between them do not.
    for (const Piece &piece : pieces) {
        for (int k = 0; k < int(piece.text.size()); k++) {
            EXPECT_EQ(vcon::cell(piece.col + k, row).attr, piece.colour)
                << "row " << row << ", column " << piece.col + k;
        }
    }
}

// series_step and index_floor choose the search as search_for sets them; wanted is signed, the
// texts are what the report should show.
struct PairReport {
    const char *name;
    int32_t series_step;
    int32_t index_floor;
    int wanted;
    const char *wanted_text;
    const char *actual_text;
    const char *value_a;
    const char *value_b;
    const char *power_a;
    const char *power_b;
    const char *network;
};

// In these rows every negative wanted reports SERIES and every positive one PARALLEL, and the
// wanted text shows the magnitude.
const PairReport pair_reports[] = {
    {"100 mA E24", 1, 0, 100, "100.000 mA", "100.000 mA", "15", "75", "0.104", "0.021", "PARALLEL"},
    {"-350 mA E24", 1, 0, -350, "350.000 mA", "347.222 mA", "0.3", "3.3", "0.036", "0.398", "SERIES"},
    {"1 mA E24", 1, 0, 1, "1.000 mA", "1.000 mA", "1.5K", "7.5K", "0.001", "0.000", "PARALLEL"},
    {"-5000 mA E24", 1, 0, -5000, "5000.000 mA", "5000.000 mA", "0.12", "0.13", "3.000", "3.250", "SERIES"},
    {"133 mA E24", 1, 0, 133, "133.000 mA", "132.813 mA", "10", "160", "0.156", "0.010", "PARALLEL"},
    // One value twice.
    {"-350 mA E12", 2, 0, -350, "350.000 mA", "347.222 mA", "1.8", "1.8", "0.217", "0.217", "SERIES"},
    {"5000 mA 1R+", 1, 23, 5000, "5000.000 mA", "2500.000 mA", "1", "1", "1.562", "1.562", "PARALLEL"},
};

// As the driver leaves things: table built, mode set, search run.
void search_for(int32_t series_step, int32_t index_floor, int wanted)
{
    // series_step above 2 runs the array search, 1 or 2 the pair search; actual_ma is cleared
    // first so a leftover figure cannot carry into the result.
    calc_build_table();
    SelectionState.series_step = series_step;
    SelectionState.index_floor = index_floor;
    SelectionState.wanted_ma = wanted;
    SelectionState.actual_ma = 0.0;
    if (series_step > 2) {
        calc_array_search();
    } else {
        calc_pair_search();
    }
}

// The two current rows, which both reports begin with: label at column 4,
// figure at 21, remark at 33.
void expect_current_rows(const char *wanted_text, const char *actual_text)
{
    expect_row(0, {});
    expect_row(1, {});
    expect_row(2, {{4, "Wanted Current:", grey}, {21, wanted_text, white},
                   {33, "(Specified as integer.)", grey}});
    // The literal is split after \xE6 because A is a hex digit and would otherwise be read as part
    // of the escape.
    expect_row(3, {{4, "Actual Current:", grey}, {21, actual_text, white},
                   {33, "(Rounded to nearest \xE6" "A.)", grey}});
    expect_row(4, {});
}

TEST(CalcReport, PairReportsOnTheScreen)
{
    for (const PairReport &r : pair_reports) {
        SCOPED_TRACE(r.name);
        // A fresh console per case, since calc_report writes from row 0 and the rows are checked
        // by absolute number.
        test::start_console(80, 25);
        search_for(r.series_step, r.index_floor, r.wanted);
        calc_report();

        expect_current_rows(r.wanted_text, r.actual_text);
        expect_row(5, {{4, "Resistor Value:", grey}, {24, r.value_a, white},
                       {32, r.value_b, white}, {42, "Ohms", grey}});
        expect_row(6, {{4, "Resistor Power:", grey}, {24, r.power_a, white},
                       {32, r.power_b, white}, {42, "Watts", grey}});
        expect_row(7, {});
        expect_row(8, {{4, "Network Config:", grey}, {21, r.network, grey}});
        expect_row(9, {});
        // No line ends the report: the cursor stays on row 8 just after the network word, e.g.
        // column 29 after PARALLEL.
        EXPECT_EQ(vcon::cursor_col(), 21 + int(strlen(r.network)));
        EXPECT_EQ(vcon::cursor_row(), 8);
    }
}

TEST(CalcReport, PairReportsAsBytes)
{
    for (const PairReport &r : pair_reports) {
        SCOPED_TRACE(r.name);
        // Same order as the explain test: state reset, output redirected, then the console
        // initialised before anything is written.
        test::reset_state();
        vcon::open_redirected();
        con_init();
        search_for(r.series_step, r.index_floor, r.wanted);
        calc_report();

        // In the byte form the two values and the two powers are joined by a tab rather than
        // placed at columns.
        EXPECT_EQ(vcon::output(), texts::pair_report(r.wanted_text, r.actual_text,
                                                     std::string(r.value_a) + "\t" + r.value_b,
                                                     std::string(r.power_a) + "\t" + r.power_b, r.network));
    }
}

TEST(CalcReport, PairReportLeavesTheStateAlone)
{
    test::start_console(80, 25);
    search_for(1, 0, -350);
    // A whole copy of the record is compared byte for byte, so the report may change no field of
    // the selection state.
    const SelectionRecord before = SelectionState;
    calc_report();
    EXPECT_EQ(memcmp(&before, &SelectionState, sizeof before), 0);
}

struct ArrayReport {
    int wanted;
    const char *wanted_text;
    const char *actual_text;
    const char *values[CALC_ARRAY_SIZE];
};

const ArrayReport array_reports[] = {
    {5000, "5000.000 mA", "5000.000 mA", {"3", "3", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4"}},
    // A negative entry: the same lines for its magnitude.
    {-5000, "5000.000 mA", "5000.000 mA", {"3", "3", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4", "2.4"}},
    {-50, "50.000 mA", "50.000 mA", {"300", "300", "240", "240", "240", "240", "240", "240", "240", "240"}},
    {71, "71.000 mA", "70.313 mA", {"160", "180", "180", "180", "180", "180", "180", "180", "180", "180"}},
};

TEST(CalcReport, ArrayListingOnTheScreenAndAsBytes)
{
    for (const ArrayReport &r : array_reports) {
        SCOPED_TRACE(std::to_string(r.wanted) + " mA");
        test::start_console(80, 25);
        search_for(3, 0, r.wanted);
        calc_report();

        expect_current_rows(r.wanted_text, r.actual_text);
        // Each value is written with two blanks after it and the next starts past them, e.g. "3  "
        // at column 21 puts the next value at 24.
        std::vector<Piece> listing = {{4, "Parallel Array:", grey}};
        std::string listed;
        int col = 21;
        for (const char *value : r.values) {
            listing.push_back({col, std::string(value) + "  ", white});
            listed += std::string(value) + "  ";
            col += int(strlen(value)) + 2;
        }
        expect_row(5, listing);
        expect_row(6, {});
        EXPECT_EQ(vcon::cursor_col(), col);
        EXPECT_EQ(vcon::cursor_row(), 5);

        // The same search is run again on a redirected output, and its bytes must carry the
        // listing with its trailing blanks.
        test::reset_state();
        vcon::open_redirected();
        con_init();
        search_for(3, 0, r.wanted);
        calc_report();
        EXPECT_EQ(vcon::output(), texts::array_report(r.wanted_text, r.actual_text, listed));
    }
}

TEST(CalcReport, ArrayListingFillsTheRowExactly)
{
    // Ten four-character values fill columns 21 to 80: the last blank goes
    // to the start of the next row.
    test::start_console(80, 25);
    search_for(3, 0, 11);
    calc_report();
    std::string listed;
    for (int k = 0; k < CALC_ARRAY_SIZE; k++) {
        listed += k < 6 ? "1.1K  " : "1.2K  ";
    }
    // Sixty characters from column 21 run one past the row: the final blank wraps, and the blank
    // at column 79 is trimmed by row_text, so two characters come off.
    listed.pop_back();
    EXPECT_EQ(vcon::row_text(5), "    Parallel Array:  " + listed.substr(0, listed.size() - 1));
    for (int c = 21; c < 80; c++) {
        EXPECT_EQ(vcon::cell(c, 5).attr, white) << "column " << c;
    }
    // The wrapped blank still lands in white at column 0 of row 6, which reads as empty text,
    // leaving the cursor at column 1.
    EXPECT_EQ(vcon::cell(0, 6).ch, ' ');
    EXPECT_EQ(vcon::cell(0, 6).attr, white);
    EXPECT_EQ(vcon::row_text(6), "");
    EXPECT_EQ(vcon::cursor_col(), 1);
    EXPECT_EQ(vcon::cursor_row(), 6);
}

} // namespace
