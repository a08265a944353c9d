// The JSON text writer of the page: texts escaped, numbers that read back
// as the same doubles, calls out of place and a full buffer caught; and the
// page's object of every design the same as vantreel-design's value tree,
// its drawings whole within the page's buffer.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "app/calc_design.h"
#include "app/calc_draw.h"
#include "app/calc_json.h"
#include "app/design_json.h"
#include "tests/support.h"

namespace {

// One value written by `write` into a buffer of `size` bytes: its text, or
// "unsound" / "cut" where the writer says it is not whole.
template <typename Write>
std::string written(Write write, int32_t size = 256)
{
    static char buffer[CALC_JSON_ANSWER_SIZE];
    CalcJsonText json;
    calc_json_start(&json, buffer, size);
    write(calc_json_of(&json));
    if (!json.sound)
        return "unsound";
    if (!json.out.fits)
        return "cut";
    return calc_json_done(&json) ? buffer : "unfinished";
}

std::string text_of(const char *text)
{
    return written([&](CalcJson json) { calc_json_text(json, text); });
}

std::string number_of(double value)
{
    return written([&](CalcJson json) { calc_json_number(json, value); });
}

TEST(CalcJsonText, TextsEscaped)
{
    const struct {
        const char *text, *json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quoted\" back\\slash", "\"a \\\"quoted\\\" back\\\\slash\""},
        {"line\nfeed\ttab\rreturn\x01\x1f\x7f", "\"line\\nfeed\\ttab\\u000dreturn\\u0001\\u001f\x7f\""},
        {"1 \xc3\x97 3.6 \xce\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c", "\"1 \xc3\x97 3.6 \xce\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c\""},
        // Not UTF-8: a stray continuation byte, a lead byte cut short at
        // the end and before ASCII, an overlong form, a surrogate, past
        // U+10FFFF, and bytes that begin nothing.
        {"a\x80z", "\"a\xef\xbf\xbdz\""},
        {"end\xe2\x82", "\"end\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xc3z", "\"\xef\xbf\xbdz\""},
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xf8\xff", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(text_of(c.text), c.json);
        // And it is JSON that nlohmann reads.
        const auto parsed = nlohmann::json::parse(text_of(c.text), nullptr, false);
        ASSERT_FALSE(parsed.is_discarded());
    }
}

TEST(CalcJsonText, NumbersThatReadBackShortWhereShown)
{
    const struct {
        double value;
        const char *json;
    } cases[] = {
        {0.0, "0"},          {-0.0, "-0"},         {350.0, "350"},        {-350.0, "-350"},
        {0.1, "0.1"},        {349.932, "349.932"}, {0.1 + 0.2, "0.30000000000000004"},
        {1.25, "1.25"},      {1e-7, "1e-07"},      {1e22, "1e+22"},       {9007199254740993.0, "9007199254740992"},
        {5e-324, "4.9406564584124654e-324"},       {1.7976931348623157e308, "1.7976931348623157e+308"},
        {NAN, "null"},       {INFINITY, "null"},   {-INFINITY, "null"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(number_of(c.value), c.json) << c.value;

    // A spread of magnitudes, each read back by the C library as itself.
    uint64_t seed = 0x9e3779b97f4a7c15u; // xorshift: the same spread every run
    for (int k = 0; k < 200000; k++) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        double value;
        memcpy(&value, &seed, sizeof value);
        if (!isfinite(value))
            continue;
        const std::string text = number_of(value);
        ASSERT_EQ(strtod(text.c_str(), nullptr), value) << text;
        ASSERT_LE(text.size(), 24u) << text;
    }
}

TEST(CalcJsonText, CallsOutOfPlaceAndAFullBuffer)
{
    using Write = void (*)(CalcJson);
    const struct {
        const char *name;
        Write write;
        int32_t size;
        const char *json;
    } cases[] = {
        {"nested", [](CalcJson j) {
             calc_json_begin(j, true);
             calc_json_key(j, "a");
             calc_json_begin(j, false);
             calc_json_whole(j, 1);
             calc_json_null(j);
             calc_json_begin(j, true);
             calc_json_end(j);
             calc_json_end(j);
             calc_json_key(j, "b");
             calc_json_text(j, "x");
             calc_json_end(j);
         }, 256, "{\"a\":[1,null,{}],\"b\":\"x\"}"},
        {"a key in a list", [](CalcJson j) {
             calc_json_begin(j, false);
             calc_json_key(j, "a");
             calc_json_end(j);
         }, 256, "unsound"},
        {"a value without its key", [](CalcJson j) {
             calc_json_begin(j, true);
             calc_json_whole(j, 1);
             calc_json_end(j);
         }, 256, "unsound"},
        {"a key without its value", [](CalcJson j) {
             calc_json_begin(j, true);
             calc_json_key(j, "a");
             calc_json_end(j);
         }, 256, "unsound"},
        {"an end of nothing", [](CalcJson j) {
             calc_json_whole(j, 1);
             calc_json_end(j);
         }, 256, "unsound"},
        {"two values at the top", [](CalcJson j) {
             calc_json_whole(j, 1);
             calc_json_whole(j, 2);
         }, 256, "unsound"},
        {"one left open", [](CalcJson j) { calc_json_begin(j, false); }, 256, "unfinished"},
        {"nothing", [](CalcJson) {}, 256, "unfinished"},
        {"deeper than it holds", [](CalcJson j) {
             for (int k = 0; k <= CALC_JSON_DEPTH; k++)
                 calc_json_begin(j, false);
         }, 256, "unsound"},
        {"a full buffer", [](CalcJson j) { calc_json_text(j, "0123456789"); }, 12, "cut"},
        {"a buffer just large enough", [](CalcJson j) { calc_json_text(j, "0123456789"); }, 13, "\"0123456789\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written(c.write, c.size), c.json) << c.name;
}

// The page's object of a design is vantreel-design's, value for value, key
// for key, in the same order: every 7th current in each mode, with and
// without voltages and a heat sink; and the drawings of each are whole
// within the page's buffer, with every shape.
class CalcDesignJson : public test::TableTest {};

TEST_F(CalcDesignJson, ThePagesObjectIsTheCommands)
{
    for (const auto &mode : test::search_modes) {
        for (int32_t inputs = 0; inputs < 2; inputs++) {
            for (int32_t wanted = -CALC_WANTED_LIMIT_MA; wanted <= CALC_WANTED_LIMIT_MA; wanted += 7) {
                if (wanted == 0)
                    continue;
                test::search_for_design(mode, wanted);
                if (inputs == 1) {
                    DesignState.tolerance_pct = 5.0;
                    DesignState.tcr_ppm = 12.345678901234;
                    DesignState.voltages_given = true;
                    DesignState.vin_v = 24.7;
                    DesignState.vload_v = 3.3;
                    DesignState.heatsink_given = true;
                    DesignState.heatsink_k_per_w = 4.1;
                }
                calc_design();
                calc_draw();
                const std::string page = written([&](CalcJson json) { calc_design_json(json, wanted); },
                                                 CALC_JSON_ANSWER_SIZE);
                ASSERT_EQ(nlohmann::ordered_json::parse(page, nullptr, false), design_json(wanted))
                    << wanted << ": " << page;
                const std::string drawings = written([](CalcJson json) { calc_draw_json(json); },
                                                     CALC_JSON_ANSWER_SIZE);
                const auto parsed = nlohmann::json::parse(drawings, nullptr, false);
                ASSERT_FALSE(parsed.is_discarded()) << wanted << ": " << drawings;
                size_t shapes = 0;
                for (const auto &drawing : parsed)
                    shapes += drawing["shapes"].size();
                ASSERT_EQ(shapes, size_t(DrawState.shape_count)) << wanted;
            }
        }
    }
}

} // namespace
