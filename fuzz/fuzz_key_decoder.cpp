// The terminal key decoder, plat::KeyDecoder, with any byte stream.
//
// Input: byte 0 is the terminal's erase byte; byte 1 gives in its low half
// the number of bytes fed between two reads of the queue in the second run
// (1 to 16), in its high half the terminal's answer of the third run; the
// rest is the stream, in which 0xFE 0x00 stands for a pause (the reader's
// timeout) and 0xFE followed by any other byte for the byte 0xFE itself.
//
// The stream is decoded three times.  First as the terminal reader does
// it, with the queue emptied after every byte: that run never drops
// anything, and the codes that one byte brings form one group.  Then with
// the queue read only after every chunk of bytes, so that it fills up.
// Then as the first time, with a terminal's answer or mouse report, in
// pieces with a pause after each, wherever the decoder is at rest.  Checks:
//   - every code is a byte value, 0 to 255;
//   - in the first run a byte brings at most two keys (one left waiting,
//     such as a lone Esc or an Alt with a sequence's introducer, and its
//     own), each one code that is no prefix, or a prefix (0 or 224) with a
//     second code the Windows run-time gives after it (a key with Shift,
//     Ctrl or Alt included);
//   - in the second run each chunk gives the first run's codes for the
//     same bytes, whole keys left out where the queue was full but never a
//     prefix without its second code or a second code without its prefix,
//     and nothing at all left out while the chunk's codes fit the queue;
//   - after a final pause nothing awaits a pause, and at most four Enter
//     bytes end whatever was left unfinished, the last of them a key;
//   - in the third run the answers give no code, leave the decoder at rest,
//     and the stream's codes are those of the first run.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/posix/keys.h"

namespace {

struct Event {
    bool pause;
    uint8_t byte;
};

// A prefix and a second code that the Windows run-time gives together: a
// key of the table in any form, Ctrl-@, or Alt with a character.
bool is_key(int prefix, int code)
{
    for (const plat::ExtendedKey &k : plat::extended_keys)
        for (const plat::KeyCode &c : k.form)
            if (c.prefix == prefix && c.code == code)
                return true;
    if (prefix == plat::ctrl_at.prefix && code == plat::ctrl_at.code)
        return true;
    if (prefix == plat::function_prefix)
        for (const plat::KeyRow &row : plat::key_rows)
            if (code >= row.first_code && code < row.first_code + int(strlen(row.plain)))
                return true; // each row of keys has consecutive codes
    return false;
}

// One key as the decoder queues it: one code, or a prefix and its code.
using Key = std::vector<int>;

// What a terminal sends unasked, in pieces: the answers to the start-up's
// questions and the reports of a mouse in each encoding.  A pause may come
// after any piece; the first piece goes past the introducer (a lone Esc or
// ESC [ followed by a pause is the user's), and a report of the UTF-8 mouse
// mode has its last pieces after its third byte in one.
const std::vector<std::string> answers[] = {
    {"\x1b[2", "5", ";", "1", "R"},
    {"\x9b", "2", "5", ";", "1", "R"},
    {"\x1b]1", "1", ";", "r", "g", "b", ":", "f", "/", "0", "/", "8", "\x1b", "\\"},
    {"\x1b]11;rgb:0000/0000/0000\a"},
    {"\x9d", "11;rgb:ff/ff/ff", "\x9c"},
    {"\x1b[M", " ", "!", "!"},
    {"\x1b[M", "#", "\x7f", "\xff"},
    {"\x1b[M", "\x1b", "\r", "\x9b"},
    {"\x9b", "M", std::string(1, 0), "\xe0", "\x80"},
    {"\x1b[M", "\xc4", "\x80", "\xdf\xbf\xc2\x80"},
    {"\x1b[M", " ", "\xde", "\x80"},
    {"\x1b[<", "0", ";", "12;5", "M"},
    {"\x1b[<64;300;100m"},
    {"\x1b[3", "2;12;5", "M"},
};

// Empties the queue.
std::vector<int> codes_of(plat::KeyDecoder &d)
{
    std::vector<int> codes;
    for (int code; (code = d.pop()) >= 0;)
        codes.push_back(code);
    return codes;
}

void apply(plat::KeyDecoder &d, const Event &e)
{
    if (e.pause)
        d.timeout();
    else
        d.feed(e.byte);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    const uint8_t erase = data[0];
    const size_t chunk = 1 + data[1] % 16;
    std::vector<Event> events;
    for (size_t i = 2; i < size; ++i) {
        if (data[i] == 0xFE && i + 1 < size) {
            ++i;
            events.push_back(data[i] == 0 ? Event{true, 0} : Event{false, 0xFE});
        } else {
            events.push_back(Event{false, data[i]});
        }
    }
    events.push_back(Event{true, 0});

    // First run: the queue is emptied after every event.
    plat::KeyDecoder one;
    one.set_erase(erase);
    std::vector<std::vector<Key>> keys_of(events.size());
    std::vector<std::vector<int>> groups(events.size());
    std::vector<bool> at_rest(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        apply(one, events[i]);
        const std::vector<int> &group = groups[i] = codes_of(one);
        at_rest[i] = !one.partial();
        for (int code : group)
            if (code < 0 || code > 255)
                abort();
        // The group, as keys: a prefix with a second code the run-time
        // gives after it, or one code that is no prefix.
        for (size_t g = 0; g < group.size();) {
            if (group[g] == plat::cursor_prefix || group[g] == plat::function_prefix) {
                if (g + 1 == group.size())
                    abort(); // a prefix whose second code went missing
                if (!is_key(group[g], group[g + 1]))
                    abort();
                keys_of[i].push_back({group[g], group[g + 1]});
                g += 2;
            } else {
                keys_of[i].push_back({group[g]});
                g += 1;
            }
        }
        if (keys_of[i].size() > 2)
            abort(); // one byte ends at most a key left waiting and one of its own
    }
    if (one.awaits_pause())
        abort();
    // Enter is no byte of any sequence but the raw ones of a mouse report:
    // the fourth at the latest is a key.
    const uint8_t enter = erase == '\r' ? '\n' : '\r';
    for (int enters = 1;; ++enters) {
        one.feed(enter);
        std::vector<int> codes = codes_of(one);
        if (!codes.empty() && codes.back() == 13)
            break;
        if (enters == 4)
            abort(); // a state that holds the user's keys
    }
    if (one.partial())
        abort();

    // Second run: the queue is read only after every chunk.
    plat::KeyDecoder many;
    many.set_erase(erase);
    for (size_t start = 0; start < events.size(); start += chunk) {
        size_t end = start + chunk < events.size() ? start + chunk : events.size();
        std::vector<Key> expected;
        size_t expected_codes = 0;
        for (size_t i = start; i < end; ++i) {
            apply(many, events[i]);
            for (const Key &k : keys_of[i]) {
                expected.push_back(k);
                expected_codes += k.size();
            }
        }
        std::vector<int> got;
        for (int code; (code = many.pop()) >= 0;)
            got.push_back(code);
        // got must be `expected` with whole keys left out.
        size_t g = 0;
        for (const Key &k : expected) {
            bool whole = g + k.size() <= got.size();
            for (size_t j = 0; whole && j < k.size(); ++j)
                whole = got[g + j] == k[j];
            if (whole)
                g += k.size();
            else if (expected_codes <= 8)
                abort(); // lost although the queue had room
        }
        if (g != got.size())
            abort(); // codes that match no key of the first run: a broken pair
    }
    if (many.awaits_pause())
        abort();

    // Third run: the answer wherever the first run was at rest, a pause
    // after each of its pieces.
    const std::vector<std::string> &answer = answers[(data[1] >> 4) % (sizeof answers / sizeof answers[0])];
    plat::KeyDecoder three;
    three.set_erase(erase);
    for (size_t i = 0; i < events.size(); ++i) {
        apply(three, events[i]);
        if (codes_of(three) != groups[i])
            abort(); // the answer before changed what the stream gives
        if (!at_rest[i])
            continue;
        for (const std::string &piece : answer) {
            for (char byte : piece)
                three.feed(uint8_t(byte));
            three.timeout();
            if (!codes_of(three).empty())
                abort(); // a byte of the answer as a key
        }
        if (three.partial())
            abort();
    }
    return 0;
}
