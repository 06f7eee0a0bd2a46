// The compiled-in theme images: lookup by the hash of the identifier, the tables of
// identifiers and file names, the trailing zero byte, and the kinds, sizes and fills the
// painters rely on.

#include <PelorinThemeBinaryData.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
namespace Data = PelorinThemeBinaryData;

// Computes the 31-multiplier string hash that the lookup is expected to use. Each char goes
// through signed char, so a byte of 0x80 or more is sign-extended and counts as negative whether
// or not the platform's char is signed. The sum is kept unsigned so that overflow wraps modulo
// 2^32 instead of being undefined; the result is turned into a signed number at the end.
juce::int32 signedHash (const char* name)
{
    juce::uint32 hash = 0;
    for (const auto* p = name; *p != 0; ++p)
        hash = hash * 31 + (juce::uint32) (juce::int32) (signed char) *p;
    return (juce::int32) hash;
}

TEST (ThemeResources, namesAreFoundByTheHashOfTheIdentifier)
{
    // The expected values pin the hash itself. For "sun_svg" the first three letters give 115,
    // 3682 and 114252; the last step reaches 2437850609 modulo 2^32, which as a signed number is
    // -1857116687.
    EXPECT_EQ (signedHash ("knob_bg_png"), -1886920424);
    EXPECT_EQ (signedHash ("sun_svg"), -1857116687);

    int size = -1;
    const auto* knob = Data::getNamedResource ("knob_bg_png", size);
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (size, Data::knob_bg_pngSize);
    // A PNG starts with the byte 0x89, which is not valid UTF-8 on its own, so the text is read
    // from the second byte. The zero bytes that follow the eight-byte signature end the string
    // early.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (knob + 1)).substring (0, 3), "PNG");

    const auto* sun = Data::getNamedResource ("sun_svg", size);
    ASSERT_NE (sun, nullptr);
    EXPECT_EQ (size, Data::sun_svgSize);
    EXPECT_TRUE (juce::String (sun).startsWith ("<svg"));

    for (const char* missing : { "knob_bg.png", "" })
    {
        // Set to -1 before each lookup, so the 0 expected below must have been written by the
        // failed lookup and is not left over.
        size = -1;
        EXPECT_EQ (Data::getNamedResource (missing, size), nullptr) << missing;
        EXPECT_EQ (size, 0);
    }
    size = -1;
    EXPECT_EQ (Data::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (ThemeResources, fileNamesFollowTheIdentifierTable)
{
    // An assertion, not an expectation: with a shorter table the test stops here, before index 61,
    // the last of 62, is read. Adding or removing a resource means changing both numbers.
    ASSERT_EQ (Data::namedResourceListSize, 62);
    EXPECT_STREQ (Data::namedResourceList[0], "knob_bg_png");
    EXPECT_STREQ (Data::namedResourceList[61], "moon_svg");
    // The identifier drops the hyphen and turns the dot into an underscore, so the file name can't
    // be rebuilt from it and has to come from a table. The lookup takes the identifier; a file
    // name such as "knob_bg.png" finds nothing.
    EXPECT_STREQ (Data::getNamedResourceOriginalFilename ("tone3000logo_svg"), "tone3000-logo.svg");
    EXPECT_STREQ (Data::getNamedResourceOriginalFilename ("grid2x2_svg"), "grid-2x2.svg");
    EXPECT_EQ (Data::getNamedResourceOriginalFilename ("knob_bg.png"), nullptr);

    for (int i = 0; i < Data::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* bytes = Data::getNamedResource (Data::namedResourceList[i], size);
        ASSERT_NE (bytes, nullptr) << Data::namedResourceList[i];
        // Index size is one past the counted bytes. The extra zero is not part of the reported
        // size, and it lets the SVG resources be passed to juce::String as plain C strings, as the
        // drawing test does.
        EXPECT_EQ (bytes[size], 0) << Data::namedResourceList[i] << " ends with a zero byte";
    }
}

struct ImageCase
{
    const char* name;
    int width, height;
};

TEST (ThemeResources, imagesKeepTheirPixelSizesAndAlpha)
{
    const ImageCase cases[] = {
        { "knob_bg_png", 128, 128 }, { "knob_fill_mask_png", 128, 128 }, { "knob_handle_png", 128, 128 },
        { "button_default_png", 320, 64 }, { "button_hover_png", 320, 64 }, { "button_pressed_png", 320, 64 },
        { "button_selected_png", 320, 64 }, { "button_disabled_png", 320, 64 }, { "button_focus_png", 320, 64 },
        { "Korvel_Icon_Bright_png", 512, 512 }, { "Korvel_Icon_Dark_png", 512, 512 },
    };
    // These are plain TESTs without a fixture, so JUCE is started here, before the first image is
    // decoded, and shut down when the test ends.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Decodes one resource and checks it. Data that can't be decoded gives a null image with width
    // and height 0, so it shows up as a failed size under its name and the remaining images are
    // still checked.
    auto check = [] (const char* name, int width, int height)
    {
        int size = 0;
        const auto* bytes = Data::getNamedResource (name, size);
        const auto image = juce::ImageFileFormat::loadFrom (bytes, (size_t) size);
        EXPECT_EQ (image.getWidth(), width) << name;
        EXPECT_EQ (image.getHeight(), height) << name;
        EXPECT_TRUE (image.hasAlphaChannel()) << name;
    };
    for (const auto& c : cases)
        check (c.name, c.width, c.height);
    // The power switch images are picked from the identifier table by prefix, so a further one is
    // checked without a new row above.
    for (int i = 0; i < Data::namedResourceListSize; ++i)
        if (juce::String (Data::namedResourceList[i]).startsWith ("power_switch_"))
            check (Data::namedResourceList[i], 256, 300);
}

struct DrawingCase
{
    const char* name;
    // Compared as text, unit included: "24px" and "24" are different values here.
    const char* size;     // the root's width and height as written
    const char* viewBox;
    const char* fill;     // a fill the painters replace, or null
};

TEST (ThemeResources, drawingsKeepTheirSizeViewBoxAndFills)
{
    // A viewBox of "0 -960 960 960" has its origin at y = -960, so the drawing lies between -960
    // and 0; code that assumes an origin of 0 0 would miss it.
    const DrawingCase cases[] = {
        { "sun_svg", "40", "0 0 40 40", "#000000" },
        { "moon_svg", "40", "0 0 40 40", "#000000" },
        { "grid2x2_svg", "40", "0 0 40 40", "#000000" },
        { "trash_svg", "40", "0 0 40 40", "#000000" },
        { "settings_gear_normal_svg", "40", "0 0 40 40", "#F0E2C6" },
        { "settings_gear_over_svg", "40", "0 0 40 40", "#FFC064" },
        { "tuning_fork_click_svg", "40", "0 0 40 40", "#FF941F" },
        { "module_power_dark_on_over_svg", "40", "0 0 40 40", "#FFFFFF" },
        { "module_power_light_off_over_svg", "40", "0 0 40 40", "#3E4954" },
        { "pdc_offset_clock_svg", "24px", "0 -960 960 960", "#E3E3E3" },
        { "tone_eq_reset_settings_svg", "24px", "0 -960 960 960", "#E3E3E3" },
        { "phone_nav_rig_svg", "24px", "0 -960 960 960", nullptr },
        { "Pelorin_Logo_Dark_Over_svg", "536", "0 0 536 146", "#000000" },
        { "Pelorin_Logo_Bright_Normal_svg", "536", "0 0 536 146", "#FFFFFF" },
        { "Korvel_Logo_Bright_Normal_svg", "709", "0 0 709 269", "#FFFFFF" },
        { "tone3000logo_svg", "210", "0 0 210 32", nullptr },
    };
    for (const auto& c : cases)
    {
        int size = 0;
        const juce::String svg (Data::getNamedResource (c.name, size));
        const auto root = juce::parseXML (svg);
        ASSERT_NE (root, nullptr) << c.name;
        EXPECT_EQ (root->getStringAttribute ("width"), c.size) << c.name;
        EXPECT_EQ (root->getStringAttribute ("viewBox"), c.viewBox) << c.name;
        if (c.fill != nullptr)
        {
            // The search is case-sensitive and covers the whole text, so the colour must keep this
            // exact spelling and double quotes, but one element carrying it is enough.
            EXPECT_TRUE (svg.contains (juce::String ("fill=\"") + c.fill + "\"")) << c.name;
        }
    }
    int size = 0;
    EXPECT_FALSE (juce::String (Data::getNamedResource ("phone_nav_browser_svg", size)).contains ("fill="));
}

} // namespace
