#include "platform/posix/keys.h"

#include "platform/key_codes.h"
#include "platform/stream_keys.h"

namespace plat {

namespace {

constexpr uint8_t c1_csi = 0x9B, c1_st = 0x9C, c1_osc = 0x9D; // 8-bit forms of ESC [, ESC \, ESC ]
constexpr uint8_t bel = 0x07;

// CSI <n> ~ : the key named by the first parameter.
struct TildeKey {
    int number;
    ExtendedKeyIndex key;
};
constexpr TildeKey tilde_keys[] = {
    {1, key_home}, {2, key_insert}, {3, key_delete}, {4, key_end}, {5, key_page_up}, {6, key_page_down},
    {7, key_home}, {8, key_end}, {11, key_f1}, {12, key_f2}, {13, key_f3}, {14, key_f4}, {15, key_f5},
    {17, key_f6}, {18, key_f7}, {19, key_f8}, {20, key_f9}, {21, key_f10}, {23, key_f11}, {24, key_f12},
};

// CSI or SS3 followed by a letter.
struct LetterKey {
    uint8_t final;
    ExtendedKeyIndex key;
};
constexpr LetterKey letter_keys[] = {
    {'A', key_up}, {'B', key_down}, {'C', key_right}, {'D', key_left}, {'H', key_home}, {'F', key_end},
    {'P', key_f1}, {'Q', key_f2}, {'R', key_f3}, {'S', key_f4}, {'Z', key_back_tab},
};

// The introducers of sequences, taken as Alt with that character when
// nothing follows them.
constexpr int alt_bracket = alt_code('['), alt_close_bracket = alt_code(']'), alt_o = alt_code('O');

constexpr int max_sequence = 32; // longer "sequences" are noise; swallowed to their end
constexpr int mouse_characters = 3; // of an X10 mouse report: button, column, row
constexpr int max_report_digits = 5;
// The highest modifier parameter of xterm (Shift, Alt, Ctrl and Meta): a
// report CSI 1 ; col R with a column above it is no F3.
constexpr int max_modifier = 16;

// How many continuation bytes a UTF-8 lead byte announces.
int utf8_continuations(uint8_t byte)
{
    return byte >= 0xC2 && byte <= 0xDF ? 1 : byte >= 0xE0 && byte <= 0xEF ? 2 : byte >= 0xF0 && byte <= 0xF4 ? 3 : 0;
}

// A number of 1 to `most` digits of `base` at bytes[*at]; *at moves past
// it, *digits says how many.
bool read_number(const uint8_t *bytes, size_t count, size_t *at, int base, int most, int *value, int *digits)
{
    size_t start = *at;
    *value = 0;
    for (; *at < count && int(*at - start) < most; ++*at) {
        const uint8_t b = bytes[*at];
        const int d = b >= '0' && b <= '9' ? b - '0'
                      : base == 16 && (b | 0x20) >= 'a' && (b | 0x20) <= 'f' ? (b | 0x20) - 'a' + 10
                                                                           : -1;
        if (d < 0)
            break;
        *value = *value * base + d;
    }
    *digits = int(*at - start);
    return *digits > 0;
}

bool expect(const uint8_t *bytes, size_t count, size_t *at, const char *text)
{
    for (; *text; ++text, ++*at)
        if (*at >= count || bytes[*at] != uint8_t(*text))
            return false;
    return true;
}

// row ; col R, after the CSI.
bool read_cursor_report(const uint8_t *bytes, size_t count, size_t *at, TerminalAnswer *a)
{
    int digits;
    return read_number(bytes, count, at, 10, max_report_digits, &a->row, &digits) && expect(bytes, count, at, ";") &&
           read_number(bytes, count, at, 10, max_report_digits, &a->col, &digits) && expect(bytes, count, at, "R");
}

// 11 ; rgb:R/G/B and BEL or ST, after the OSC; each of R, G, B has 1 to 4
// hexadecimal digits, the scale of its own length.
bool read_background(const uint8_t *bytes, size_t count, size_t *at, TerminalAnswer *a)
{
    if (!expect(bytes, count, at, "11;rgb:"))
        return false;
    for (int i = 0; i < 3; ++i) {
        int value, digits;
        if ((i > 0 && !expect(bytes, count, at, "/")) || !read_number(bytes, count, at, 16, 4, &value, &digits))
            return false;
        const int full = (1 << (4 * digits)) - 1;
        a->rgb[i] = uint8_t((value * 255 + full / 2) / full);
    }
    if (*at < count && (bytes[*at] == bel || bytes[*at] == c1_st)) {
        ++*at;
        return true;
    }
    return expect(bytes, count, at, "\x1b\\");
}

} // namespace

bool find_terminal_answer(const uint8_t *bytes, size_t count, TerminalAnswer *found)
{
    int utf8_left = 0;
    for (size_t start = 0; start < count; ++start) {
        const uint8_t b = bytes[start];
        if (utf8_left > 0 && b >= 0x80 && b <= 0xBF) {
            --utf8_left; // inside a character: 0x9B here is no CSI
            continue;
        }
        utf8_left = utf8_continuations(b);
        size_t at;
        bool osc;
        if (b == 0x1B && start + 1 < count && (bytes[start + 1] == '[' || bytes[start + 1] == ']')) {
            at = start + 2;
            osc = bytes[start + 1] == ']';
        } else if (b == c1_csi || b == c1_osc) {
            at = start + 1;
            osc = b == c1_osc;
        } else {
            continue;
        }
        TerminalAnswer a;
        a.kind = osc ? TerminalAnswer::background : TerminalAnswer::cursor;
        if (osc ? read_background(bytes, count, &at, &a) : read_cursor_report(bytes, count, &at, &a)) {
            a.start = start;
            a.length = at - start;
            *found = a;
            return true;
        }
    }
    return false;
}

void KeyDecoder::heard_cursor_report(int row, int col)
{
    heard_row_ = row;
    heard_col_ = col;
}

void KeyDecoder::push(int code)
{
    if (count_ < int(sizeof queue_ / sizeof queue_[0]))
        queue_[(head_ + count_++) % 8] = code;
}

// Both codes or neither: a prefix queued without its second code would take
// the next key as that code.
void KeyDecoder::push_extended(int prefix, int code)
{
    if (count_ + 2 > int(sizeof queue_ / sizeof queue_[0]))
        return;
    push(prefix);
    push(code);
}

// The key with the modifiers of xterm's parameter (1 + Shift 1, Alt 2,
// Ctrl 4, Meta 8; Meta is taken as Alt); the run-time looks at Alt first,
// then Ctrl, then Shift.
void KeyDecoder::push_key(int key, int modifier)
{
    const ExtendedKey &k = extended_keys[key];
    const int held = modifier > 1 ? modifier - 1 : 0;
    const KeyCode &c = k.form[held & (2 | 8) ? form_alt : held & 4 ? form_ctrl : held & 1 ? form_shift : form_plain];
    push_extended(c.prefix, c.code);
}

int KeyDecoder::pop()
{
    if (count_ == 0)
        return -1;
    int code = queue_[head_];
    head_ = (head_ + 1) % 8;
    --count_;
    return code;
}

// CSI row ; col R is a report, whenever it comes, unless its bytes may be
// F3 with a modifier (row 1, a column no higher than a modifier) and no
// report is awaited or repeated.
bool KeyDecoder::is_cursor_report(uint8_t final)
{
    if (final != 'R' || nparams_ != 2)
        return false;
    const int row = params_[0], col = params_[1];
    if (row == 1 && col <= max_modifier && !report_awaited_ && !(row == heard_row_ && col == heard_col_))
        return false;
    report_awaited_ = false;
    heard_cursor_report(row, col); // it may come again
    return true;
}

void KeyDecoder::finish_csi(uint8_t final)
{
    state_ = ground;
    if (final == 'M' && nparams_ == 0 && !private_) {
        state_ = mouse; // X10's mouse report: three characters follow
        mouse_bytes_ = mouse_chars_ = 0;
        mouse_utf8_ = true;
        mouse_lead_ = false;
        return;
    }
    if (private_ || is_cursor_report(final))
        return;
    const int modifier = nparams_ >= 2 ? params_[1] : 1;
    if (final == '~') {
        for (const TildeKey &k : tilde_keys)
            if (k.number == params_[0]) {
                push_key(k.key, modifier);
                return;
            }
        return;
    }
    for (const LetterKey &k : letter_keys)
        if (k.final == final) {
            push_key(k.key, modifier);
            return;
        }
}

// `alt_code`: what the introducer alone gives after a pause; -1 for the
// 8-bit CSI, which no key sends.
void KeyDecoder::begin_sequence(State state, int alt_code)
{
    state_ = state;
    alt_code_ = alt_code;
    nparams_ = 0;
    params_[0] = 0;
    private_ = false;
    length_ = 0;
}

// What was begun ends before `byte`, which is read anew: a key, or the
// start of a new sequence.
void KeyDecoder::end_before(uint8_t byte)
{
    state_ = ground;
    feed(byte);
}

void KeyDecoder::feed(uint8_t byte)
{
    switch (state_) {
    case ground: feed_ground(byte); return;
    case escape: feed_escape(byte); return;
    case csi:
    case ss3: feed_sequence(byte); return;
    case linux_fkey: feed_linux_fkey(byte); return;
    case osc_start: feed_osc_start(byte); return;
    case osc:
    case osc_escape: feed_osc(byte); return;
    case mouse: feed_mouse(byte); return;
    }
}

void KeyDecoder::feed_ground(uint8_t byte)
{
    if (utf8_left_ > 0 && byte >= 0x80 && byte <= 0xBF) {
        --utf8_left_; // a continuation byte: 0x9B and 0x9D here are no C1 codes
        push(byte);
        return;
    }
    utf8_left_ = utf8_continuations(byte);
    if (byte == 0x1B)
        state_ = escape;
    else if (byte == c1_csi)
        begin_sequence(csi, -1);
    else if (byte == c1_osc)
        state_ = osc;
    else if (byte == erase_ || byte == 8)
        push(key_backspace);
    else if (byte == '\n')
        push(key_enter); // Enter typed before raw mode came as a line feed; Ctrl-J is one too
    else if (byte == 0)
        push_extended(ctrl_at.prefix, ctrl_at.code); // Ctrl-@ or Ctrl-Space; alone a 0 would swallow the next key
    else if (!is_key_prefix_byte(byte)) // alone it would swallow the next key
        push(byte);
}

void KeyDecoder::feed_escape(uint8_t byte)
{
    if (byte == '[') {
        begin_sequence(csi, alt_bracket);
    } else if (byte == 'O') {
        begin_sequence(ss3, alt_o);
    } else if (byte == ']') {
        state_ = osc_start;
    } else if (int code = alt_code(byte); code >= 0) {
        state_ = ground;
        push_extended(function_prefix, code);
    } else {
        push(key_escape); // Esc followed by another key: the Esc stands alone
        end_before(byte);
    }
}

// CSI and SS3: parameters, then a final byte.
void KeyDecoder::feed_sequence(uint8_t byte)
{
    ++length_;
    if (byte < 0x20 || byte > 0x7E) {
        // A byte that no sequence holds (a control byte, DEL, a byte above
        // 0x7E) breaks the sequence off and is a key: no answer holds one,
        // and a sequence left unfinished does not shut out Enter or
        // Backspace.  Right after ESC [ or ESC O it was Alt with [ or O.
        if (length_ == 1 && alt_code_ >= 0)
            push_extended(function_prefix, alt_code_);
        end_before(byte);
        return;
    }
    if (state_ == csi && length_ == 1 && byte == '[') {
        state_ = linux_fkey;
    } else if (byte >= '0' && byte <= '9') {
        if (nparams_ == 0)
            nparams_ = 1;
        int &p = params_[nparams_ - 1];
        if (p < 10000)
            p = p * 10 + (byte - '0');
    } else if (byte == ';') {
        if (nparams_ == 0)
            nparams_ = 1;
        if (nparams_ < 4)
            params_[nparams_++] = 0;
    } else if (state_ == ss3) {
        // Some terminals put a modifier between ESC O and the letter
        // (ESC O 5 A, ESC O 1 ; 2 P); the last number is the modifier.
        state_ = ground;
        if (private_)
            return; // too long to be a key
        for (const LetterKey &k : letter_keys)
            if (k.final == byte) {
                push_key(k.key, nparams_ > 0 ? params_[nparams_ - 1] : 1);
                return;
            }
    } else if (byte <= 0x3F) {
        private_ = true; // '<', '=', '>', '?', intermediates: not a key
    } else {
        finish_csi(byte);
    }
    if (length_ >= max_sequence)
        private_ = true;
}

void KeyDecoder::feed_linux_fkey(uint8_t byte)
{
    if (byte < 0x20 || byte > 0x7E) {
        end_before(byte); // broken off, as any sequence
        return;
    }
    state_ = ground;
    if (byte >= 'A' && byte <= 'E')
        push_key(key_f1 + (byte - 'A'), 1);
}

void KeyDecoder::feed_osc_start(uint8_t byte)
{
    // A terminal's answer starts with its number; anything else was Alt-]
    // and the next key.
    if (byte >= '0' && byte <= '9') {
        state_ = osc;
        return;
    }
    push_extended(function_prefix, alt_close_bracket);
    end_before(byte);
}

// An operating system command, up to BEL or ST (ESC \ or 0x9C).
void KeyDecoder::feed_osc(uint8_t byte)
{
    if (state_ == osc_escape) {
        state_ = ground;
        if (byte != '\\') {
            state_ = escape; // no ST: the Esc began something new
            feed(byte);
        }
    } else if (byte == bel || byte == c1_st) {
        state_ = ground;
    } else if (byte == 0x1B) {
        state_ = osc_escape;
    } else if (byte < 0x20 || byte == 0x7F) {
        end_before(byte); // broken off, as a CSI is: the byte is a key
    }
}

// X10's three characters after CSI M: button, column and row, each 32 more
// than its value.  In X10's own mode they are three raw bytes of any value;
// in the UTF-8 mode (1005) a value past 94 is two bytes, 0xC2 to 0xDF and
// a continuation.  Both readings are followed: once the bytes are no UTF-8
// characters the report is X10's, three bytes; while they are, it ends
// with its third character, or after its third byte at a byte that cannot
// go on with it (the next report's Esc) or at a pause.
void KeyDecoder::feed_mouse(uint8_t byte)
{
    const bool continuation = byte >= 0x80 && byte <= 0xBF;
    const bool lead = byte >= 0xC2 && byte <= 0xDF;
    const bool starts = byte == 0 || (byte >= 0x20 && byte <= 0x7F) || lead; // a character there (0: past the edge)
    const bool goes_on = mouse_utf8_ && (mouse_lead_ ? continuation : starts);
    if (mouse_bytes_ >= mouse_characters && !goes_on) {
        end_before(byte); // X10's report was whole
        return;
    }
    ++mouse_bytes_;
    if (!goes_on)
        mouse_utf8_ = false;
    else if (lead && !mouse_lead_)
        mouse_lead_ = true;
    else {
        mouse_lead_ = false;
        ++mouse_chars_;
    }
    if (mouse_utf8_ ? mouse_chars_ == mouse_characters : mouse_bytes_ == mouse_characters)
        state_ = ground;
}

bool KeyDecoder::awaits_pause() const
{
    switch (state_) {
    case escape:
    case osc_start: return true;
    case csi:
    case ss3: return length_ == 0 && alt_code_ >= 0;
    case mouse: return mouse_bytes_ >= mouse_characters; // whole as X10's, not yet in UTF-8
    default: return false;
    }
}

void KeyDecoder::timeout()
{
    if (!awaits_pause())
        return; // a sequence that has begun is read to its end, however long that takes
    switch (state_) {
    case escape: push(key_escape); break;
    case osc_start: push_extended(function_prefix, alt_close_bracket); break;
    case mouse: break; // X10's report, whole
    default: push_extended(function_prefix, alt_code_); break; // ESC [ or ESC O alone
    }
    state_ = ground;
}

} // namespace plat
