// The terminal of the terminal tests, in memory: a line (term_line.h) whose
// size the test sets and whose bytes go to a small VT interpreter, with a
// scrollback, and are kept for exact comparison.  The interpreter knows
// what a VT/xterm terminal does with the sequences the program sends
// (term_writer.h lists them), and no more: an unknown sequence fails the
// test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/term_line.h"

namespace test {

// The look of a terminal cell: foreground and background as the last SGR
// code that set them (0 for the default; 38 and 48 codes as 1000 + index
// for the 256 colours, 0x1000000 + RGB for 24-bit ones), and bold.
struct Pen {
    int fg = 0, bg = 0;
    bool bold = false;
    bool operator==(const Pen &) const = default;
};

struct VtCell {
    char32_t ch = U' ';
    Pen pen;
    bool operator==(const VtCell &) const = default;
};

using VtRow = std::vector<VtCell>;

class Vt {
public:
    Vt(int cols, int rows) : cols_(cols), rows_(rows), screen_(size_t(rows), blank_row(cols)) {}

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int x() const { return x_; }
    int y() const { return y_; }
    bool cursor_visible() const { return cursor_visible_; }
    const Pen &pen() const { return pen_; }
    const VtCell &cell(int x, int y) const { return screen_[size_t(y)][size_t(x)]; }
    const std::vector<VtRow> &scrollback() const { return scrollback_; }

    // A resize as xterm makes it: a shorter screen keeps the cursor's row,
    // its top rows going into the scrollback; a taller one gets blank rows
    // at its bottom; rows are cut or filled on the right, never rewrapped.
    void resize(int cols, int rows)
    {
        const int up = std::max(0, y_ - (rows - 1));
        for (int i = 0; i < up; ++i)
            scrollback_.push_back(screen_[size_t(i)]);
        screen_.erase(screen_.begin(), screen_.begin() + up);
        screen_.resize(size_t(rows), blank_row(cols_));
        for (VtRow &row : screen_)
            row.resize(size_t(cols), VtCell{});
        cols_ = cols;
        rows_ = rows;
        y_ -= up;
        x_ = std::min(x_, cols - 1);
        wrap_ = false;
    }

    void feed(const std::string &bytes)
    {
        for (unsigned char c : bytes)
            feed_byte(c);
    }

    // The scrollback and the screen, each row as UTF-8 without trailing
    // blanks.
    std::vector<std::string> history() const
    {
        std::vector<std::string> rows;
        for (const VtRow &row : scrollback_)
            rows.push_back(text(row));
        for (const VtRow &row : screen_)
            rows.push_back(text(row));
        return rows;
    }
    std::string row_text(int y) const { return text(screen_[size_t(y)]); }

    static std::string text(const VtRow &row)
    {
        std::string s;
        for (const VtCell &c : row)
            append_utf8(s, c.ch);
        return s.erase(s.find_last_not_of(' ') + 1);
    }

    static void append_utf8(std::string &s, char32_t u)
    {
        if (u < 0x80) {
            s += char(u);
        } else if (u < 0x800) {
            s += char(0xC0 | (u >> 6));
            s += char(0x80 | (u & 0x3F));
        } else {
            s += char(0xE0 | (u >> 12));
            s += char(0x80 | ((u >> 6) & 0x3F));
            s += char(0x80 | (u & 0x3F));
        }
    }

private:
    static VtRow blank_row(int cols) { return VtRow(size_t(cols)); }

    void line_feed()
    {
        if (y_ < rows_ - 1) {
            ++y_;
            return;
        }
        scrollback_.push_back(screen_.front());
        screen_.erase(screen_.begin());
        screen_.push_back(blank_row(cols_));
    }

    void print(char32_t ch)
    {
        if (wrap_) {
            x_ = 0;
            line_feed();
            wrap_ = false;
        }
        screen_[size_t(y_)][size_t(x_)] = VtCell{ch, pen_};
        if (x_ == cols_ - 1)
            wrap_ = true;
        else
            ++x_;
    }

    void feed_byte(unsigned char c)
    {
        switch (state_) {
        case State::escape:
            state_ = c == '[' ? State::csi : c == ']' ? State::osc : State::ground;
            params_.clear();
            if (state_ == State::ground)
                ADD_FAILURE() << "ESC followed by byte " << int(c);
            return;
        case State::csi:
            if (c >= 0x40 && c <= 0x7E) {
                state_ = State::ground;
                csi(char(c));
            } else {
                params_ += char(c);
            }
            return;
        case State::osc: // up to ST (ESC \) or BEL; nothing of it is shown
            if (c == 0x07 || (c == '\\' && !params_.empty() && params_.back() == '\x1b'))
                state_ = State::ground;
            params_ += char(c);
            return;
        case State::ground:
            break;
        }
        if (utf8_left_ > 0) {
            utf8_ = (utf8_ << 6) | (c & 0x3F);
            if (--utf8_left_ == 0)
                print(utf8_);
            return;
        }
        if (c >= 0xC0) {
            utf8_left_ = c >= 0xE0 ? 2 : 1;
            utf8_ = c & (c >= 0xE0 ? 0x0F : 0x1F);
            return;
        }
        switch (c) {
        case 0x1B:
            state_ = State::escape;
            return;
        case '\r':
            x_ = 0;
            wrap_ = false;
            return;
        case '\n':
            line_feed();
            wrap_ = false;
            return;
        case 0x18: // CAN: ends a sequence, which none is here
            return;
        default:
            if (c < 0x20 || c == 0x7F)
                ADD_FAILURE() << "control byte " << int(c);
            print(c);
        }
    }

    std::vector<int> numbers() const
    {
        std::vector<int> n;
        size_t at = 0;
        do {
            const size_t end = std::min(params_.find(';', at), params_.size());
            n.push_back(end > at ? std::stoi(params_.substr(at, end - at)) : 0);
            at = end + 1;
        } while (at <= params_.size());
        return n;
    }

    void csi(char final)
    {
        if (params_ == "?25" && (final == 'h' || final == 'l')) {
            cursor_visible_ = final == 'h';
            return;
        }
        const std::vector<int> n = numbers();
        const int n0 = std::max(1, n[0]);
        switch (final) {
        case 'H':
            y_ = std::min(n0, rows_) - 1;
            x_ = std::min(std::max(1, n.size() > 1 ? n[1] : 1), cols_) - 1;
            break;
        case 'C':
            x_ = std::min(x_ + n0, cols_ - 1);
            break;
        case 'D':
            x_ = std::max(x_ - n0, 0);
            break;
        case 'K':
            std::fill(screen_[size_t(y_)].begin() + x_, screen_[size_t(y_)].end(), VtCell{U' ', pen_});
            break;
        case 'L':
            for (int i = 0; i < n0; ++i) {
                screen_.insert(screen_.begin() + y_, blank_row(cols_));
                screen_.pop_back();
            }
            x_ = 0;
            break;
        case 'm':
            sgr(n);
            break;
        case 'n': // a question, the terminal's answer is the test's business
            break;
        default:
            ADD_FAILURE() << "unknown sequence CSI " << params_ << final;
        }
        wrap_ = false;
    }

    void sgr(const std::vector<int> &n)
    {
        for (size_t i = 0; i < n.size(); ++i) {
            const int c = n[i];
            if (c == 0) {
                pen_ = Pen{};
            } else if (c == 1 || c == 22) {
                pen_.bold = c == 1;
            } else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) {
                pen_.fg = c;
            } else if (c == 39) {
                pen_.fg = 0;
            } else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) {
                pen_.bg = c;
            } else if (c == 49) {
                pen_.bg = 0;
            } else if ((c == 38 || c == 48) && i + 2 < n.size() && n[i + 1] == 5) {
                (c == 38 ? pen_.fg : pen_.bg) = 1000 + n[i + 2];
                i += 2;
            } else if ((c == 38 || c == 48) && i + 4 < n.size() && n[i + 1] == 2) {
                (c == 38 ? pen_.fg : pen_.bg) = 0x1000000 + (n[i + 2] << 16) + (n[i + 3] << 8) + n[i + 4];
                i += 4;
            } else {
                ADD_FAILURE() << "unknown SGR code " << c;
            }
        }
    }

    enum class State { ground, escape, csi, osc };

    int cols_, rows_;
    std::vector<VtRow> screen_;
    std::vector<VtRow> scrollback_;
    int x_ = 0, y_ = 0;
    bool wrap_ = false; // a character stands in the last column: the next one goes to the next row
    bool cursor_visible_ = true;
    Pen pen_;
    State state_ = State::ground;
    std::string params_;
    char32_t utf8_ = 0;
    int utf8_left_ = 0;
};

// The line to a terminal in memory: the size the test gives it, every byte
// into the interpreter and kept until taken.  A line made to fail takes
// nothing more, as a terminal that went away.
class MemoryLine final : public plat::TermLine {
public:
    MemoryLine(int cols, int rows) : vt(cols, rows) {}

    bool size(int *cols, int *rows) override
    {
        *cols = vt.cols();
        *rows = vt.rows();
        return true;
    }
    bool write(const char *bytes, size_t count, bool ending) override
    {
        ending_writes += ending;
        return write_now(bytes, count);
    }
    bool write_now(const char *bytes, size_t count) override
    {
        if (failing)
            return false;
        written.append(bytes, count);
        vt.feed(std::string(bytes, count));
        return true;
    }

    // The bytes written since the last take.
    std::string take() { return std::exchange(written, std::string()); }

    Vt vt;
    std::string written;
    bool failing = false;
    int ending_writes = 0; // writes made while the program ends by a signal
};

} // namespace test
