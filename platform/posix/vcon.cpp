// The virtual console of the tests: a screen model or a captured byte
// stream as standard output, and a queue of scripted key codes as the
// keyboard.  When the queue runs dry, the program's run ends and vcon::run
// returns -1.
#include "platform/posix/vcon.h"

#include <deque>

#include "platform/posix/posix.h"

namespace plat {

namespace {

// Scripted key codes, taken from the front by vcon_getch; push_keys widens each byte through
// unsigned char, so a byte such as 224 stays 224 rather than turning negative.
std::deque<int> keys;
std::string captured;

// Thrown when the keys run out and caught only in run, which returns -1 for it, so the program is
// unwound out of whatever key wait it was in.
struct KeysRanOut {};

} // namespace

int vcon_getch()
{
    // An empty queue throws here, so front() below is never reached on an empty deque.
    if (keys.empty())
        vcon_end_of_keys();
    int code = keys.front();
    keys.pop_front();
    return code;
}

void vcon_capture(const char *bytes, size_t count)
{
    captured.append(bytes, count);
}

[[noreturn]] void vcon_end_of_keys()
{
    throw KeysRanOut{};
}

} // namespace plat

namespace vcon {

using plat::io;

void open(int cols, int rows)
{
    plat::Io &o = io();
    o.sink = plat::Sink::virtual_console;
    o.file_type = FILE_TYPE_CHAR;
    o.screen.set_listener(nullptr);
    o.screen.reset(cols, rows, plat::Cell{' ', 1, 7});
    // Both ways of opening empty the keys and the captured bytes, so each test starts from nothing
    // left by the one before.
    plat::keys.clear();
    plat::captured.clear();
}

void open_redirected(DWORD file_type)
{
    plat::Io &o = io();
    o.sink = plat::Sink::captured;
    o.file_type = file_type;
    plat::keys.clear();
    plat::captured.clear();
}

void set_cursor(int col, int row)
{
    io().screen.set_cursor(col, row);
}

void push_keys(const char *bytes)
{
    for (; *bytes; ++bytes)
        plat::keys.push_back((unsigned char)*bytes);
}

void push_key(int code)
{
    plat::keys.push_back(code);
}

Cell cell(int col, int row)
{
    const plat::Cell *c = io().screen.at(col, row);
    // A cell outside the screen reads as {0, 0}.
    return c ? Cell{c->ch, c->attr} : Cell{0, 0};
}

std::string row_text(int row)
{
    std::string text;
    for (int x = 0; x < io().screen.cols(); ++x)
        text += char(cell(x, row).ch);
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased and "" is returned.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int cursor_col() { return io().screen.cursor_x(); }
int cursor_row() { return io().screen.cursor_y(); }
int cols() { return io().screen.cols(); }
int rows() { return io().screen.rows(); }
const std::string &output() { return plat::captured; }
int scroll_calls() { return io().screen.scroll_calls; }

int run(const std::function<int(int, char **)> &entry, const std::vector<std::string> &args)
{
    // Copied so that entry gets writable char pointers; argv ends with a null pointer, which the
    // count given to entry leaves out.
    std::vector<std::string> copies(args);
    std::vector<char *> argv;
    for (std::string &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        return entry(int(copies.size()), argv.data());
    } catch (const plat::KeysRanOut &) {
        return -1;
    }
}

} // namespace vcon
