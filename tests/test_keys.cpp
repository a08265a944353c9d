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

        {"Ctrl-Up", "\x1b[1;5A", {X, 72}},
        {"Shift-End", "\x1b[1;2F", {X, 79}},
        {"Ctrl-Delete", "\x1b[3;5~", {X, 83}},
        {"Alt-Page Down", "\x1b[6;3~", {X, 81}},
        {"Ctrl-Up, old xterm", "\x1bO5A", {X, 72}},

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
        {"Shift-F1", "\x1b[1;2P", {F, 59}},
        {"Shift-F1, SS3 with modifier", "\x1bO2P", {F, 59}},
        {"Shift-F1, SS3 with parameters", "\x1bO1;2P", {F, 59}},
        {"Ctrl-F5", "\x1b[15;5~", {F, 63}},
        {"Shift-Tab", "\x1b[Z", {F, 15}},

        {"lone Esc", "\x1b", {27}},
        {"two Esc", "\x1b\x1b", {27, 27}},
        {"Esc, then a letter", "\x1b" "a", {27, 'a'}},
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
        {"sequence broken by a control byte", "\x1b[1\x01z", {'z'}},

        {"UTF-8 e acute", "\xc3\xa9", {0xC3, 0xA9}},
        {"UTF-8 euro sign", "\xe2\x82\xac", {0xE2, 0x82, 0xAC}},
        {"UTF-8 around a letter", "\xc2\xb5" "A", {0xC2, 0xB5, 'A'}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
        EXPECT_EQ(decode(c.bytes, true), c.codes);
    }
}

// Without a pause nothing tells a lone Esc from the start of a sequence:
// the Esc waits, and so does a sequence cut short.
TEST(KeyDecoder, EscWaitsForThePause)
{
    plat::KeyDecoder decoder;
    decoder.feed(0x1B);
    EXPECT_TRUE(decoder.partial());
    EXPECT_EQ(decoder.pop(), -1);
    decoder.timeout();
    EXPECT_FALSE(decoder.partial());
    EXPECT_EQ(decoder.pop(), 27);
    EXPECT_EQ(decoder.pop(), -1);

    const char *cut_short[] = {"\x1b[", "\x1b[1;5", "\x1bO", "\x1bO1;", "\x1b[["};
    for (const char *bytes : cut_short) {
        SCOPED_TRACE(printable(bytes));
        for (const char *p = bytes; *p; ++p)
            decoder.feed(uint8_t(*p));
        EXPECT_TRUE(decoder.partial());
        EXPECT_EQ(decoder.pop(), -1);
        decoder.timeout(); // dropped whole; what follows is a key again
        decoder.feed('A');
        EXPECT_EQ(decoder.pop(), 'A');
        EXPECT_EQ(decoder.pop(), -1);
    }
}

// The terminal's own erase byte gives Backspace; with Ctrl-H as the erase
// byte, 127 is an ordinary code.
TEST(KeyDecoder, EraseByteFollowsTheTerminal)
{
    EXPECT_EQ(decode("\x7f\b", true, 127), (std::vector<int>{8, 8}));
    EXPECT_EQ(decode("\x7f\b", true, 8), (std::vector<int>{127, 8}));
}

// The answer to the start-up's question where the cursor is, found among
// keys typed ahead; the rest of the bytes stay keys.
TEST(CursorReport, FoundAmongTheKeys)
{
    struct Case {
        const char *what;
        std::string bytes;
        bool found;
        size_t start, length;
        int row, col;
    };
    const Case cases[] = {
        {"alone", "\x1b[25;1R", true, 0, 7, 25, 1},
        {"keys around it", "12\x1b[3;40R\r", true, 2, 7, 3, 40},
        {"behind a cursor key", "\x1b[A\x1b[300;248R", true, 3, 10, 300, 248},
        {"behind a broken one", "\x1b[7\x1b[1;1R", true, 3, 6, 1, 1},
        {"not all there yet", "\x1b[12;", false, 0, 0, 0, 0},
        {"one number", "\x1b[12R", false, 0, 0, 0, 0},
        {"an empty number", "\x1b[;5R", false, 0, 0, 0, 0},
        {"a private marker", "\x1b[?1;2R", false, 0, 0, 0, 0},
        {"numbers too long", "\x1b[123456;1R", false, 0, 0, 0, 0},
        {"keys only", "350\r\x1b[B", false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
        plat::CursorReport report;
        bool found = plat::find_cursor_report(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size(),
                                              &report);
        EXPECT_EQ(found, c.found);
        if (found && c.found) {
            EXPECT_EQ(report.start, c.start);
            EXPECT_EQ(report.length, c.length);
            EXPECT_EQ(report.row, c.row);
            EXPECT_EQ(report.col, c.col);
        }
    }
}

// An answer that comes after the start-up stopped waiting is no key; once
// it came, the same bytes are a key again.
TEST(KeyDecoder, LateCursorReportIsNoKey)
{
    const std::string report = "\x1b[5;2R", arrow = "\x1b[A";
    plat::KeyDecoder decoder;
    decoder.expect_cursor_report();
    std::vector<int> codes;
    for (char byte : arrow + report + report) {
        decoder.feed(uint8_t(byte));
        for (int code = decoder.pop(); code >= 0; code = decoder.pop())
            codes.push_back(code);
    }
    EXPECT_EQ(codes, (std::vector<int>{X, 72, F, 61}));
    EXPECT_EQ(decode(report, true), (std::vector<int>{F, 61}));
}

} // namespace
