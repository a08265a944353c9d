// txt_to_int on any bytes, any buffer length and any radix.
//
// Input: byte 0 is the radix (as a signed byte, so that the clamps are
// exercised), byte 1 chooses the buffer: odd, the buffer is exactly the
// remaining bytes, NULs and all, with no terminator guaranteed; even, the
// remaining bytes are followed by a terminator and a few bytes of slack that
// the parser must not touch.  The buffer lives on the heap at its exact size,
// so AddressSanitizer sees any access outside it.
//
// The result, the value, the sign (written or not) and every byte of the
// buffer afterwards are compared with a plain model of the parse, written
// here without the text utilities.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "text/txt.h"

namespace {

struct Outcome {
    int result;
    int32_t value;
    bool sign_written;
    int sign;
};

int separator_position(uint8_t ch)
{
    return ch == ' ' ? 1 : ch == '+' ? 3 : ch == '-' ? 4 : 0;
}

// The 1-based position of ch among the first `radix` digit characters, or 0.
int digit_position(uint8_t ch, int radix)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < radix && i < 36; ++i)
        if (uint8_t(digits[i]) == ch)
            return i + 1;
    return 0;
}

Outcome model(uint8_t *text, int length, int radix)
{
    Outcome out{0, 0, false, 0};
    uint32_t value = 0, previous = 0xFFFFFFFFu;
    int sign = 0;

    int work = length;
    for (int i = 0; i < length; ++i)
        if (text[i] == 0) {
            work = i + 1;
            break;
        }
    for (int i = 0; i < work && text[i] != 0; ++i)
        if ((text[i] >= 'a' && text[i] <= 'z'))
            text[i] = uint8_t(text[i] - 0x20);

    if (radix > 36)
        radix = 36;
    if (radix < 2)
        radix = 10;

    for (int i = 0; i < work - 1; ++i) {
        uint8_t ch = text[i];
        int f = separator_position(ch);
        if (radix == 0) {
            radix = f;
            continue;
        }
        if (sign == 0 && (ch == '+' || ch == '-'))
            sign = ch == '+' ? 1 : -1;
        if (f != 0)
            continue;
        if (ch == '/') {
            radix = 0;
            if (text[i + 1] != 0)
                text[i + 1] |= 0x20;
            continue;
        }
        int d = digit_position(ch, radix);
        if (d == 0) {
            out.result = i + 1;
            out.value = int32_t(value);
            return out;
        }
        previous = value;
        value = value * uint32_t(radix) + uint32_t(d - 1);
    }
    out.sign_written = true;
    out.sign = sign;
    if (sign < 0)
        value = 0u - value;
    out.value = int32_t(value);
    if (value != 0 && sign != 0)
        out.result = (out.value < 0) != (sign < 0) ? -1 : 0;
    else
        out.result = value < previous ? -1 : 0;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const int radix = int8_t(data[0]);
    const bool exact = data[1] & 1;
    const uint8_t *bytes = data + 2;
    const size_t count = size - 2;

    size_t length = exact ? (count ? count : 1) : count + 1 + (data[1] >> 1) % 8;
    std::vector<uint8_t> image(length, 0xA5);
    if (exact && count == 0)
        image[0] = 0;
    memcpy(image.data(), bytes, count);
    if (!exact)
        image[count] = 0;

    // The real call works on a heap block of exactly `length` bytes.
    uint8_t *buffer = static_cast<uint8_t *>(malloc(length));
    memcpy(buffer, image.data(), length);
    int32_t value = 0x5A5A5A5A;
    int sign = 12345;
    int result = txt_to_int(reinterpret_cast<char *>(buffer), int(length), &value, &sign, radix);

    Outcome want = model(image.data(), int(length), radix);

    // The rule: 0, -1 or a position within the parsed bytes.
    if (result < -1 || result > int(length))
        abort();
    if (result != want.result || value != want.value)
        abort();
    if (want.sign_written ? sign != want.sign : sign != 12345)
        abort();
    if (memcmp(buffer, image.data(), length) != 0)
        abort();
    free(buffer);
    return 0;
}
