// The whole program, calc_main, with any command line, on a console of any
// size or on a redirected output, with the keys "0" and Enter, now and then
// after a few other keys.
//
// Input: byte 0 chooses the output (0: a file, 1: a pipe, 2: a device that
// is no console, otherwise a console of 1 + byte 1 columns and 1 + byte 2
// rows, rows cut to 32 unless byte 0 is 255), byte 3 the number of key bytes
// taken from the end of the input (byte 3 % 16); the bytes in between are
// the arguments, argument 0 included, separated by NUL bytes.
//
// Checks: the run ends in its own time with status 0 (with extra keys, it
// may also end by running out of keys); the switches set what they should;
// a redirected output receives exactly the explanation screen when a help
// switch is among the arguments, otherwise exactly what a run without
// arguments writes.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/calc.h"
#include "console/con.h"
#include "platform/model/vcon.h"

namespace {

// The driver's help test, written out: exactly "/?" or "-?", or "help"
// found by a single left-to-right pass that never backs up, ending within
// the first six bytes.
bool is_help(const std::string &a)
{
    if (a == "/?" || a == "-?")
        return true;
    static const char pattern[] = "help";
    size_t k = 0;
    for (size_t i = 0; i < a.size() && i < 6; ++i) {
        k = a[i] == pattern[k] ? k + 1 : 0;
        if (k == 4)
            return true;
    }
    return false;
}

int run(const std::vector<std::string> &args, const std::string &keys)
{
    SelectionState = SelectionRecord{};
    ConsoleState = ConsoleRecord{};
    vcon::push_keys(keys.c_str());
    return vcon::run(calc_main, args);
}

std::string reference_output(const std::vector<std::string> &args)
{
    vcon::open_redirected(plat::Output::file);
    run(args, "0\r");
    return vcon::output();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string plain = reference_output({"vantreel"});
    static const std::string help = reference_output({"vantreel", "/?"});

    if (size < 4 || size > 200000)
        return 0;
    const size_t key_count = data[3] % 16 < size - 4 ? data[3] % 16 : size - 4;
    std::string keys(reinterpret_cast<const char *>(data + size - key_count), key_count);
    if (keys.find('\0') != std::string::npos)
        keys.resize(keys.find('\0')); // push_keys takes a C string
    keys += "0\r";

    std::vector<std::string> args(1);
    for (size_t i = 4; i < size - key_count; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }

    bool redirected = data[0] < 3;
    if (redirected) {
        static const plat::Output kinds[3] = {plat::Output::file, plat::Output::pipe, plat::Output::device};
        vcon::open_redirected(kinds[data[0]]);
    } else {
        vcon::open(1 + data[1], data[0] == 255 ? 1 + data[2] : 1 + data[2] % 32);
    }
    const int status = run(args, keys);
    if (!(status == 0 || (status == -1 && key_count > 0)))
        abort();

    bool any_help = false, floor = false, e12 = false, a10 = false;
    for (const std::string &a : args) {
        any_help = any_help || is_help(a);
        floor = floor || a == "1R+" || a == "1r+";
        e12 = e12 || a == "E12" || a == "e12";
        a10 = a10 || a == "A10" || a == "a10";
    }
    if (any_help) {
        if (SelectionState.series_step != 1 || SelectionState.index_floor != 0)
            abort();
    } else {
        if (SelectionState.index_floor != (floor ? 23 : 0))
            abort();
        if (SelectionState.series_step != (a10 ? 3 : e12 ? 2 : 1))
            abort();
    }
    if (redirected && key_count == 0 && vcon::output() != (any_help ? help : plain))
        abort();
    return 0;
}
