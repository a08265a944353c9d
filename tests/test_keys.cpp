// The terminal key decoder: the bytes a VT/xterm terminal or the Linux
// console sends for a key, and the codes _getch gives for that key on
// Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/keys.h"

namespace {

constexpr int X = 224; // cursor block prefix
constexpr int F = 0;   // function key prefix

// Feeds the bytes as the terminal reader does, taking every code out as
// soon as it is ready; `pause` is a quiet gap after the bytes.
std::vector<int> decode(const std::string &bytes, bool pause, uint8_t erase = 127)
{
    plat::KeyDecoder decoder;
    decoder.set_erase(erase);
    std::vector<int> codes;
    auto drain = [&] {
        for (int code = decoder.pop(); code >= 0; code = decoder.pop())
            codes.push_back(code);
    };
    for (char byte : bytes) {
        decoder.feed(uint8_t(byte));
        drain();
    }
    if (pause) {
        decoder.timeout();
        drain();
    }
    EXPECT_FALSE(decoder.partial());
    return codes;
}

std::string printable(const std::string &bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B)
            out += "ESC ";
        else if (c < 0x20 || c >= 0x7F)
            out += "\\x" + std::to_string(c) + " ";
        else
            out += char(c);
    }
    return out;
}

struct KeyCase {
    const char *what;
    std::string bytes;
    std::vector<int> codes;
};

// Every row is followed by a pause, as when the user stops typing.
TEST(KeyDecoder, SequencesGiveTheCodesOfTheWindowsRunTime)
{
    const KeyCase cases[] = {
        {"letter", "a", {'a'}},
        {"digits and signs", "-5/+", {'-', '5', '/', '+'}},
        {"blank and tilde", " ~", {' ', '~'}},
        {"Enter", "\r", {13}},
        {"line feed: Enter typed before raw mode, or Ctrl-J", "\n", {13}},
        {"an entry typed ahead in line mode", "350\n", {'3', '5', '0', 13}},
        {"Ctrl-C", "\x03", {3}},
        {"Tab", "\t", {9}},
        {"erase byte", "\x7f", {8}},
        {"Ctrl-H", "\b", {8}},

        {"Up", "\x1b[A", {X, 72}},
        {"Down", "\x1b[B", {X, 80}},
        {"Right", "\x1b[C", {X, 77}},
        {"Left", "\x1b[D", {X, 75}},
        {"Home", "\x1b[H", {X, 71}},
        {"End", "\x1b[F", {X, 79}},
        {"Home (VT220)", "\x1b[1~", {X, 71}},
        {"Insert", "\x1b[2~", {X, 82}},
        {"Delete", "\x1b[3~", {X, 83}},
        {"End (VT220)", "\x1b[4~", {X, 79}},
        {"Page Up", "\x1b[5~", {X, 73}},
        {"Page Down", "\x1b[6~", {X, 81}},
        {"Home (rxvt)", "\x1b[7~", {X, 71}},
        {"End (rxvt)", "\x1b[8~", {X, 79}},
        {"Up, application mode", "\x1bOA", {X, 72}},
        {"Down, application mode", "\x1bOB", {X, 80}},
        {"Right, application mode", "\x1bOC", {X, 77}},
        {"Left, application mode", "\x1bOD", {X, 75}},
        {"Home, application mode", "\x1bOH", {X, 71}},
        {"End, application mode", "\x1bOF", {X, 79}},

        // With modifiers: Shift leaves the cursor block as it is, Ctrl and
        // Alt give codes of their own; Alt wins over Ctrl, Ctrl over Shift.
        {"Shift-End", "\x1b[1;2F", {X, 79}},
        {"Ctrl-Up", "\x1b[1;5A", {X, 141}},
        {"Ctrl-Down", "\x1b[1;5B", {X, 145}},
        {"Ctrl-Left", "\x1b[1;5D", {X, 115}},
        {"Ctrl-Right", "\x1b[1;5C", {X, 116}},
        {"Ctrl-Home", "\x1b[1;5H", {X, 119}},
        {"Ctrl-End", "\x1b[1;5F", {X, 117}},
        {"Ctrl-Insert", "\x1b[2;5~", {X, 146}},
        {"Ctrl-Delete", "\x1b[3;5~", {X, 147}},
        {"Ctrl-Page Up", "\x1b[5;5~", {X, 132}},
        {"Ctrl-Page Down", "\x1b[6;5~", {X, 118}},
        {"Alt-Up", "\x1b[1;3A", {F, 152}},
        {"Alt-Home", "\x1b[1;3H", {F, 151}},
        {"Alt-Page Down", "\x1b[6;3~", {F, 161}},
        {"Alt-Delete", "\x1b[3;3~", {F, 163}},
        {"Ctrl-Alt-Left", "\x1b[1;7D", {F, 155}},
        {"Meta-Right, as Alt", "\x1b[1;9C", {F, 157}},
        {"Ctrl-Up, old xterm", "\x1bO5A", {X, 141}},

        {"F1", "\x1bOP", {F, 59}},
        {"F2", "\x1bOQ", {F, 60}},
        {"F3", "\x1bOR", {F, 61}},
        {"F4", "\x1bOS", {F, 62}},
        {"F1 (VT220)", "\x1b[11~", {F, 59}},
        {"F2 (VT220)", "\x1b[12~", {F, 60}},
        {"F3 (VT220)", "\x1b[13~", {F, 61}},
        {"F4 (VT220)", "\x1b[14~", {F, 62}},
        {"F5", "\x1b[15~", {F, 63}},
        {"F6", "\x1b[17~", {F, 64}},
        {"F7", "\x1b[18~", {F, 65}},
        {"F8", "\x1b[19~", {F, 66}},
        {"F9", "\x1b[20~", {F, 67}},
        {"F10", "\x1b[21~", {F, 68}},
        {"F11", "\x1b[23~", {X, 133}},
        {"F12", "\x1b[24~", {X, 134}},
        {"F1, Linux console", "\x1b[[A", {F, 59}},
        {"F2, Linux console", "\x1b[[B", {F, 60}},
        {"F3, Linux console", "\x1b[[C", {F, 61}},
        {"F4, Linux console", "\x1b[[D", {F, 62}},
        {"F5, Linux console", "\x1b[[E", {F, 63}},
        {"Shift-F1", "\x1b[1;2P", {F, 84}},
        {"Shift-F1, SS3 with modifier", "\x1bO2P", {F, 84}},
        {"Shift-F1, SS3 with parameters", "\x1bO1;2P", {F, 84}},
        {"Shift-F3", "\x1b[1;2R", {F, 86}},
        {"Shift-F10", "\x1b[21;2~", {F, 93}},
        {"Ctrl-F1", "\x1b[1;5P", {F, 94}},
        {"Ctrl-F5", "\x1b[15;5~", {F, 98}},
        {"Ctrl-F10", "\x1b[21;5~", {F, 103}},
        {"Alt-F1", "\x1b[1;3P", {F, 104}},
        {"Alt-F4", "\x1b[1;3S", {F, 107}},
        {"Alt-F10", "\x1b[21;3~", {F, 113}},
        {"Ctrl-Shift-F2: Ctrl", "\x1b[1;6Q", {F, 95}},
        {"Ctrl-Alt-F6: Alt", "\x1b[17;7~", {F, 109}},
        {"Shift-F11", "\x1b[23;2~", {X, 135}},
        {"Shift-F12", "\x1b[24;2~", {X, 136}},
        {"Ctrl-F11", "\x1b[23;5~", {X, 137}},
        {"Ctrl-F12", "\x1b[24;5~", {X, 138}},
        {"Alt-F11", "\x1b[23;3~", {X, 139}},
        {"Alt-F12", "\x1b[24;3~", {X, 140}},
        {"Shift-F2, Linux console keeps F2", "\x1b[[B", {F, 60}},
        {"Shift-Tab", "\x1b[Z", {F, 15}},
        {"Ctrl-@ (NUL) as on Windows, not a prefix alone", std::string("\0" "5", 2), {F, 3, '5'}},

        {"lone Esc", "\x1b", {27}},
        {"two Esc", "\x1b\x1b", {27, 27}},
        // Esc before a character is Alt with it: 0, then the scan code of
        // its key, shifted or not.
        {"Alt-A", "\x1b" "a", {F, 30}},
        {"Alt-Shift-A", "\x1b" "A", {F, 30}},
        {"Alt-Q, Alt-P", "\x1bq\x1bp", {F, 16, F, 25}},
        {"Alt-L, Alt-Z, Alt-M", "\x1bl\x1bz\x1bm", {F, 38, F, 44, F, 50}},
        {"Alt-1, Alt-0, Alt-=", "\x1b" "1\x1b" "0\x1b=", {F, 120, F, 129, F, 131}},
        {"Alt-! is Alt-1", "\x1b!", {F, 120}},
        {"Alt-[, Alt-], Alt-;", "\x1b[\x1b]\x1b;", {F, 26, F, 27, F, 39}},
        {"Alt-\\, Alt-/, Alt-?", "\x1b\\\x1b/\x1b?", {F, 43, F, 53, F, 53}},
        {"Alt-] before a key", "\x1b]x", {F, 27, 'x'}},
        {"Alt-O alone", "\x1bO", {F, 24}},
        {"Esc, then a blank", "\x1b ", {27, ' '}},
        {"Esc, then a character outside ASCII", "\x1b\xc3\xa9", {27, 0xC3, 0xA9}},
        {"Esc, then Enter", "\x1b\r", {27, 13}},
        {"Esc, then Ctrl-C", "\x1b\x03", {27, 3}},
        {"Esc, then Up", "\x1b\x1b[A", {27, X, 72}},
        {"Up, Down, Left in one read", "\x1b[A\x1b[B\x1b[D", {X, 72, X, 80, X, 75}},
        {"keys around an arrow", "1\x1b[D2", {'1', X, 75, '2'}},

        {"keypad 5", "\x1b[E5", {'5'}},
        {"unknown tilde number", "\x1b[99~z", {'z'}},
        {"device attributes report", "\x1b[?1;2cz", {'z'}},
        {"secondary device attributes", "\x1b[>0;276;0cz", {'z'}},
        {"bracketed paste start", "\x1b[200~12", {'1', '2'}},
        {"unknown SS3 letter", "\x1bOxz", {'z'}},
        {"unknown Linux console key", "\x1b[[Zz", {'z'}},
        {"endless parameters", "\x1b[" + std::string(60, '1') + "Az", {'z'}},
        {"sequence broken by a new one", "\x1b[1;\x1b[Bz", {X, 80, 'z'}},
        {"sequence broken by a control byte, a key", "\x1b[1\x01z", {1, 'z'}},

        {"UTF-8 e acute", "\xc3\xa9", {0xC3, 0xA9}},
        {"UTF-8 euro sign", "\xe2\x82\xac", {0xE2, 0x82, 0xAC}},
        {"UTF-8 around a letter", "\xc2\xb5" "A", {0xC2, 0xB5, 'A'}},
        {"UTF-8 with 0x9B inside", "\xc4\x9b" "5", {0xC4, 0x9B, '5'}},
        {"UTF-8 with 0x9D inside", "\xe2\x80\x9d" "5", {0xE2, 0x80, 0x9D, '5'}},
        {"8-bit CSI", "\x9b" "A", {X, 72}},
        {"8-bit CSI, with a modifier", "\x9b" "1;2P", {F, 84}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
        EXPECT_EQ(decode(c.bytes, true), c.codes);
    }
}

// Bytes fed in parts with a pause (the reader's timeout) after each part,
// the codes taken out as soon as they are ready.
std::vector<int> decode_parts(plat::KeyDecoder &decoder, const std::vector<std::string> &parts)
{
    std::vector<int> codes;
    for (const std::string &part : parts) {
        for (char byte : part)
            decoder.feed(uint8_t(byte));
        decoder.timeout();
        for (int code = decoder.pop(); code >= 0; code = decoder.pop())
            codes.push_back(code);
    }
    return codes;
}

std::string printable(const std::vector<std::string> &parts)
{
    std::string out;
    for (const std::string &part : parts)
        out += (out.empty() ? "" : " | ") + printable(part);
    return out;
}

struct PartsCase {
    const char *what;
    std::vector<std::string> parts; // a pause after each
    std::vector<int> codes;
};

// Where a pause ends what was begun: a lone Esc is Esc, and the introducer
// of a sequence alone (ESC [, ESC O, ESC ]) is Alt with its character; both
// are what a user types.  Once a byte has followed the introducer without
// a pause the sequence is the terminal's, and it is read to its end
// however long that takes.
TEST(KeyDecoder, APauseEndsOnlyWhatAUserTypes)
{
    // Before the pause nothing tells a lone Esc from the start of a
    // sequence; once a sequence has begun, no pause is awaited.
    plat::KeyDecoder waiting;
    waiting.feed(0x1B);
    EXPECT_TRUE(waiting.awaits_pause());
    EXPECT_EQ(waiting.pop(), -1);
    waiting.feed('[');
    EXPECT_TRUE(waiting.awaits_pause());
    waiting.feed('2');
    EXPECT_TRUE(waiting.partial());
    EXPECT_FALSE(waiting.awaits_pause());

    const PartsCase cases[] = {
        {"lone Esc", {"\x1b", "A"}, {27, 'A'}},
        {"Esc, then [ after the pause: keys", {"\x1b", "[A"}, {27, '[', 'A'}},
        {"Alt-[", {"\x1b[", "A"}, {F, 26, 'A'}},
        {"Alt-[, then M: no mouse report", {"\x1b[", "M !!"}, {F, 26, 'M', ' ', '!', '!'}},
        {"Alt-O", {"\x1bO", "A"}, {F, 24, 'A'}},
        {"Alt-]", {"\x1b]", "1"}, {F, 27, '1'}},
        {"CSI with a modifier, then its letter", {"\x1b[1;5", "A"}, {X, 141}},
        {"SS3 with a modifier, then its letter", {"\x1bO1;", "5A"}, {X, 141}},
        {"Linux console F1", {"\x1b[[", "A"}, {F, 59}},
        {"8-bit CSI, then its letter", {"\x9b", "B"}, {X, 80}},
        {"cursor report", {"\x1b[2", "5;1R", "350\r"}, {'3', '5', '0', 13}},
        {"cursor report, a byte at a time", {"\x1b[2", "5", ";", "1", "R", "5"}, {'5'}},
        {"8-bit cursor report", {"\x9b", "25;1R", "5"}, {'5'}},
        {"colour", {"\x1b]11;rgb:0000/00", "00/0000\x1b\\\x1b[25;1R", "350\r"}, {'3', '5', '0', 13}},
        {"colour, its ST split", {"\x1b]11;rgb:ffff/ffff/ffff\x1b", "\\", "5"}, {'5'}},
        {"colour, 8-bit", {"\x9d", "11;rgb:f", "f/ff/ff\x9c", "5"}, {'5'}},
        {"colour, a byte at a time",
         {"\x1b]1", "1", ";", "r", "g", "b", ":", "0", "/", "0", "/", "0", "\a", "5"}, {'5'}},
        {"colour never ended, then Enter", {"\x1b]11;rgb:00", "\r"}, {13}},
        {"sequence never ended, then Enter", {"\x1b[1;", "\r"}, {13}},
        {"sequence never ended, then Backspace", {"\x1b[1;", "\x7f"}, {8}},
        {"sequence never ended, then Esc", {"\x1b[1;", "\x1b", "A"}, {27, 'A'}},
    };
    for (const PartsCase &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.parts));
        plat::KeyDecoder decoder;
        decoder.expect_cursor_report();
        EXPECT_EQ(decode_parts(decoder, c.parts), c.codes);
        EXPECT_FALSE(decoder.partial());
    }
}

// A mouse report that a terminal sends when another program left it in a
// mouse mode is read whole and gives nothing, in every encoding; the keys
// after it are kept, and so are the keys after a report cut by a pause.
TEST(KeyDecoder, MouseReportsAreNoKeys)
{
    const std::string keys = "350\r";
    const std::vector<int> codes = {'3', '5', '0', 13};
    const PartsCase cases[] = {
        {"X10 click", {"\x1b[M !!" + keys}, codes},
        {"X10 with DEL", {"\x1b[M#\x7f!" + keys}, codes},
        {"X10 with bytes above 0x7F", {"\x1b[M\xa0\xff\x80" + keys}, codes},
        {"X10 with control bytes", {std::string("\x1b[M \x00\r", 6) + keys}, codes},
        {"X10 with Esc bytes", {"\x1b[M\x1b\x1b\x1b" + keys}, codes},
        {"X10, 8-bit", {"\x9bM !!" + keys}, codes},
        {"X10, cut by pauses", {"\x1b[M", " ", "!", "!", keys}, codes},
        {"X10 with a UTF-8 lead last, then a pause", {"\x1b[M !\xc5", keys}, codes},
        {"X10 with a UTF-8 lead, then no continuation", {"\x1b[M \xc5!" + keys}, codes},
        {"UTF-8 (1005), two bytes each", {"\x1b[M\xc2\x80\xdf\xbf\xc3\x80" + keys}, codes},
        {"UTF-8 (1005), mixed", {"\x1b[M \xc4\x80!" + keys}, codes},
        {"UTF-8 (1005), cut by pauses", {"\x1b[M", "\xc4", "\x80", "\xc4\x80\xc4\x80", keys}, codes},
        // Bytes that are X10's and UTF-8 alike: the report ends after its
        // third byte at a pause, or at a byte that no report goes on with.
        {"X10 that reads as UTF-8, then a pause", {"\x1b[M \xde\x80", keys}, codes},
        {"X10 that reads as UTF-8 up to a lead, then a pause", {"\x1b[M \xde\x80\xc2", keys}, codes},
        {"X10 press and release that read as UTF-8", {"\x1b[M \xde\x80\x1b[M#\xde\x80", keys}, codes},
        {"SGR (1006) press", {"\x1b[<0;12;5M" + keys}, codes},
        {"SGR (1006) release", {"\x1b[<0;12;5m" + keys}, codes},
        {"SGR (1006) wheel far out", {"\x1b[<65;1000;300M" + keys}, codes},
        {"SGR (1006), cut by pauses", {"\x1b[<", "0;12", ";5", "M", keys}, codes},
        {"urxvt (1015)", {"\x1b[32;12;5M" + keys}, codes},
        {"urxvt (1015), cut by a pause", {"\x1b[32;1", "2;5M", keys}, codes},
        {"X10 between keys", {"3\x1b[M !!5\x1b[M#\x7f!0\r"}, codes},
    };
    for (const PartsCase &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.parts));
        plat::KeyDecoder decoder;
        EXPECT_EQ(decode_parts(decoder, c.parts), c.codes);
        EXPECT_FALSE(decoder.partial());
    }
}

// The terminal's own erase byte gives Backspace; with Ctrl-H as the erase
// byte, 127 is an ordinary code.
TEST(KeyDecoder, EraseByteFollowsTheTerminal)
{
    EXPECT_EQ(decode("\x7f\b", true, 127), (std::vector<int>{8, 8}));
    EXPECT_EQ(decode("\x7f\b", true, 8), (std::vector<int>{127, 8}));
}

// The answers to the start-up's questions, found among keys typed ahead;
// the rest of the bytes stay keys.
TEST(TerminalAnswer, FoundAmongTheKeys)
{
    using A = plat::TerminalAnswer;
    struct Case {
        const char *what;
        std::string bytes;
        bool found;
        A::Kind kind;
        size_t start, length;
        int row, col;
        std::vector<int> rgb;
    };
    const A::Kind C = A::cursor, B = A::background;
    const Case cases[] = {
        {"alone", "\x1b[25;1R", true, C, 0, 7, 25, 1, {}},
        {"keys around it", "12\x1b[3;40R\r", true, C, 2, 7, 3, 40, {}},
        {"behind a cursor key", "\x1b[A\x1b[300;248R", true, C, 3, 10, 300, 248, {}},
        {"behind a broken one", "\x1b[7\x1b[1;1R", true, C, 3, 6, 1, 1, {}},
        {"8-bit", "\x9b" "25;1R", true, C, 0, 6, 25, 1, {}},
        {"8-bit behind a key", "x\x9b" "2;3R", true, C, 1, 5, 2, 3, {}},
        {"0x9B inside a UTF-8 character is none", "\xc4\x9b" "25;1R", false, C, 0, 0, 0, 0, {}},
        {"not all there yet", "\x1b[12;", false, C, 0, 0, 0, 0, {}},
        {"one number", "\x1b[12R", false, C, 0, 0, 0, 0, {}},
        {"an empty number", "\x1b[;5R", false, C, 0, 0, 0, 0, {}},
        {"a private marker", "\x1b[?1;2R", false, C, 0, 0, 0, 0, {}},
        {"numbers too long", "\x1b[123456;1R", false, C, 0, 0, 0, 0, {}},
        {"keys only", "350\r\x1b[B", false, C, 0, 0, 0, 0, {}},

        {"colour, ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", true, B, 0, 25, 0, 0, {255, 255, 255}},
        {"colour, BEL", "\x1b]11;rgb:0000/2b2b/3636\a", true, B, 0, 24, 0, 0, {0, 43, 54}},
        {"colour, 8-bit", "\x9d" "11;rgb:fd/f6/e3\x9c", true, B, 0, 17, 0, 0, {253, 246, 227}},
        {"colour, digits of other lengths", "a\x1b]11;rgb:f/80/fff\a", true, B, 1, 18, 0, 0, {255, 128, 255}},
        {"colour before the cursor", "\x1b]11;rgb:0/0/0\a\x1b[5;1R", true, B, 0, 15, 0, 0, {0, 0, 0}},
        {"colour not all there yet", "\x1b]11;rgb:ffff/ffff/ff", false, C, 0, 0, 0, 0, {}},
        {"colour of another kind", "\x1b]11;#ffffff\a", false, C, 0, 0, 0, 0, {}},
        {"another colour", "\x1b]10;rgb:0/0/0\a", false, C, 0, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
        A answer;
        bool found = plat::find_terminal_answer(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size(),
                                                &answer);
        EXPECT_EQ(found, c.found);
        if (found && c.found) {
            EXPECT_EQ(answer.kind, c.kind);
            EXPECT_EQ(answer.start, c.start);
            EXPECT_EQ(answer.length, c.length);
            if (c.kind == C) {
                EXPECT_EQ(answer.row, c.row);
                EXPECT_EQ(answer.col, c.col);
            } else {
                EXPECT_EQ((std::vector<int>{answer.rgb[0], answer.rgb[1], answer.rgb[2]}), c.rgb);
            }
        }
    }
}

// The terminal's answers are no keys, whenever they come: late, twice, in
// 8-bit form, and the colour's at any time.  Only a report whose bytes are
// also F3 with a modifier (row 1) is a key when it is neither awaited nor
// the one the start-up heard.
TEST(KeyDecoder, TerminalAnswersAreNoKeys)
{
    struct Case {
        const char *what;
        bool awaited;          // the start-up asked and had no answer
        int heard_row, heard_col; // the answer the start-up had (0: none)
        std::string bytes;
        std::vector<int> codes;
    };
    const std::string up = "\x1b[A";
    const Case cases[] = {
        {"late", true, 0, 0, up + "\x1b[5;2R", {X, 72}},
        {"late, twice", true, 0, 0, "\x1b[25;1R\x1b[25;1R" "5", {'5'}},
        {"heard, again", false, 25, 1, "\x1b[25;1R" "5", {'5'}},
        {"heard, twice again", false, 25, 1, "\x1b[25;1R\x1b[25;1R" "5", {'5'}},
        {"8-bit, late", true, 0, 0, "\x9b" "25;1R" "5", {'5'}},
        {"8-bit, again", false, 25, 1, "\x9b" "25;1R\x9b" "25;1R" "5", {'5'}},
        {"a row other than 1 at any time", false, 0, 0, "\x1b[7;12R" "5", {'5'}},
        {"row 1, late", true, 0, 0, "\x1b[1;2R" "5", {'5'}},
        {"row 1, heard, again", false, 1, 2, "\x1b[1;2R\x1b[1;2R", {}},
        {"row 1 not heard is Shift-F3", false, 1, 5, "\x1b[1;2R", {F, 86}},
        {"row 1 beyond the modifiers", false, 0, 0, "\x1b[1;17R" "5", {'5'}},
        {"Shift-F3 after the late report", true, 0, 0, "\x1b[9;1R\x1b[1;2R", {F, 86}},
        {"colour, ST", false, 0, 0, "\x1b]11;rgb:ffff/ffff/ffff\x1b\\" "5", {'5'}},
        {"colour, BEL, twice", false, 0, 0, "\x1b]11;rgb:0/0/0\a\x1b]11;rgb:0/0/0\a" "5", {'5'}},
        {"colour, 8-bit", false, 0, 0, "\x9d" "11;rgb:fd/f6/e3\x9c" "5", {'5'}},
        {"colour broken off by Enter", false, 0, 0, "\x1b]11;rgb:0\r", {13}},
        {"colour broken off by a new sequence", false, 0, 0, "\x1b]11;rgb:0\x1b[B", {X, 80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
        plat::KeyDecoder decoder;
        if (c.awaited)
            decoder.expect_cursor_report();
        if (c.heard_row > 0)
            decoder.heard_cursor_report(c.heard_row, c.heard_col);
        std::vector<int> codes;
        for (char byte : c.bytes) {
            decoder.feed(uint8_t(byte));
            for (int code = decoder.pop(); code >= 0; code = decoder.pop())
                codes.push_back(code);
        }
        decoder.timeout();
        for (int code = decoder.pop(); code >= 0; code = decoder.pop())
            codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
    }
}

} // namespace
