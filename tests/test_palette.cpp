// The inks chosen for a terminal's background: every one readable on it
// (WCAG's contrast ratio), of its own hue, the light green lighter than the
// dark one where the background leaves room; without a background, inks
// that read on black and on white alike.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/posix/palette.h"

namespace {

using plat::Ink;
using plat::Rgb;

std::string hex(Rgb c)
{
    char text[8];
    snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// The ink is shown as chosen: a palette entry of the cube or the grey
// ramp, or 24-bit colour when the terminal takes it.
void expect_shown(const Ink &ink, bool direct)
{
    if (direct) {
        EXPECT_EQ(ink.index, -1);
    } else {
        ASSERT_GE(ink.index, 16);
        ASSERT_LE(ink.index, 255);
        EXPECT_EQ(ink.rgb, plat::palette_colour(ink.index));
    }
}

struct Theme {
    const char *what;
    Rgb background;
    bool room_for_two_greens; // in the 256-colour palette too
};

TEST(Palette, EveryInkReadsOnTheBackground)
{
    const Theme themes[] = {
        {"white", {255, 255, 255}, true},
        {"black", {0, 0, 0}, true},
        {"xterm's light grey", {229, 229, 229}, false},
        {"Solarized light", {0xfd, 0xf6, 0xe3}, false},
        {"Solarized dark", {0x00, 0x2b, 0x36}, true},
        {"Ubuntu's aubergine", {0x30, 0x0a, 0x24}, true},
        {"a dark blue", {0x1e, 0x1e, 0x3f}, true},
        {"a middle grey", {0x77, 0x77, 0x77}, false},
        {"a light yellow", {0xff, 0xff, 0xdd}, true},
    };
    for (const Theme &t : themes)
        for (bool direct : {false, true}) {
            SCOPED_TRACE(std::string(t.what) + (direct ? ", 24-bit" : ", 256 colours"));
            const plat::Palette p = plat::choose_palette(&t.background, direct);
            for (const Ink *ink : {&p.dark_green, &p.light_green, &p.light_red}) {
                SCOPED_TRACE(hex(ink->rgb));
                expect_shown(*ink, direct);
                EXPECT_GE(plat::contrast_ratio(ink->rgb, t.background), plat::min_contrast);
            }
            EXPECT_GE(plat::luminance(p.light_green.rgb), plat::luminance(p.dark_green.rgb));
            if (t.room_for_two_greens || direct) {
                EXPECT_GT(plat::luminance(p.light_green.rgb), plat::luminance(p.dark_green.rgb));
            }
            // Green stays green and red red, where the background leaves
            // any colour at all (a middle grey leaves next to black).
            if (t.background.r != 0x77) {
                EXPECT_GT(p.dark_green.rgb.g, p.dark_green.rgb.r);
                EXPECT_GT(p.light_green.rgb.g, p.light_green.rgb.b);
                EXPECT_GT(p.light_red.rgb.r, p.light_red.rgb.g);
            }
        }
}

TEST(Palette, WithoutABackgroundInksReadOnBlackAndOnWhite)
{
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "24-bit" : "256 colours");
        const plat::Palette p = plat::choose_palette(nullptr, direct);
        for (const Ink *ink : {&p.dark_green, &p.light_green, &p.light_red}) {
            SCOPED_TRACE(hex(ink->rgb));
            expect_shown(*ink, direct);
            EXPECT_GE(plat::contrast_ratio(ink->rgb, black), plat::unknown_min_contrast);
            EXPECT_GE(plat::contrast_ratio(ink->rgb, white), plat::unknown_min_contrast);
        }
        // Of their own hue: no orange for red, no teal for green.
        EXPECT_GT(p.dark_green.rgb.g, 2 * (p.dark_green.rgb.r + p.dark_green.rgb.b));
        EXPECT_GT(p.light_green.rgb.g, 2 * (p.light_green.rgb.r + p.light_green.rgb.b));
        const Rgb red = p.light_red.rgb;
        EXPECT_LE(std::abs(red.g - red.b), red.r - std::max(red.g, red.b)); // green and blue alike: no orange
        EXPECT_GE(plat::luminance(p.light_green.rgb), plat::luminance(p.dark_green.rgb));
    }
}

// The measure itself, on figures WCAG and the issue give.
TEST(Palette, ContrastRatio)
{
    EXPECT_NEAR(plat::contrast_ratio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(plat::contrast_ratio({0, 0x87, 0}, {0, 0, 0}), 4.47, 0.01);
    EXPECT_NEAR(plat::contrast_ratio({0, 0xaf, 0}, {255, 255, 255}), 2.94, 0.01);
    EXPECT_EQ(plat::palette_colour(28), (Rgb{0, 0x87, 0}));
    EXPECT_EQ(plat::palette_colour(231), (Rgb{255, 255, 255}));
    EXPECT_EQ(plat::palette_colour(232), (Rgb{8, 8, 8}));
}

} // namespace
