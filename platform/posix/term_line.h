// The line to a terminal: where the terminal writer's bytes go and where
// the terminal's size is read, chosen once when the terminal is opened, so
// that the drawing (terminal.h, term_writer.h) never touches a descriptor.
// The program's line is the tty's descriptor (TtyLine, below); the tests'
// holds a terminal in memory (tests/terminal_support.h).
#pragma once

#include <stddef.h>

namespace plat {

class TermLine {
public:
    // The terminal's size now; false when it does not say one.
    virtual bool size(int *cols, int *rows) = 0;
    // Every one of `count` bytes, or false when the terminal takes no more.
    // `ending`: the program is ending by a signal, and the terminal gets
    // only a short time to take them; otherwise a line whose terminal
    // takes no more ends the program itself (its back end's way out).
    virtual bool write(const char *bytes, size_t count, bool ending) = 0;
    // Async-signal-safe: as many of `count` bytes as the terminal takes at
    // once, without waiting; true when it took them all.
    virtual bool write_now(const char *bytes, size_t count) = 0;

protected:
    ~TermLine() = default;
};

// A terminal on a descriptor: its size by TIOCGWINSZ, the bytes written to
// it.  Holds nothing but the descriptor.
class TtyLine final : public TermLine {
public:
    // The line to `fd`; false, and no line, when `fd` is no terminal.
    bool open(int fd);
    int fd() const { return fd_; }

    bool size(int *cols, int *rows) override;
    bool write(const char *bytes, size_t count, bool ending) override;
    bool write_now(const char *bytes, size_t count) override;

private:
    int fd_ = -1;
};

} // namespace plat
