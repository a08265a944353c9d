// Unit tests of the text utilities: bounded comparison, search, case
// conversion and the integer parser.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "text/txt.h"

namespace {

// ---------------------------------------------------------------------------
// txt_compare

struct CompareCase {
    const char *text;
    int bound;
    const char *pattern;
    int expected;
};

TEST(TxtCompare, FirstDifferenceWithinBound)
{
    const CompareCase cases[] = {
        {"1R+", 4, "1R+", 0},   // exact equality: the terminators line up
        {"1r+", 4, "1R+", 2},   // letters are not folded
        {"1R+X", 4, "1R+", 4},  // pattern's terminator faces X
        {"1R", 4, "1R+", 3},    // text's terminator faces '+'
        {"", 4, "1R+", 1},
        {"/?x", 3, "/?", 3},
        {"-?", 3, "/?", 1},
        {"abcd", 3, "abcx", 0}, // bound used up before the difference
        {"abc", 2, "ab", 0},    // bound = pattern length: prefix test
        {"abc", 3, "ab", 3},
        {"abc", 0, "xyz", 0},
        {"", 0, "", 0},
        {"", 1, "", 0},
        {"abc", -1, "xyz", 0},  // a negative bound examines nothing
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(std::string("text='") + c.text + "' bound=" + std::to_string(c.bound) +
                     " pattern='" + c.pattern + "'");
        EXPECT_EQ(txt_compare(c.text, c.bound, c.pattern), c.expected);
    }
}

// A text without a terminator inside the bound: only `bound` bytes are read
// (exact-size heap buffers let AddressSanitizer catch an over-read).
TEST(TxtCompare, ReadsNoMoreThanBound)
{
    const std::vector<char> text = {'a', 'b', 'c'};
    const std::vector<char> pattern = {'a', 'b', 'c'};
    EXPECT_EQ(txt_compare(text.data(), 3, pattern.data()), 0);
}

// ---------------------------------------------------------------------------
// txt_find

struct FindCase {
    const char *text;
    int bound;
    const char *pattern;
    int expected;
};

TEST(TxtFind, SinglePassSearch)
{
    const FindCase cases[] = {
        {"help", 6, "help", 1},
        {"ahelp", 6, "help", 2},
        {"--help", 6, "help", 3},
        {"---help", 6, "help", 0}, // match would end at the seventh byte
        {"helper", 6, "help", 1},
        {"HELP", 6, "help", 0},
        {"hhelp", 6, "help", 0},   // breaking byte is not retried
        {"hehelp", 6, "help", 0},  // overlapping a broken partial match
        {"aaab", 6, "aab", 0},
        {"abab", 6, "bab", 2},
        {"help", 3, "help", 0},    // pattern longer than the examined part
        {"xyz", 2, "z", 0},
        {"xyz", 3, "z", 3},
        {"x-y-", 6, "-", 2},       // first occurrence of a single byte
        {"abc", -1, "a", 0},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(std::string("text='") + c.text + "' bound=" + std::to_string(c.bound) +
                     " pattern='" + c.pattern + "'");
        EXPECT_EQ(txt_find(c.text, c.bound, c.pattern), c.expected);
    }
}

TEST(TxtFind, EmptyPatternGivesLengthPlusOne)
{
    const FindCase cases[] = {
        {"abc", 6, "", 4},
        {"abcde", 6, "", 6},  // terminator is the sixth position
        {"abcdef", 6, "", 0}, // text fills the bound
        {"", 6, "", 1},
        {"", 0, "", 0},
        {"", -3, "", 0},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(std::string("text='") + c.text + "' bound=" + std::to_string(c.bound));
        EXPECT_EQ(txt_find(c.text, c.bound, c.pattern), c.expected);
    }
}

TEST(TxtFind, ReadsNoMoreThanBound)
{
    const std::vector<char> text = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(txt_find(text.data(), 6, ""), 0);
    EXPECT_EQ(txt_find(text.data(), 6, "ef"), 5);
    EXPECT_EQ(txt_find(text.data(), 6, "efg"), 0);
}

// ---------------------------------------------------------------------------
// txt_case

struct CaseCase {
    const char *before;
    int bound;
    int upper;
    const char *after;
    int expected;
};

TEST(TxtCase, ConvertsAsciiLettersInPlace)
{
    const CaseCase cases[] = {
        {"aZ9[{z", 10, 1, "AZ9[{Z", 6}, // '[' and '{' sit next to the letter ranges
        {"aZ9[{z", 10, 0, "az9[{z", 6},
        {"@`Az", 10, 0, "@`az", 4},     // '@' and '`' likewise stay
        {"abc", 2, 1, "ABc", 2},
        {"\xE0\xC1"
         "bc",
         10, 1,
         "\xE0\xC1"
         "BC",
         4},                            // bytes from 0x80 up are not letters
        {"", 5, 1, "", 0},
        {"abc", 0, 1, "abc", 0},
        {"abc", -2, 1, "abc", 0},
    };
    for (const CaseCase &c : cases) {
        SCOPED_TRACE(std::string("before='") + c.before + "' bound=" + std::to_string(c.bound) +
                     " upper=" + std::to_string(c.upper));
        std::array<char, 16> buf{};
        std::strcpy(buf.data(), c.before);
        EXPECT_EQ(txt_case(buf.data(), c.bound, c.upper), c.expected);
        EXPECT_STREQ(buf.data(), c.after);
    }
}

// ---------------------------------------------------------------------------
// txt_to_int

constexpr int kUntouched = 12345; // sentinel: `sign` must not be written

struct IntCase {
    const char *text;
    int length;
    int radix;
    int expected;
    int32_t value;
    int sign;
    const char *after;
};

// The text goes into a 16-byte buffer whose bytes behind the terminator are
// lower-case letters: any change there (upper-casing, a parse beyond the
// terminator) shows up in the comparison of the whole buffer.
void run_int_cases(const IntCase *cases, size_t count)
{
    for (size_t n = 0; n < count; ++n) {
        const IntCase &c = cases[n];
        SCOPED_TRACE(std::string("text='") + c.text + "' length=" + std::to_string(c.length) +
                     " radix=" + std::to_string(c.radix));
        std::array<char, 16> buf;
        buf.fill('q');
        std::strcpy(buf.data(), c.text);
        std::array<char, 16> want;
        want.fill('q');
        std::strcpy(want.data(), c.after);

        int32_t value = 777;
        int sign = kUntouched;
        EXPECT_EQ(txt_to_int(buf.data(), c.length, &value, &sign, c.radix), c.expected);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(sign, c.sign);
        EXPECT_EQ(std::string(buf.data(), buf.size()), std::string(want.data(), want.size()));
    }
}

// As the current entry calls it: radix 10, a 6-byte buffer.
TEST(TxtToInt, BlanksAndSignsAnywhere)
{
    const IntCase cases[] = {
        {"", 6, 10, -1, 0, 0, ""},
        {" ", 6, 10, -1, 0, 0, " "},
        {"0", 6, 10, 0, 0, 0, "0"},
        {"-0", 6, 10, 0, 0, -1, "-0"},
        {" 5", 6, 10, 0, 5, 0, " 5"},
        {"12 ", 6, 10, 0, 12, 0, "12 "},
        {"1 2", 6, 10, 0, 12, 0, "1 2"},
        {"+12", 6, 10, 0, 12, 1, "+12"},
        {"-12", 6, 10, 0, -12, -1, "-12"},
        {"1-2", 6, 10, 0, -12, -1, "1-2"},
        {"12-", 6, 10, 0, -12, -1, "12-"},
        {"+-5", 6, 10, 0, 5, 1, "+-5"},   // first sign decides
        {"-+5", 6, 10, 0, -5, -1, "-+5"},
        {"007", 6, 10, 0, 7, 0, "007"},
        {"99999", 6, 10, 0, 99999, 0, "99999"},
        {"+", 6, 10, -1, 0, 1, "+"},      // no digit
        {"-", 6, 10, -1, 0, -1, "-"},
    };
    run_int_cases(cases, std::size(cases));
}

TEST(TxtToInt, BadCharacterStopsWithItsPosition)
{
    const IntCase cases[] = {
        {"abc", 6, 10, 1, 0, kUntouched, "ABC"},
        {"12a", 6, 10, 3, 12, kUntouched, "12A"},
        {"-1a", 6, 10, 3, 1, kUntouched, "-1A"}, // partial value not negated
        {"1.5", 6, 10, 2, 1, kUntouched, "1.5"},
        {"0x1F", 6, 10, 2, 0, kUntouched, "0X1F"},
        {"12", 6, 2, 2, 1, kUntouched, "12"},    // '2' is no binary digit
    };
    run_int_cases(cases, std::size(cases));
}

TEST(TxtToInt, SlashPrefixSetsRadix)
{
    const IntCase cases[] = {
        {"/", 6, 10, -1, 0, 0, "/"},
        {"/5", 6, 10, -1, 0, 0, "/5"},      // '5' consumed by the prefix
        {"12/", 6, 10, 0, 12, 0, "12/"},    // terminator after the slash kept
        {"/+12", 6, 10, 0, 5, 0, "/+12"},   // radix 3, '+' is no sign here
        {"/-123", 6, 10, 0, 27, 0, "/-123"}, // radix 4
        {"/ 0", 6, 10, 0, 0, 0, "/ 0"},     // radix 1 accepts only 0
        {"/ 1", 6, 10, 3, 0, kUntouched, "/ 1"},
        {"/a", 6, 10, -1, 0, 0, "/a"},      // upper-cased, then lowered again
        {"/A5", 6, 10, -1, 0, 0, "/a5"},
        {"-/+12", 6, 10, 0, -5, -1, "-/+12"},
    };
    run_int_cases(cases, std::size(cases));
}

TEST(TxtToInt, RadixAndLength)
{
    const IntCase cases[] = {
        {"ff", 6, 16, 0, 255, 0, "FF"},
        {"z", 6, 40, 0, 35, 0, "Z"},    // clamped to 36
        {"9", 6, 1, 0, 9, 0, "9"},      // below 2: radix 10
        {"9", 6, 0, 0, 9, 0, "9"},
        {"9", 6, -7, 0, 9, 0, "9"},
        {"1234567", 4, 10, 0, 123, 0, "1234567"}, // no terminator in 4 bytes
        {"5", 1, 10, -1, 0, 0, "5"},    // working length 1: nothing parsed
    };
    run_int_cases(cases, std::size(cases));
}

TEST(TxtToInt, ThirtyTwoBitLimits)
{
    const IntCase cases[] = {
        {"4294967295", 12, 10, 0, -1, 0, "4294967295"}, // read as unsigned
        {"4294967296", 12, 10, -1, 0, 0, "4294967296"}, // last digit wrapped
        {"5000000000", 12, 10, 0, 705032704, 0, "5000000000"}, // earlier wrap not caught
        {"-2147483648", 12, 10, 0, INT32_MIN, -1, "-2147483648"},
        {"+2147483648", 12, 10, -1, INT32_MIN, 1, "+2147483648"},
        {"-2147483649", 12, 10, -1, 2147483647, -1, "-2147483649"},
        {"+2147483647", 12, 10, 0, 2147483647, 1, "+2147483647"},
    };
    run_int_cases(cases, std::size(cases));
}

// Without a terminator inside `length`, only the first W = length bytes
// belong to the parse: the last of them is still upper-cased and may be
// lowered by a slash before it, but nothing behind it is touched.  The
// exact-size heap copy lets AddressSanitizer catch any read beyond.
TEST(TxtToInt, StaysInsideWorkingLength)
{
    struct GuardCase {
        const char *bytes; // exactly `length` bytes, no terminator
        int radix;
        int expected;
        int32_t value;
        const char *after;
    };
    const GuardCase cases[] = {
        {"12/q", 10, 0, 12, "12/q"},  // 'q' upper-cased, then lowered by '/'
        {"12 q", 10, 0, 12, "12 Q"},
        {"-7zz", 36, 0, -287, "-7ZZ"},   // only "-7Z" parsed
        {"/", 10, -1, 0, "/"},
        {"a", 10, -1, 0, "A"},
    };
    for (const GuardCase &c : cases) {
        const size_t length = std::strlen(c.bytes);
        SCOPED_TRACE(std::string("bytes='") + c.bytes + "' radix=" + std::to_string(c.radix));

        std::vector<char> exact(c.bytes, c.bytes + length);
        int32_t value = 0;
        int sign = kUntouched;
        EXPECT_EQ(txt_to_int(exact.data(), static_cast<int>(length), &value, &sign, c.radix), c.expected);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(std::string(exact.begin(), exact.end()), c.after);

        std::array<char, 16> guarded;
        guarded.fill('a');
        std::memcpy(guarded.data(), c.bytes, length);
        txt_to_int(guarded.data(), static_cast<int>(length), &value, &sign, c.radix);
        EXPECT_EQ(std::string(guarded.data(), length), c.after);
        for (size_t i = length; i < guarded.size(); ++i)
            EXPECT_EQ(guarded[i], 'a') << "guard byte " << i;
    }
}

} // namespace
