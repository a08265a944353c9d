// The virtual console of the tests: a screen model or a captured byte
// stream as standard output, and a queue of scripted key codes as the
// keyboard.  When the queue runs dry, the program's run ends and vcon::run
// returns -1: an exception carries control back through the program's
// frames, which hold nothing to release.
#include "platform/model/vcon.h"

#include <deque>

#include "platform/model/backend.h"

namespace {

using plat::PlatformState;

// The virtual console's one record.
struct VconRecord {
    std::deque<int> keys;  // codes not yet read
    int keys_read = 0;
    std::string captured;  // bytes written to a redirected output
    std::vector<vcon::Told> told;
};

VconRecord V;

struct KeysRanOut {};

// Drawn first, as every back end draws before it waits for a key.
int next_key()
{
    PlatformState.ops.flush();
    if (V.keys.empty())
        return plat::no_more_keys;
    int code = V.keys.front();
    V.keys.pop_front();
    ++V.keys_read;
    return code;
}

void capture(const char *bytes, size_t count)
{
    V.captured.append(bytes, count);
}

// Nothing to draw: the scrolls recorded are forgotten, as a drawing would.
void flush()
{
    PlatformState.screen.mark_drawn();
}

// The tests' console's way out: back to the test, through run().
void keys_ran_out(int)
{
    throw KeysRanOut{};
}

void told(PlatEvent event)
{
    V.told.push_back(vcon::Told{event, V.captured.size(), V.keys_read});
}

void start(bool has_screen, plat::Output kind)
{
    PlatformState.has_screen = has_screen;
    PlatformState.output = kind;
    PlatformState.failed = false;
    PlatformState.ops = plat::Backend{has_screen ? plat::write_to_screen : capture, flush, next_key,
                                      keys_ran_out, told};
    V.keys.clear();
    V.keys_read = 0;
    V.captured.clear();
    V.told.clear();
}

} // namespace

namespace vcon {

void open(int cols, int rows)
{
    start(true, plat::Output::device);
    PlatformState.screen.reset(cols, rows, plat::Cell{' ', 1, 7}, flush);
}

void open_shown(void (*draw)())
{
    start(true, plat::Output::device);
    PlatformState.ops.flush = draw;
}

void open_redirected(plat::Output kind)
{
    start(false, kind);
}

void set_cursor(int col, int row)
{
    PlatformState.screen.set_cursor(col, row);
}

void push_keys(const char *bytes)
{
    for (; *bytes; ++bytes)
        V.keys.push_back((unsigned char)*bytes);
}

void push_key(int code)
{
    V.keys.push_back(code);
}

Cell cell(int col, int row)
{
    const plat::Cell *c = PlatformState.screen.at(col, row);
    return c ? *c : Cell{0, 0, 0};
}

plat::Screen &screen()
{
    return PlatformState.screen;
}

std::string row_text(int row)
{
    std::string text;
    for (int x = 0; x < PlatformState.screen.cols(); ++x)
        text += char(cell(x, row).ch);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int cursor_col() { return PlatformState.screen.cursor_x(); }
int cursor_row() { return PlatformState.screen.cursor_y(); }
int cols() { return PlatformState.screen.cols(); }
int rows() { return PlatformState.screen.rows(); }
const std::string &output() { return V.captured; }
int scroll_calls() { return PlatformState.screen.scroll_calls; }
const std::vector<Told> &told() { return V.told; }

int run(const std::function<int(int, char **)> &entry, const std::vector<std::string> &args)
{
    std::vector<std::string> copies(args);
    std::vector<char *> argv;
    for (std::string &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        return entry(int(copies.size()), argv.data());
    } catch (const KeysRanOut &) {
        return -1;
    }
}

} // namespace vcon
