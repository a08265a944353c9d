#include "platform/posix/keys.h"

#include "platform/stream_keys.h"

namespace plat {

namespace {

constexpr int kx = 224; // prefix of the cursor block
constexpr int kf = 0;   // prefix of the function keys

// CSI <n> ~ : the key named by the first parameter.
struct TildeKey {
    int number, prefix, code;
};
constexpr TildeKey tilde_keys[] = {
    {1, kx, 71},  {2, kx, 82},  {3, kx, 83},  {4, kx, 79},  {5, kx, 73},  {6, kx, 81},
    {7, kx, 71},  {8, kx, 79},  {11, kf, 59}, {12, kf, 60}, {13, kf, 61}, {14, kf, 62},
    {15, kf, 63}, {17, kf, 64}, {18, kf, 65}, {19, kf, 66}, {20, kf, 67}, {21, kf, 68},
    {23, kx, 133}, {24, kx, 134},
};

// CSI or SS3 followed by a letter.
struct LetterKey {
    uint8_t final;
    int prefix, code;
};
constexpr LetterKey letter_keys[] = {
    {'A', kx, 72}, {'B', kx, 80}, {'C', kx, 77}, {'D', kx, 75}, {'H', kx, 71}, {'F', kx, 79},
    {'P', kf, 59}, {'Q', kf, 60}, {'R', kf, 61}, {'S', kf, 62}, {'Z', kf, 15},
};

constexpr int max_sequence = 32; // longer "sequences" are noise; swallowed to their end
constexpr int max_report_digits = 5;

// A number of 1 to max_report_digits digits at bytes[*at]; *at moves past it.
bool report_number(const uint8_t *bytes, size_t count, size_t *at, int *value)
{
    size_t start = *at;
    *value = 0;
    while (*at < count && *at - start < max_report_digits && bytes[*at] >= '0' && bytes[*at] <= '9')
        *value = *value * 10 + (bytes[(*at)++] - '0');
    return *at > start;
}

} // namespace

bool find_cursor_report(const uint8_t *bytes, size_t count, CursorReport *found)
{
    for (size_t start = 0; start + 1 < count; ++start) {
        if (bytes[start] != 0x1B || bytes[start + 1] != '[')
            continue;
        size_t at = start + 2;
        int row, col;
        if (!report_number(bytes, count, &at, &row) || at >= count || bytes[at] != ';')
            continue;
        ++at;
        if (!report_number(bytes, count, &at, &col) || at >= count || bytes[at] != 'R')
            continue;
        *found = CursorReport{start, at + 1 - start, row, col};
        return true;
    }
    return false;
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

int KeyDecoder::pop()
{
    if (count_ == 0)
        return -1;
    int code = queue_[head_];
    head_ = (head_ + 1) % 8;
    --count_;
    return code;
}

void KeyDecoder::finish_csi(uint8_t final)
{
    state_ = ground;
    if (private_)
        return;
    if (report_awaited_ && final == 'R' && nparams_ == 2) {
        report_awaited_ = false; // the late answer to the start-up's question
        return;
    }
    if (final == '~') {
        for (const TildeKey &k : tilde_keys)
            if (k.number == params_[0]) {
                push_extended(k.prefix, k.code);
                return;
            }
        return;
    }
    for (const LetterKey &k : letter_keys)
        if (k.final == final) {
            push_extended(k.prefix, k.code);
            return;
        }
}

void KeyDecoder::feed(uint8_t byte)
{
    switch (state_) {
    case ground:
        if (byte == 0x1B)
            state_ = escape;
        else if (byte == erase_ || byte == 8)
            push(8);
        else if (byte == '\n')
            push(13); // Enter typed before raw mode came as a line feed; Ctrl-J is one too
        else if (!is_key_prefix_byte(byte)) // alone it would swallow the next key
            push(byte);
        return;

    case escape:
        if (byte == '[') {
            state_ = csi;
            nparams_ = 0;
            params_[0] = 0;
            private_ = false;
            length_ = 0;
        } else if (byte == 'O') {
            state_ = ss3;
            length_ = 0;
        } else {
            // Esc followed by another key: the Esc stands alone.
            state_ = ground;
            push(27);
            feed(byte);
        }
        return;

    case csi:
        ++length_;
        if (length_ == 1 && byte == '[') {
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
        } else if (byte >= 0x20 && byte <= 0x3F) {
            private_ = true; // '<', '=', '>', '?', intermediates: not a key
        } else if (byte >= 0x40 && byte <= 0x7E) {
            finish_csi(byte);
        } else if (byte == 0x1B) {
            state_ = escape; // the broken sequence is dropped, a new one begins
        } else {
            state_ = ground; // a control byte breaks the sequence; both are dropped
        }
        if (state_ == csi && length_ >= max_sequence)
            private_ = true;
        return;

    case ss3:
        // Some terminals put a modifier between ESC O and the letter
        // (ESC O 2 P, ESC O 1 ; 2 P for Shift-F1): skipped like CSI's.
        if (((byte >= '0' && byte <= '9') || byte == ';') && ++length_ < max_sequence)
            return;
        state_ = byte == 0x1B ? escape : ground;
        for (const LetterKey &k : letter_keys)
            if (k.final == byte) {
                push_extended(k.prefix, k.code);
                return;
            }
        return;

    case linux_fkey:
        state_ = byte == 0x1B ? escape : ground;
        if (byte >= 'A' && byte <= 'E')
            push_extended(kf, 59 + (byte - 'A'));
        return;
    }
}

void KeyDecoder::timeout()
{
    if (state_ == escape)
        push(27);
    state_ = ground; // an unfinished sequence is dropped whole
}

} // namespace plat
