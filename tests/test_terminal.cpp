// The terminal back end without a terminal: the screen model, driven
// directly or by the real program on the virtual console, drawn through a
// line in memory whose bytes a small VT interpreter shows
// (terminal_support.h).
//
// Scripts of named cases, in the manner of libvterm's t/*.test, give the
// model's operations and the terminal's size, and check the bytes sent,
// exactly, and what the terminal shows.  Sessions of the real program at
// many sizes and through resizes check, after every drawing, that the
// terminal shows the model where its view is, and at the end that every
// row that left the model's top stands whole in the scrollback.  What only a real terminal can
// show (raw mode, signals, tmux's scrollback) is tested in e2e/ and
// faults/.
#include <gtest/gtest.h>

#include <string.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/model/backend.h"
#include "platform/model/cp437.h"
#include "platform/posix/palette.h"
#include "platform/posix/terminal.h"
#include "support.h"
#include "terminal_support.h"

namespace {

using plat::Cell;
using plat::PlatformState;
using plat::TermSettings;
using test::MemoryLine;
using test::Pen;
using test::Vt;
using test::VtCell;

plat::Screen &model()
{
    return PlatformState.screen;
}

// The terminal's look of each console attribute: the sixteen colours as
// the terminal's own, bright white as the default foreground in bold, and
// the program's three inks as chosen for the background.
struct Pens {
    explicit Pens(const TermSettings &settings)
    {
        const plat::Palette inks =
            plat::choose_palette(settings.background ? &*settings.background : nullptr, settings.direct_colour);
        auto ink = [](const plat::Ink &i) {
            return i.index >= 0 ? 1000 + i.index : 0x1000000 + (i.rgb.r << 16) + (i.rgb.g << 8) + i.rgb.b;
        };
        const int fg_code[16] = {30, 34, ink(inks.dark_green), 36, 31, 35, 33, 0,
                                 90, 94, ink(inks.light_green), 96, ink(inks.light_red), 95, 93, 0};
        static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int fg = 0; fg < 16; ++fg)
            for (int bg = 0; bg < 16; ++bg)
                if (settings.colour)
                    of[bg * 16 + fg] = Pen{fg_code[fg], bg == 0 ? 0 : (bg & 8 ? 100 : 40) + ansi[bg & 7], fg == 15};
    }
    Pen of[256];
};

std::string shown_text(const Vt &vt)
{
    std::string all;
    for (int y = 0; y < vt.rows(); ++y)
        all.append("|").append(vt.row_text(y)).append("\n");
    return all;
}

// The terminal shows the model where the view stands, the cursor on the
// model's: every cell the model knows, in its colours.  The view is where
// the two cursors put it; it must lie within the model, at the model's
// bottom-left on a terminal at least as large.
void expect_shows_model(const Vt &vt, const TermSettings &settings)
{
    const plat::Screen &s = model();
    const Pens pens(settings);
    const int row_offset = vt.y() - s.cursor_y(), col_offset = s.cursor_x() - vt.x();
    if (vt.rows() >= s.rows())
        EXPECT_EQ(row_offset, vt.rows() - s.rows());
    else
        EXPECT_TRUE(row_offset <= 0 && row_offset >= vt.rows() - s.rows()) << "row offset " << row_offset;
    if (vt.cols() >= s.cols())
        EXPECT_EQ(col_offset, 0);
    else
        EXPECT_TRUE(col_offset >= 0 && col_offset <= s.cols() - vt.cols()) << "column offset " << col_offset;
    for (int ty = 0; ty < vt.rows(); ++ty) {
        for (int tx = 0; tx < vt.cols(); ++tx) {
            const Cell *c = s.at(tx + col_offset, ty - row_offset);
            if (!c || !c->known)
                continue;
            const VtCell want{plat::cp437_to_unicode(c->ch), pens.of[c->attr & 0xFF]};
            if (vt.cell(tx, ty) != want) {
                ADD_FAILURE() << "terminal cell (" << tx << ", " << ty << ") shows U+" << std::hex
                              << unsigned(vt.cell(tx, ty).ch) << std::dec << " in " << vt.cell(tx, ty).pen.fg
                              << "/" << vt.cell(tx, ty).pen.bg << "/" << vt.cell(tx, ty).pen.bold
                              << ", not model cell (" << tx + col_offset << ", " << ty - row_offset << "): '"
                              << char(c->ch) << "' in " << want.pen.fg << "/" << want.pen.bg << "/"
                              << want.pen.bold << "\n"
                              << shown_text(vt);
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Scripts.  One operation a line; strings in double quotes with the escapes
// \e \r \n \t \b \\ \" \xHH.
//
//   term C R          the terminal's size: before open, its size at the start;
//                     after, a resize
//   shell "text"      the terminal shows text before the program (line feeds as CR LF)
//   nocolor | direct | background R G B     what the settings say (before open)
//   open [C R]        the terminal opened, its cursor at (C, R) or not known
//   write "text"      the program's text into the model
//   attr X Y A        the attribute of one cell of the model
//   cursor X Y        the model's cursor
//   scroll            the whole model scrolled up one row
//   flush | close | stop | go_on | close_after_signal | close_now
//                     the terminal's operations; after every flush the
//                     terminal must show the model
//   fail | takes      the terminal takes no more bytes, or takes them again
//   ending            the last writes were made as the program ends by a signal
//   bytes "..."       the bytes sent since the last check, exactly
//   row Y "text"      what the terminal's row Y shows
//   history "..." ... the scrollback and the screen, row by row, down to the
//                     last row that shows something
//   at X Y            where the terminal's cursor stands
// ---------------------------------------------------------------------------

struct ScriptCase {
    const char *name;
    const char *script;
};

const ScriptCase script_cases[] = {
    // Drawing by difference.
    {"draws_what_the_model_shows_at_the_bottom_left",
     R"(term 6 3
        open 0 2
        write "ab"
        flush
        bytes "\e[3;1H\e[mab"
        row 2 "ab"
        at 2 2)"},
    {"sends_only_the_cells_that_changed",
     R"(term 10 2
        open 0 0
        write "abcdefgh"
        flush
        bytes "\e[1;1H\e[mabcdefgh"
        cursor 2 0
        write "X"
        cursor 8 0
        flush
        bytes "\e[6DX\e[5C"
        row 0 "abXdefgh")"},
    {"writes_up_to_three_known_cells_again_rather_than_moving",
     R"(term 12 1
        open 0 0
        write "abcdefghij"
        flush
        bytes "\e[1;1H\e[mabcdefghij"
        cursor 1 0
        write "B"
        cursor 5 0
        write "F"
        cursor 10 0
        write "K"
        flush
        bytes "\e[9DBcdeF\e[4CK"
        row 0 "aBcdeFghijK")"},
    {"a_cell_the_model_never_learnt_keeps_what_the_terminal_showed",
     R"(term 8 2
        shell "shell\nprompt$"
        open 7 1
        write "\n"
        flush
        bytes "\e[m\e[2;1H\r\n"
        history "shell" "prompt$")"},
    {"the_start_up_probe_cell_stays_as_the_terminal_has_it",
     R"(term 8 2
        shell "abc"
        open 3 0
        cursor 3 0
        write "X\b \b"
        cursor 0 1
        write "new"
        flush
        bytes "\e[2;1H\e[mnew"
        row 0 "abc"
        row 1 "new")"},

    // Colours: each attribute as its SGR, only what changes sent; the
    // console's normal colour is the terminal's default pair, bright white
    // its default foreground in bold, and the greens and the light red the
    // program's inks (with no background known, of middle brightness).
    {"colours_change_only_where_the_colour_changes",
     R"(term 8 1
        open 0 0
        write "abcd"
        attr 0 0 0x0F
        attr 1 0 0x0F
        attr 2 0 0x1E
        flush
        bytes "\e[1;1H\e[1;39;49mab\e[22;93;44mc\e[md")"},
    {"each_console_colour_as_the_terminal_shows_it",
     R"(term 16 2
        open 0 0
        write "abcdefghijklmnop"
        write "ABCDEFGHIJKLMNO"
        attr 0 0 0x00
        attr 1 0 0x01
        attr 2 0 0x02
        attr 3 0 0x03
        attr 4 0 0x04
        attr 5 0 0x05
        attr 6 0 0x06
        attr 7 0 0x07
        attr 8 0 0x08
        attr 9 0 0x09
        attr 10 0 0x0A
        attr 11 0 0x0B
        attr 12 0 0x0C
        attr 13 0 0x0D
        attr 14 0 0x0E
        attr 15 0 0x0F
        attr 0 1 0x17
        attr 1 1 0x27
        attr 2 1 0x37
        attr 3 1 0x47
        attr 4 1 0x57
        attr 5 1 0x67
        attr 6 1 0x77
        attr 7 1 0x87
        attr 8 1 0x97
        attr 9 1 0xA7
        attr 10 1 0xB7
        attr 11 1 0xC7
        attr 12 1 0xD7
        attr 13 1 0xE7
        attr 14 1 0xF7
        flush
        bytes "\e[1;1H\e[22;30;49ma\e[34mb\e[38;5;28mc\e[36md\e[31me\e[35mf\e[33mg\e[mh\e[90mi\e[94mj\e[38;5;28mk\e[96ml\e[38;5;131mm\e[95mn\e[93mo\e[1;39mp\r\n\e[22;44mA\e[42mB\e[46mC\e[41mD\e[45mE\e[43mF\e[47mG\e[100mH\e[104mI\e[102mJ\e[106mK\e[101mL\e[105mM\e[103mN\e[107mO")"},
    {"inks_for_a_dark_background",
     R"(term 4 1
        background 0 0 0
        open 0 0
        write "abc"
        attr 0 0 0x02
        attr 1 0 0x0A
        attr 2 0 0x0C
        flush
        bytes "\e[1;1H\e[22;38;5;34;49ma\e[38;5;40mb\e[38;5;203mc")"},
    {"inks_in_24_bit_colour",
     R"(term 4 1
        background 255 255 255
        direct
        open 0 0
        write "a"
        attr 0 0 0x02
        flush
        bytes "\e[1;1H\e[22;38;2;0;104;0;49ma")"},
    {"no_color_shows_the_default_colours",
     R"(term 4 1
        nocolor
        open 0 0
        write "abc"
        attr 0 0 0x0F
        attr 1 0 0x4A
        flush
        bytes "\e[1;1H\e[mabc")"},

    // Scrolls: each recorded scroll a real one, the rows drawn as they
    // stood before it.
    {"each_scroll_of_the_model_is_a_scroll_of_the_terminal",
     R"(term 4 2
        open 0 0
        write "a\nb\nc\nd"
        flush
        bytes "\e[1;1H\e[ma\e[2;1Hb\r\nc\r\nd"
        history "a" "b" "c" "d")"},
    {"a_scroll_the_console_asks_for_is_a_scroll_of_the_terminal",
     R"(term 4 2
        open 0 0
        write "a\nb"
        flush
        bytes "\e[1;1H\e[ma\e[2;1Hb"
        scroll
        flush
        bytes "\r\n\e[C"
        history "a" "b")"},
    {"a_row_wider_than_the_terminal_leaves_whole_in_parts",
     R"(term 10 2
        open 0 0
        term 4 2
        write "abcdefghij\nk\nl"
        flush
        history "" "" "abcd" "efgh" "ij" "" "k" "l")"},
    {"a_panned_view_sends_the_leaving_row_from_its_first_column",
     R"(term 10 2
        open 0 0
        term 4 2
        write "abcdefghi"
        flush
        row 0 "ghi"
        write "\nx\n"
        flush
        history "" "" "abcd" "efgh" "i" "x")"},
    {"a_panned_view_moving_down_sends_each_leaving_row_on_its_top_row",
     R"(term 6 4
        open 0 0
        write "abcd\nefgh\n\n"
        flush
        term 3 2
        cursor 5 0
        flush
        row 0 "d"
        cursor 5 3
        flush
        history "abcd" "efgh" "" "" "abc" "d" "efg" "h")"},

    // Resizes: the screen goes into the scrollback before the model is
    // drawn again.
    {"after_a_resize_the_screen_is_pushed_up_and_drawn_again",
     R"(term 4 2
        open 0 0
        write "ab\ncd"
        flush
        bytes "\e[1;1H\e[mab\e[2;1Hcd"
        term 4 3
        flush
        bytes "\e[3;1H\r\n\r\n\r\n\e[2;1Hab\e[3;1Hcd"
        history "ab" "cd" "" "" "ab" "cd")"},
    {"a_shorter_terminal_shows_the_rows_around_the_cursor",
     R"(term 4 3
        open 0 0
        write "a\nb\nc"
        flush
        term 4 1
        flush
        row 0 "c"
        cursor 0 0
        flush
        row 0 "a")"},

    // The bottom row: a terminal waits to wrap after its last cell, so
    // the scroll after it is a carriage return and a line feed.
    {"a_full_bottom_row_scrolls_once",
     R"(term 3 2
        open 0 0
        write "ab\nxyz"
        flush
        bytes "\e[1;1H\e[mab\e[2;1Hxyz\r\n"
        history "ab" "xyz"
        at 0 1)"},
    {"a_row_filled_to_the_edge_is_followed_by_a_carriage_return",
     R"(term 3 3
        open 0 0
        write "abc"
        cursor 0 1
        write "d"
        flush
        bytes "\e[1;1H\e[mabc\r\nd")"},

    // The end.
    {"closing_leaves_the_prompt_on_a_row_of_its_own_in_default_colours",
     R"(term 6 2
        open 0 0
        write "ab"
        attr 1 0 0x0C
        close
        bytes "\e[1;1H\e[ma\e[38;5;131mb\e[m\r\n\e[?25h"
        at 0 1)"},
    {"closing_at_the_start_of_a_row_adds_no_line_end",
     R"(term 6 2
        open 0 0
        write "ab\n"
        close
        bytes "\e[1;1H\e[mab\e[2;1H\e[?25h")"},
    {"closing_a_narrow_view_writes_its_rows_whole_again",
     R"(term 6 2
        open 0 0
        term 3 2
        write "abcdef"
        cursor 2 1
        close
        history "" "" "abc" "def")"},
    {"a_program_that_cannot_go_on_ends_with_four_sequences",
     R"(term 4 1
        open 0 0
        close_now
        bytes "\x18\e[m\r\n\e[?25h"
        close_now
        bytes "")"},
    {"a_terminal_that_takes_no_more_gets_nothing_more",
     R"(term 4 1
        open 0 0
        write "ab"
        fail
        flush
        write "cd"
        flush
        close
        bytes "")"},
    {"ending_by_a_signal_after_a_cut_write_cancels_the_sequence_first",
     R"(term 4 1
        open 0 0
        write "ab"
        fail
        flush
        takes
        close_after_signal
        bytes "\x18\e[1;3H\e[m\r\n\e[?25h"
        ending)"},

    // Stopped and going on: the shell wrote meanwhile.
    {"going_on_after_a_stop_draws_everything_again",
     R"(term 4 2
        open 0 0
        write "ab"
        attr 0 0 0x04
        stop
        bytes "\e[1;1H\e[22;31;49ma\e[mb"
        shell "\n$ fg\n"
        go_on
        flush
        bytes "\e[m\e[2;1H\r\n\r\n\e[1;1H\e[31ma\e[mb"
        history "ab" "$ fg" "" "ab")"},
};

std::string unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        if (e == 'e')
            out += '\x1b';
        else if (e == 'r')
            out += '\r';
        else if (e == 'n')
            out += '\n';
        else if (e == 't')
            out += '\t';
        else if (e == 'b')
            out += '\b';
        else if (e == 'x')
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16)), i += 2;
        else
            out += e;
    }
    return out;
}

// The words of a script line: quoted strings unescaped, the rest split at
// blanks.
std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
        if (isspace((unsigned char)line[i])) {
            ++i;
        } else if (line[i] == '"') {
            size_t end = i + 1;
            while (end < line.size() && line[end] != '"')
                end += line[end] == '\\' ? 2 : 1;
            words.push_back(unescape(line.substr(i + 1, end - i - 1)));
            i = end + 1;
        } else {
            size_t end = line.find_first_of(" \t", i);
            end = end == std::string::npos ? line.size() : end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

class Script : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Script, Runs)
{
    std::unique_ptr<MemoryLine> line;
    TermSettings settings;
    bool open = false;
    std::istringstream in(GetParam().script);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        SCOPED_TRACE("script line " + std::to_string(number) + ": " + text);
        const std::vector<std::string> w = words_of(text);
        if (w.empty())
            continue;
        const std::string &op = w[0];
        auto n = [&](size_t i) { return int(std::stol(w.at(i), nullptr, 0)); };
        if (op == "term" && !open) {
            line = std::make_unique<MemoryLine>(n(1), n(2));
        } else if (op == "term") {
            line->vt.resize(n(1), n(2));
        } else if (op == "shell") {
            std::string crlf;
            for (char c : w.at(1))
                crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            line->vt.feed(crlf);
        } else if (op == "nocolor") {
            settings.colour = false;
        } else if (op == "direct") {
            settings.direct_colour = true;
        } else if (op == "background") {
            settings.background = plat::Rgb{uint8_t(n(1)), uint8_t(n(2)), uint8_t(n(3))};
        } else if (op == "open") {
            plat::terminal_open(*line, settings, w.size() > 2 ? n(1) : -1, w.size() > 2 ? n(2) : -1);
            open = true;
        } else if (op == "write") {
            model().write(w.at(1).data(), w.at(1).size());
        } else if (op == "attr") {
            model().set_attribute(n(1), n(2), uint16_t(n(3)));
        } else if (op == "cursor") {
            model().set_cursor(n(1), n(2));
        } else if (op == "scroll") {
            model().scroll_up(model().cols() - 1, model().rows() - 1, Cell{' ', 1, 7});
        } else if (op == "flush") {
            plat::terminal_flush();
            if (!line->failing)
                expect_shows_model(line->vt, settings);
        } else if (op == "close") {
            plat::terminal_close(plat::Haste::patient);
        } else if (op == "stop") {
            plat::terminal_stop();
        } else if (op == "go_on") {
            plat::terminal_go_on();
        } else if (op == "close_after_signal") {
            plat::terminal_close(plat::Haste::brief);
        } else if (op == "close_now") {
            plat::terminal_close(plat::Haste::at_once);
        } else if (op == "fail" || op == "takes") {
            line->failing = op == "fail";
        } else if (op == "ending") {
            EXPECT_GT(line->ending_writes, 0);
        } else if (op == "bytes") {
            EXPECT_EQ(line->take(), w.at(1));
        } else if (op == "row") {
            EXPECT_EQ(line->vt.row_text(n(1)), w.at(2));
        } else if (op == "history") {
            std::vector<std::string> history = line->vt.history();
            while (!history.empty() && history.back().empty())
                history.pop_back();
            EXPECT_EQ(history, std::vector<std::string>(w.begin() + 1, w.end()));
        } else if (op == "at") {
            EXPECT_EQ(line->vt.x(), n(1));
            EXPECT_EQ(line->vt.y(), n(2));
        } else {
            FAIL() << "no such operation";
        }
    }
    plat::terminal_close(plat::Haste::patient); // none is left open for the next case
}

INSTANTIATE_TEST_SUITE_P(Terminal, Script, ::testing::ValuesIn(script_cases),
                         [](const ::testing::TestParamInfo<ScriptCase> &c) { return c.param.name; });

// ---------------------------------------------------------------------------
// Sessions of the real program on the virtual console, the terminal in
// memory drawing its screen model.  A step types keys, or resizes the
// terminal before the program draws for the next key.

struct Step {
    const char *keys;
    int cols = 0, rows = 0;
};

Step size(int cols, int rows)
{
    return Step{"", cols, rows};
}

struct SessionCase {
    const char *name;
    int cols, rows;
    std::vector<Step> steps;
    const char *argument = nullptr;
};

std::vector<std::string> arguments(const SessionCase &c)
{
    return c.argument ? std::vector<std::string>{c.argument} : std::vector<std::string>{};
}

std::string keys_of(const SessionCase &c)
{
    std::string keys;
    for (const Step &step : c.steps)
        keys += step.keys;
    return keys;
}

// A row of the model as the terminal's text, or "\n" when the model does
// not know all of it (the terminal's screen before the program).
std::string text_of(const Cell *row, int cols)
{
    test::VtRow cells;
    for (int x = 0; x < cols; ++x) {
        if (!row[x].known)
            return "\n";
        cells.push_back(VtCell{plat::cp437_to_unicode(row[x].ch), Pen{}});
    }
    return Vt::text(cells);
}

// The rows that leave the top of the model, in order, taken from its
// record at each drawing.
std::vector<std::string> left_rows;

void take_leaving_rows()
{
    plat::Screen &s = model();
    for (int i = 0; i < s.recorded_rows(); ++i) {
        const plat::Screen::RecordedRow r = s.recorded_row(i);
        if (r.y == 0)
            left_rows.push_back(text_of(r.cells, s.cols()));
    }
    s.mark_drawn();
}

// What the session must leave in the terminal's scrollback and on its
// screen: every row that left the model's top, and the rows above the
// cursor at the end.  The session is run first on a model alone, which
// starts as the terminal's does, its cells unknown and its cursor on its
// bottom row.
std::vector<std::string> rows_to_keep(const SessionCase &c)
{
    left_rows.clear();
    vcon::open_shown(take_leaving_rows);
    model().reset(c.cols, c.rows, Cell{' ', 0, 7}, take_leaving_rows);
    model().set_cursor(0, model().rows() - 1);
    vcon::push_keys(keys_of(c).c_str());
    test::run_program(arguments(c));
    take_leaving_rows();
    for (int y = 0; y < model().cursor_y(); ++y)
        left_rows.push_back(text_of(model().at(0, y), model().cols()));
    std::erase_if(left_rows, [](const std::string &row) { return row.empty() || row == "\n"; });
    // One column wide, the start-up probe's X is a row of its own, which
    // the terminal forgets: its cell is the terminal's own.
    if (model().cols() == 1)
        left_rows.erase(std::find(left_rows.begin(), left_rows.end(), "X"));
    return left_rows;
}

// `row` on the rows of `history` from `i`: whole, or in parts as wide as
// `width`; the count of rows it takes there, or 0.
size_t fits(const std::vector<std::string> &history, size_t i, const std::string &row, int width)
{
    std::u32string wide;
    for (size_t k = 0; k < row.size();) {
        const unsigned char lead = row[k];
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        char32_t u = n == 1 ? lead : lead & (n == 2 ? 0x1F : 0x0F);
        for (size_t j = 1; j < n; ++j)
            u = (u << 6) | (row[k + j] & 0x3F);
        wide += u;
        k += n;
    }
    size_t taken = 0;
    for (size_t k = 0; k < wide.size(); k += size_t(width), ++taken) {
        test::VtRow cells;
        for (size_t j = k; j < std::min(wide.size(), k + size_t(width)); ++j)
            cells.push_back(VtCell{wide[j], Pen{}});
        if (i + taken >= history.size() || history[i + taken] != Vt::text(cells))
            return 0;
    }
    return taken;
}

// The session under way, for its drawing.
struct SessionRecord {
    MemoryLine *line = nullptr;
    std::vector<Step> resizes;
    std::vector<size_t> resize_at; // the count of keys read when each comes
    int draws = 0;
    size_t keys_read = 0;
    std::set<int> widths;
    TermSettings settings;
};
SessionRecord S;

// The back end's drawing before each key: the terminal resized first when
// the session says so; then the terminal must show the model.
void draw_session()
{
    for (size_t i = 0; i < S.resizes.size(); ++i) {
        if (S.resize_at[i] == S.keys_read) {
            S.line->vt.resize(S.resizes[i].cols, S.resizes[i].rows);
            S.widths.insert(S.resizes[i].cols);
        }
    }
    plat::terminal_flush();
    SCOPED_TRACE("drawing " + std::to_string(++S.draws));
    expect_shows_model(S.line->vt, S.settings);
    ++S.keys_read;
}

const SessionCase session_cases[] = {
    {"at_80x25", 80, 25, {{"350\r12a\r-350\r0\r"}}},
    {"at_40x10", 40, 10, {{"350\r12a\r-350\r0\r"}}},
    {"at_1x5", 1, 5, {{"350\r12a\r-350\r0\r"}}},
    {"at_1x1", 1, 1, {{"350\r0\r"}}},
    {"at_20x5", 20, 5, {{"350\r-1200\r0\r"}}},
    {"at_300x300", 300, 300, {{"12a\r350\r0\r"}}},
    {"explanation_at_80x25", 80, 25, {}, "/?"},
    {"explanation_at_40x10", 40, 10, {}, "/?"},
    {"explanation_at_1x5", 1, 5, {}, "/?"},
    {"resized_while_waiting_for_keys", 80, 25,
     {size(40, 10), {"350\r"}, size(100, 30), {"-350\r"}, size(12, 3), {"17"}, size(80, 25), {"\r0\r"}}},
    {"one_row_three_rows_then_taller_than_at_the_start", 100, 30,
     {size(100, 1), {"111\r222\r"}, size(100, 3), {"333\r444\r"}, size(100, 40), {"555\r"}, size(100, 12),
      {"666\r777\r0\r"}}},
    {"shorter_then_back_to_the_size_of_the_start", 100, 30,
     {size(100, 16), {"121\r232\r343\r"}, size(100, 30), {"454\r"}, size(100, 20), {"565\r676\r0\r"}}},
    {"narrower_and_wider", 100, 30, {size(90, 12), {"131\r242\r"}, size(120, 30), {"353\r464\r0\r"}}},
    {"narrower_than_the_prompt", 80, 25, {{"101\r102\r103\r"}, size(60, 25), {"104\r105\r106\r0\r"}}},
    {"half_as_wide", 80, 25, {{"101\r102\r103\r"}, size(40, 25), {"104\r105\r106\r0\r"}}},
    {"the_widest_then_narrower_than_the_prompt", 300, 30, {{"101\r"}, size(60, 30), {"104\r105\r106\r0\r"}}},
    {"narrower_than_the_prompt_and_two_rows", 80, 25, {{"101\r"}, size(60, 2), {"104\r105\r106\r107\r0\r"}}},
    {"narrower_and_taller", 80, 25, {size(50, 40), {"104\r105\r"}, size(70, 40), {"106\r107\r0\r"}}},
};

class Session : public ::testing::TestWithParam<SessionCase> {};

// After every drawing the terminal shows the model.  At the end every row
// that left the model's top, and every row above its cursor, stands in
// the terminal's scrollback or on its screen, in order, whole or in parts
// as wide as the terminal was; and the terminal is left with its cursor
// visible at the start of a row, in the default colours.
TEST_P(Session, ShowsTheModelAndKeepsEveryRowWhole)
{
    const SessionCase &c = GetParam();
    const std::vector<std::string> keep = rows_to_keep(c);

    MemoryLine line(c.cols, c.rows);
    S = SessionRecord{};
    S.line = &line;
    S.widths = {c.cols};
    size_t keys = 0;
    for (const Step &step : c.steps) {
        if (step.cols > 0) {
            S.resizes.push_back(step);
            S.resize_at.push_back(keys);
        }
        keys += strlen(step.keys);
    }
    vcon::open_shown(draw_session);
    plat::terminal_open(line, S.settings, -1, -1);
    vcon::push_keys(keys_of(c).c_str());
    test::run_program(arguments(c));
    draw_session(); // the end, as the back end's way out has it
    plat::terminal_close(plat::Haste::patient);

    EXPECT_EQ(line.vt.x(), 0);
    EXPECT_TRUE(line.vt.cursor_visible());
    EXPECT_EQ(line.vt.pen(), Pen{});
    const std::vector<std::string> history = line.vt.history();
    size_t at = 0;
    for (const std::string &row : keep) {
        size_t taken = 0;
        for (; at < history.size() && !taken; ++at)
            for (auto w = S.widths.begin(); w != S.widths.end() && !taken; ++w)
                taken = fits(history, at, row, *w);
        if (!taken) {
            std::string shown;
            for (const std::string &h : history)
                shown.append(h).append("\n");
            FAIL() << "not kept whole: \"" << row << "\"; the terminal's scrollback and screen:\n" << shown;
        }
        at += taken - 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, Session, ::testing::ValuesIn(session_cases),
                         [](const ::testing::TestParamInfo<SessionCase> &c) { return c.param.name; });

} // namespace
