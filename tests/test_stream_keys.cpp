// Keys from a stream: the bytes of a pipe or a file, and the keys they give
// on every back end that reads such keys (the POSIX and Windows builds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stream_keys.h"

namespace {

constexpr int enter = 13;
constexpr int esc = 27, ctrl_c = 3;

// Every key of `bytes`, then those that the end of the input gives.
std::vector<int> keys_of(const std::string &bytes)
{
    plat::StreamKeys state;
    std::vector<int> keys;
    for (char byte : bytes) {
        if (int key = plat::stream_key(state, uint8_t(byte)); key != plat::no_stream_key)
            keys.push_back(key);
        if (int key = plat::stream_held_key(state); key != plat::no_stream_key)
            keys.push_back(key);
    }
    for (int key = plat::stream_keys_ended(state); key != plat::no_stream_key; key = plat::stream_keys_ended(state))
        keys.push_back(key);
    return keys;
}

// The bytes of a literal with NULs in it, all of them but its terminator.
template <size_t N>
std::string with_nuls(const char (&bytes)[N])
{
    return std::string(bytes, N - 1);
}

struct StreamCase {
    const char *what;
    std::string bytes;
    std::vector<int> keys;
};

TEST(StreamKeys, Rule)
{
    const StreamCase cases[] = {
        {"a line", "35\n", {'3', '5', enter}},
        {"CR LF is one Enter", "3\r\n5\r\n", {'3', enter, '5', enter}},
        {"a lone CR is Enter", "3\r5\r", {'3', enter, '5', enter}},
        {"LF CR is two", "\n\r", {enter, enter}},
        {"CR CR LF is two", "\r\r\n", {enter, enter}},
        {"empty lines are entries", "\n\n", {enter, enter}},
        {"the last line without a line end", "12", {'1', '2', enter}},
        {"nothing", "", {}},
        {"the cursor block's prefix alone is no key", "\xe0"
                                                      "5\n",
         {'5', enter}},
        {"a line of only that prefix still ends", "\xe0", {enter}},
        {"other bytes as they are", "\x08\x7f\xe6\x01\n", {8, 127, 0xe6, 1, enter}},
        // Esc or Ctrl-C on an empty field would end the entry before the
        // line does: the blank before each keeps the field from being empty.
        {"a line of only Esc is one entry", "\x1b\n", {' ', esc, enter}},
        {"a line of only Ctrl-C is one entry", "\x03\n", {' ', ctrl_c, enter}},
        {"Esc and Ctrl-C within a line", "12\x1b\x1b" "5\x03\n",
         {'1', '2', ' ', esc, ' ', esc, '5', ' ', ctrl_c, enter}},
        {"Esc as the last byte of the input", "\x1b", {' ', esc, enter}},
        // NUL bytes are no part of a line: UTF-16 and UTF-32 give the keys
        // of ASCII, in either byte order.
        {"UTF-16LE, CR LF", with_nuls("3\0" "5\0\r\0\n\0" "0\0\r\0\n\0"), {'3', '5', enter, '0', enter}},
        {"UTF-16BE, LF", with_nuls("\0" "3\0" "5\0\n\0" "0\0\n"), {'3', '5', enter, '0', enter}},
        {"UTF-32LE, CR LF", with_nuls("7\0\0\0\r\0\0\0\n\0\0\0"), {'7', enter}},
        {"a NUL alone is no line", with_nuls("\0"), {}},
    };
    for (const StreamCase &c : cases)
        EXPECT_EQ(keys_of(c.bytes), c.keys) << c.what;
}

TEST(StreamKeys, EndOfInputEntersOnce)
{
    plat::StreamKeys state;
    plat::stream_key(state, '7');
    EXPECT_EQ(plat::stream_keys_ended(state), enter);
    EXPECT_EQ(plat::stream_keys_ended(state), plat::no_stream_key);
}

} // namespace
