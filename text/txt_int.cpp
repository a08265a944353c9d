// Conversion of a short text to a 32-bit integer.
//
// Blanks and sign characters may stand anywhere and are skipped; the first
// sign character decides the sign.  A slash starts a radix prefix: the next
// blank, "+" or "-" sets the radix to its position in the separator table
// (1, 3 or 4) and everything in between is consumed.  The text is changed
// in place: its letters are upper-cased, and the byte after each slash gets
// its 0x20 bit set.
//
// All value arithmetic is done in uint32_t so that it wraps modulo 2^32.
#include "text/txt.h"

// Blank, blank, "+", "-", then blanks: a one-byte lookup gives 1 for a
// blank, 3 for "+", 4 for "-" and 0 for anything else.  These positions are
// also the radixes that a slash prefix can select.
static const char txt_separators[] = "  +-            ";

// Digit alphabet; a digit's value is its index.  Only the first `radix`
// characters count, and letters only in upper case.
static const char txt_digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Parses the text in the first `length` bytes of `text` in the given radix
// (clamped to 36 above; below 2 means 10).  The working length W is the
// text's length plus one, or `length` when there is no terminator within
// it; the first W - 1 bytes are parsed and nothing outside the first W
// bytes is read or written.
//
// Returns 0 for a number, the 1-based position of the first byte that is
// neither a separator, a slash nor a digit of the radix (`value` then holds
// the digits before it, and `sign` is not written), or -1 when there is no
// digit or the value does not fit.  Without a sign character the value is
// read as unsigned 32-bit, and only a wrap on the last digit is caught.
int txt_to_int(char *text, int length, int32_t *value, int *sign, int radix)
{
    uint32_t acc = 0;
    uint32_t previous = 0xFFFFFFFFu; // the value before the latest digit
    int sign_seen = 0;               // 0 until the first sign, then +1 or -1
    *value = 0;

    int work = txt_find(text, length, "");
    if (work == 0)
        work = length;

    txt_case(text, work, 1);

    if (radix > 36)
        radix = 36;
    if (radix < 2)
        radix = 10;

    char ch_text[2] = {'\0', '\0'};
    for (int i = 0; i < work - 1; ++i) {
        const char ch = text[i];
        ch_text[0] = ch;
        const int sep = txt_find(txt_separators, static_cast<int>(sizeof txt_separators), ch_text);

        // Radix 0: inside a slash prefix, waiting for the separator that
        // chooses the radix.  That separator is not taken as a sign.
        if (radix == 0) {
            radix = sep;
            continue;
        }
        if (sign_seen == 0 && (sep == 3 || sep == 4))
            sign_seen = 44 - ch; // '+' is 43, '-' is 45
        if (sep != 0)
            continue;

        if (ch == '/') {
            radix = 0;
            // Lower-case the following byte; the terminator stays as it is.
            // i + 1 <= work - 1, so this stays inside the working length.
            if (text[i + 1] != '\0')
                text[i + 1] = static_cast<char>(static_cast<unsigned char>(text[i + 1]) | 0x20u);
            continue;
        }

        const int digit = txt_find(txt_digits, radix, ch_text);
        if (digit == 0)
            return i + 1;

        previous = acc;
        acc = acc * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit - 1);
        *value = static_cast<int32_t>(acc);
    }

    *sign = sign_seen;
    if (sign_seen < 0)
        acc = 0u - acc;
    *value = static_cast<int32_t>(acc);

    if (acc != 0 && sign_seen != 0)
        return ((*value < 0) != (sign_seen < 0)) ? -1 : 0;
    return acc < previous ? -1 : 0;
}
