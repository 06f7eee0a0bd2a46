// Draws the theme's artwork into resources/images: the knob and button skins, the power
// switch, the icons and the word marks. The files are kept in the repository and compiled
// into the program; run this tool again only to change the artwork:
//
//   cmake --build build --target pelorin_theme_artwork
//   build/resources/generator/pelorin_theme_artwork resources/images
//
// Every image keeps the pixel size and every drawing the size, view box and fill colours
// that the painters rely on (they scale the images and recolour the drawings by their
// fills). SVG shapes are JUCE paths written out as SVG path data; glyph outlines come
// from the default sans-serif typeface.

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using juce::Colour;
using juce::Path;

// Shared by writePng and writeText, which resolve their file names against it. main sets it before
// the first drawing function runs.
juce::File outputFolder;

// Deletes the old file first, because a juce::FileOutputStream on an existing file starts at its
// end and would append the new image to the old one.
void writePng (const juce::String& name, const juce::Image& image)
{
    auto file = outputFolder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

// Written as UTF-8 without a byte order mark and with "\n" line ends, so the line ends do not
// depend on the platform the tool runs on.
void writeText (const juce::String& name, const juce::String& text)
{
    outputFolder.getChildFile (name).replaceWithText (text, false, false, "\n");
}

// Two decimals with the trailing zeros cut: 12.50 becomes "12.5" and 20.00 becomes "20". The loop
// stops once the point is gone, so 100.00 gives "100" and keeps its own zeros.
juce::String number (float value)
{
    auto text = juce::String (value, 2);
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    // A tiny negative value can round to "-0", which is written as a plain zero.
    return text == "-0" ? juce::String ("0") : text;
}

// SVG path data of a JUCE path (absolute commands).
juce::String pathData (const Path& path)
{
    juce::String d;
    for (Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case Path::Iterator::startNewSubPath: d << "M" << number (it.x1) << " " << number (it.y1); break;
            case Path::Iterator::lineTo: d << "L" << number (it.x1) << " " << number (it.y1); break;
            case Path::Iterator::quadraticTo:
                // The control point comes first and the end point last, the order in which SVG
                // expects them too; the cubic case below does the same with two control points.
                d << "Q" << number (it.x1) << " " << number (it.y1) << " " << number (it.x2) << " " << number (it.y2);
                break;
            case Path::Iterator::cubicTo:
                d << "C" << number (it.x1) << " " << number (it.y1) << " " << number (it.x2) << " " << number (it.y2)
                  << " " << number (it.x3) << " " << number (it.y3);
                break;
            case Path::Iterator::closePath: d << "Z"; break;
        }
    }
    return d;
}

// Even-odd paths need the attribute because SVG fills by the non-zero rule unless told otherwise,
// and the holes in the gear and the trash can would close. An empty fill writes none, so the path
// inherits the colour of the element around it.
juce::String pathElement (const Path& path, const juce::String& fill)
{
    juce::String element = "<path d=\"" + pathData (path) + "\"";
    if (! path.isUsingNonZeroWinding())
        element << " fill-rule=\"evenodd\"";
    if (fill.isNotEmpty())
        element << " fill=\"" << fill << "\"";
    return element + "/>";
}

// Turns a centre line into a closed outline, so the drawings hold only filled shapes and a single
// fill colours them. The round caps reach half the thickness past each end: a line from y 25 to 35
// at 3.6 covers 23.2 to 36.8.
Path stroked (const Path& centreLine, float thickness)
{
    Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, centreLine);
    return outline;
}

Path line (float x1, float y1, float x2, float y2)
{
    Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    return p;
}

// A 40 x 40 drawing whose one shape is drawn through an alpha mask of a #D9D9D9 square.
void writeMaskedIcon (const juce::String& name, const Path& shape, const juce::String& fill)
{
    // The mask square is opaque and covers the whole canvas, so it hides nothing inside the 40 x
    // 40 area. The root element says fill "none", so the shape must bring its own fill.
    writeText (name,
               "<svg width=\"40\" height=\"40\" viewBox=\"0 0 40 40\" fill=\"none\" xmlns=\"http://www.w3.org/2000/svg\">\n"
               "<mask id=\"mask0\" style=\"mask-type:alpha\" maskUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"40\" height=\"40\">\n"
               "<rect width=\"40\" height=\"40\" fill=\"#D9D9D9\"/>\n"
               "</mask>\n"
               "<g mask=\"url(#mask0)\">\n"
                   + pathElement (shape, fill)
                   + "\n</g>\n</svg>\n");
}

// The same canvas as writeMaskedIcon without the mask; here too the root has no fill and the
// shape's own colour is the one seen.
void writePlainIcon40 (const juce::String& name, const Path& shape, const juce::String& fill)
{
    writeText (name,
               "<svg width=\"40\" height=\"40\" viewBox=\"0 0 40 40\" fill=\"none\" xmlns=\"http://www.w3.org/2000/svg\">\n"
                   + pathElement (shape, fill) + "\n</svg>\n");
}

// A 24 px drawing in the 960-unit view box of the usual system icons. The shape is drawn
// in 0..960 and moved into the view box (0, -960, 960, 960). An empty fill writes none.
void writeSystemIcon (const juce::String& name, Path shape, const juce::String& fill)
{
    // Shapes are drawn with y from 0 to 960 and land at -960 to 0, so y 480 becomes -480, the
    // middle of the view box. The path is taken by value, so the caller's copy stays where it was.
    shape.applyTransform (juce::AffineTransform::translation (0.0f, -960.0f));
    juce::String svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"24px\" viewBox=\"0 -960 960 960\" width=\"24px\"";
    // The colour sits on the root element and the path inherits it. With no fill in either place,
    // SVG paints black.
    if (fill.isNotEmpty())
        svg << " fill=\"" << fill << "\"";
    writeText (name, svg + ">" + pathElement (shape, {}) + "</svg>\n");
}

// Text becomes outlines, so showing the drawing needs no font, but its look depends on the
// typeface of the machine that runs this tool. Both callers scale the result into a box, so
// `height` does not set the final size.
Path textOutline (const juce::String& text, float height, float x, float baseline, float extraKerning = 0.0f)
{
    juce::Font font (height, juce::Font::bold);
    // The factor is a share of the font height: 0.02 at height 110 adds 2.2 units between letters,
    // before any scaling.
    font.setExtraKerningFactor (extraKerning);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, baseline);
    Path path;
    glyphs.createPath (path);
    return path;
}

//==============================================================================
// Knob

void drawKnobImages()
{
    const juce::Point<float> centre (64.0f, 64.0f);

    juce::Image face (juce::Image::ARGB, 128, 128, true);
    {
        juce::Graphics g (face);
        // The shadow circle is one pixel larger in radius than the body and its centre lies 2
        // pixels lower, so it ends at y 125 where the body ends at 122. It has to be painted first
        // to stay behind.
        g.setColour (Colour (0x66000000));
        g.fillEllipse (5.0f, 7.0f, 118.0f, 118.0f);
        juce::ColourGradient body (Colour (0xff2c302d), 44.0f, 30.0f, Colour (0xff090b0a), 84.0f, 112.0f, false);
        g.setGradientFill (body);
        g.fillEllipse (6.0f, 6.0f, 116.0f, 116.0f);
        juce::ColourGradient cap (Colour (0xff222523), 64.0f, 26.0f, Colour (0xff0e100f), 64.0f, 102.0f, false);
        g.setGradientFill (cap);
        g.fillEllipse (26.0f, 26.0f, 76.0f, 76.0f);
        g.setColour (Colour (0x40ffffff));
        // The rectangle is inset by half the line width, so the line's outer edge falls exactly on
        // the cap's edge, 26 to 102. The rim below does the same with 6.75 and a 1.5 line, giving
        // 6 to 122.
        g.drawEllipse (26.5f, 26.5f, 75.0f, 75.0f, 1.0f);
        g.setColour (Colour (0xa8c9ccc6));
        g.drawEllipse (6.75f, 6.75f, 114.5f, 114.5f, 1.5f);
        g.setColour (Colour (0x50000000));
        g.drawEllipse (9.0f, 9.0f, 110.0f, 110.0f, 1.0f);
    }
    writePng ("knob_bg.png", face);

    juce::Image mask (juce::Image::ARGB, 128, 128, true);
    {
        juce::Graphics g (mask);
        Path arc;
        // Angles start at twelve o'clock and run clockwise, so this arc ends at 135 degrees, the
        // lower right. With a line width of 6 it covers radii 49.5 to 55.5, between the cap (38)
        // and the body's edge (58).
        arc.addCentredArc (centre.x, centre.y, 52.5f, 52.5f, 0.0f, 0.0f, juce::MathConstants<float>::pi * 0.75f, true);
        g.setColour (juce::Colours::white);
        g.strokePath (arc, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    writePng ("knob_fill_mask.png", mask);

    juce::Image handle (juce::Image::ARGB, 128, 128, true);
    {
        juce::Graphics g (handle);
        const auto direction = juce::MathConstants<float>::pi * 0.25f; // towards the lower right
        // getPointOnCircumference counts from twelve o'clock, hence the added quarter turn. The
        // line runs from about (78.1, 78.1) to (89.5, 89.5), at the same 135 degrees where the arc
        // of the fill mask ends.
        const auto from = centre.getPointOnCircumference (20.0f, direction + juce::MathConstants<float>::halfPi);
        const auto to = centre.getPointOnCircumference (36.0f, direction + juce::MathConstants<float>::halfPi);
        g.setColour (Colour (0x60000000));
        g.drawLine ({ from.translated (0.0f, 1.5f), to.translated (0.0f, 1.5f) }, 6.5f);
        g.setColour (Colour (0xffff941f));
        Path stroke = line (from.x, from.y, to.x, to.y);
        g.strokePath (stroke, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    writePng ("knob_handle.png", handle);
}

//==============================================================================
// Text button skins, 320 x 64, corner radius 10 (inside the 18-pixel nine-slice corner).

void drawButtonSkin (const juce::String& name, Colour fillTop, Colour fillBottom, Colour rim, float rimWidth,
                     Colour glow, bool doubleRim)
{
    juce::Image image (juce::Image::ARGB, 320, 64, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> box (2.0f, 2.0f, 316.0f, 60.0f);

    // Three thin rings, 1.8, 1.2 and 0.6 pixels outside the box, overlap into a soft glow. They
    // are painted before the fill, which then covers whatever falls inside the box. A transparent
    // glow colour leaves them out.
    if (! glow.isTransparent())
        for (int i = 3; i >= 1; --i)
        {
            g.setColour (glow.withMultipliedAlpha (0.22f));
            // The corner radius grows with the ring, so the rings stay parallel to the box's
            // rounded corners.
            g.drawRoundedRectangle (box.expanded ((float) i * 0.6f), 10.0f + (float) i * 0.6f, 1.2f);
        }

    g.setGradientFill (juce::ColourGradient (fillTop, 0.0f, box.getY(), fillBottom, 0.0f, box.getBottom(), false));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (Colour (0x14ffffff));
    // A faint light line below the top edge, shortened by the corner radius on both sides so that
    // it stays on the straight part.
    g.fillRect (box.getX() + 10.0f, box.getY() + 1.5f, box.getWidth() - 20.0f, 1.0f);
    g.setColour (rim);
    // Inset by half its width, so the rim's outer edge stays on the box whatever the width.
    g.drawRoundedRectangle (box.reduced (rimWidth * 0.5f), 10.0f, rimWidth);
    if (doubleRim)
        g.drawRoundedRectangle (box.reduced (4.0f), 7.0f, 1.0f);
    writePng (name, image);
}

// Draws one skin per button state, all with the same box, so the states can replace each other
// without the outline moving.
void drawButtonSkins()
{
    // `none` has zero alpha, which is what drawButtonSkin tests to leave out the glow; only the
    // selected skin passes a visible one.
    const Colour top (0xff1a1d1b), bottom (0xff0c0e0d), none (0x00000000);
    drawButtonSkin ("button_default.png", top, bottom, Colour (0xff6a6f6b), 1.5f, none, false);
    drawButtonSkin ("button_hover.png", top.brighter (0.1f), bottom, Colour (0xff9a6430), 1.75f, none, false);
    // The gradient is reversed, darker at the top than at the bottom, so the button looks pushed
    // in.
    drawButtonSkin ("button_pressed.png", Colour (0xff0c0e0d), Colour (0xff161917), Colour (0xffffa640), 2.0f, none, false);
    drawButtonSkin ("button_selected.png", Colour (0xff3a2816), Colour (0xff22170c), Colour (0xffff941f), 2.0f,
                    Colour (0xffff941f), false);
    drawButtonSkin ("button_disabled.png", Colour (0xff141615), Colour (0xff0c0e0d), Colour (0xff3a3d3b), 1.25f, none, false);
    drawButtonSkin ("button_focus.png", top, bottom, Colour (0xffff941f), 1.5f, none, true);
}

//==============================================================================
// Power switch, 256 x 300: a round button with a power glyph and a lamp below it.

Path powerGlyph (float cx, float cy, float radius)
{
    // Returns centre lines only; the callers stroke them at the width they need.
    Path arc;
    // The opening spans 0.22 pi, or 39.6 degrees, on each side of twelve o'clock, so the arc runs
    // clockwise from 39.6 to 320.4 degrees.
    const auto gap = 0.22f * juce::MathConstants<float>::pi;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, gap, juce::MathConstants<float>::twoPi - gap, true);
    Path glyph;
    glyph.addPath (arc);
    // The 8 is not scaled with the radius: the bar starts 42 units above the centre at radius 34
    // and 17 units above it at radius 9.
    glyph.addPath (line (cx, cy - radius - 8.0f, cx, cy - radius * 0.15f));
    return glyph;
}

// The themes are filled in by position, so the order of these fields must match the lists in
// drawPowerSwitches. All are of one type, and the compiler would not notice a swap.
struct SwitchTheme
{
    Colour bezelTop, bezelBottom, rim, faceTop, faceBottom, glyphOn, glyphOff, lampOn, lampOff, lampRim;
};

// `mouse` is 0 for normal, 1 for over and 2 for pressed, the index into `mice` in
// drawPowerSwitches. Layers are painted from back to front: shadow, bezel, face, glyph and lamp.
void drawPowerSwitch (const juce::String& name, const SwitchTheme& theme, bool on, int mouse)
{
    juce::Image image (juce::Image::ARGB, 256, 300, true);
    juce::Graphics g (image);
    const float cx = 128.0f, cy = 122.0f;
    // Only the face and the glyph move down when pressed; the bezel and the lamp stay in place.
    const float pressOffset = mouse == 2 ? 2.5f : 0.0f;
    const float brighten = mouse == 1 ? 0.12f : 0.0f;

    g.setColour (Colour (0x59000000));
    // The shadow's centre lies 6 pixels below the bezel's, so it shows 8 pixels below the bezel's
    // lower edge.
    g.fillEllipse (cx - 106.0f, cy - 100.0f, 212.0f, 212.0f);
    g.setGradientFill (juce::ColourGradient (theme.bezelTop, cx, cy - 104.0f, theme.bezelBottom, cx, cy + 104.0f, false));
    g.fillEllipse (cx - 104.0f, cy - 104.0f, 208.0f, 208.0f);
    g.setColour (theme.rim);
    g.drawEllipse (cx - 103.0f, cy - 103.0f, 206.0f, 206.0f, 2.0f);

    // Pressing swaps the gradient's ends, with the lower one slightly darkened, so the light seems
    // to fall into the button; hovering brightens both ends.
    const auto faceTop = mouse == 2 ? theme.faceBottom : theme.faceTop.brighter (brighten);
    const auto faceBottom = mouse == 2 ? theme.faceTop.darker (0.1f) : theme.faceBottom.brighter (brighten);
    g.setGradientFill (juce::ColourGradient (faceTop, cx, cy - 82.0f, faceBottom, cx, cy + 82.0f, false));
    g.fillEllipse (cx - 82.0f, cy - 82.0f + pressOffset, 164.0f, 164.0f);
    g.setColour (theme.rim.withMultipliedAlpha (0.8f));
    g.drawEllipse (cx - 82.0f, cy - 82.0f + pressOffset, 164.0f, 164.0f, 1.5f);

    const auto glyphColour = on ? theme.glyphOn : theme.glyphOff;
    if (on)
    {
        // The same glyph at twice the width and 22 percent alpha forms a glow under the sharp one
        // painted next.
        g.setColour (glyphColour.withAlpha (0.22f));
        g.strokePath (powerGlyph (cx, cy + pressOffset, 34.0f),
                      juce::PathStrokeType (20.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (glyphColour.brighter (brighten));
    g.strokePath (powerGlyph (cx, cy + pressOffset, 34.0f),
                  juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float ly = 266.0f;
    if (on)
    {
        // A radial gradient that reaches zero alpha 28 pixels from the lamp's centre, which is the
        // radius of the ellipse filled with it, so the halo shows no edge.
        juce::ColourGradient halo (theme.lampOn.withAlpha (0.55f), 128.0f, ly, theme.lampOn.withAlpha (0.0f), 128.0f + 28.0f, ly, true);
        g.setGradientFill (halo);
        g.fillEllipse (100.0f, ly - 28.0f, 56.0f, 56.0f);
    }
    g.setColour (on ? theme.lampOn : theme.lampOff);
    g.fillEllipse (117.0f, ly - 11.0f, 22.0f, 22.0f);
    g.setColour (theme.lampRim);
    g.drawEllipse (117.0f, ly - 11.0f, 22.0f, 22.0f, 1.5f);
    writePng (name, image);
}

void drawPowerSwitches()
{
    const SwitchTheme dark { Colour (0xff2a2e2c), Colour (0xff070909), Colour (0xff4e5149), Colour (0xff252826),
                             Colour (0xff101211), Colour (0xffff941f), Colour (0xff5f5a52), Colour (0xff35d36d),
                             Colour (0xff1b1e1c), Colour (0xff3b3f3c) };
    const SwitchTheme bright { Colour (0xfff7f9fc), Colour (0xffc5ced8), Colour (0xff9aa8b5), Colour (0xffffffff),
                               Colour (0xffdde4ec), Colour (0xffc86400), Colour (0xffa3adb8), Colour (0xff23a556),
                               Colour (0xffc9d0d8), Colour (0xff8e9ba8) };
    const char* mice[] { "normal", "over", "click" };
    // Two themes, two switch states and three mouse states give 12 files, for example
    // "power_switch_dark_on_normal.png". The names are built from these parts, so a changed word
    // renames the files.
    for (auto [theme, themeName] : { std::pair { &dark, "dark" }, std::pair { &bright, "bright" } })
        for (bool on : { true, false })
            for (int mouse = 0; mouse < 3; ++mouse)
                drawPowerSwitch (juce::String ("power_switch_") + themeName + (on ? "_on_" : "_off_") + mice[mouse] + ".png",
                                 *theme, on, mouse);
}

//==============================================================================
// Maker's icon, 512 x 512

void drawMakerIcons()
{
    for (bool bright : { true, false })
    {
        juce::Image image (juce::Image::ARGB, 512, 512, true);
        juce::Graphics g (image);
        g.setColour (bright ? Colour (0xfff0f3f8) : Colour (0xff111311));
        g.fillRoundedRectangle (16.0f, 16.0f, 480.0f, 480.0f, 96.0f);
        g.setColour (Colour (0xffff941f));
        // The frame lies 8 pixels inside the plate and its radius is 8 less (88 against 96), so
        // the two corners run parallel.
        g.drawRoundedRectangle (24.0f, 24.0f, 464.0f, 464.0f, 88.0f, 10.0f);
        auto k = textOutline ("K", 320.0f, 0.0f, 0.0f);
        // The letter is scaled with its proportions kept into a box centred on (256, 256), the
        // middle of the image, so the size and position given to textOutline do not matter.
        k.applyTransform (k.getTransformToScaleToFit (136.0f, 116.0f, 240.0f, 280.0f, true));
        g.setColour (bright ? Colour (0xff182331) : Colour (0xfffff5e8));
        g.fillPath (k);
        writePng (bright ? "Korvel_Icon_Bright.png" : "Korvel_Icon_Dark.png", image);
    }
}

//==============================================================================
// Word marks

void writeWordMark (const juce::String& name, const juce::String& text, int width, int height, float textHeight,
                    juce::Rectangle<float> area, const juce::String& fill, const Path& extra = {})
{
    auto glyphs = textOutline (text, textHeight, 0.0f, 0.0f, 0.02f);
    // Proportions are kept, and text that does not fill the area's width starts at its left edge.
    glyphs.applyTransform (glyphs.getTransformToScaleToFit (area, true, juce::Justification::centredLeft));
    // Added after the scaling, so `extra` is given in canvas coordinates and keeps its exact size.
    glyphs.addPath (extra);
    const auto w = juce::String (width), h = juce::String (height);
    // The nearly invisible rectangle makes the painted area span the full canvas, so the drawing's
    // extent does not depend on how wide the letters turn out.
    writeText (name,
               "<svg width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h
                   + "\" fill=\"none\" xmlns=\"http://www.w3.org/2000/svg\">\n"
                   "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#FFFFFF\" fill-opacity=\"0.01\"/>\n"
                   + pathElement (glyphs, fill) + "\n</svg>\n");
}

void writeWordMarks()
{
    // The variant names the colour of the letters, not of the background: "Bright" is white and
    // "Dark" is black.
    for (auto [variant, fill] : { std::pair { "Bright", "#FFFFFF" }, std::pair { "Dark", "#000000" } })
    {
        const juce::String prefix = juce::String ("Pelorin_Logo_") + variant;
        writeWordMark (prefix + "_Normal.svg", "Pelorin", 536, 146, 110.0f, { 12.0f, 14.0f, 512.0f, 110.0f }, fill);
        Path underline;
        // Starts at y 130, below the text area's lower edge at 124, so the line does not touch
        // that area.
        underline.addRoundedRectangle (14.0f, 130.0f, 508.0f, 6.0f, 3.0f);
        writeWordMark (prefix + "_Over.svg", "Pelorin", 536, 146, 110.0f, { 12.0f, 14.0f, 512.0f, 110.0f }, fill, underline);
        // The smaller area shrinks the word, and its middle lies at y 74 instead of 69, so the
        // mark seems to be pushed down.
        writeWordMark (prefix + "_Click.svg", "Pelorin", 536, 146, 110.0f, { 24.0f, 22.0f, 488.0f, 104.0f }, fill);

        Path bar;
        bar.addRoundedRectangle (40.0f, 214.0f, 629.0f, 10.0f, 5.0f);
        writeWordMark (juce::String ("Korvel_Logo_") + variant + "_Normal.svg", "KORVEL", 709, 269, 160.0f,
                       { 40.0f, 40.0f, 629.0f, 160.0f }, fill, bar);
    }
    writeWordMark ("tone3000-logo.svg", "TONE3000", 210, 32, 28.0f, { 2.0f, 3.0f, 206.0f, 26.0f }, "#FFFFFF");
}

//==============================================================================
// 40 x 40 icons

Path gearShape()
{
    Path gear;
    // The even-odd rule makes the circle added at the end a hole in the wheel.
    gear.setUsingNonZeroWinding (false);
    const int teeth = 8;
    const float cx = 20.0f, cy = 20.0f;
    for (int i = 0; i < teeth * 4; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 4);
        // Each tooth takes four of the 32 points, 11.25 degrees apart: two on the outer radius for
        // its top, then two on the inner one for the gap. The straight lines between them form the
        // flanks.
        const auto radius = (i % 4 == 0 || i % 4 == 1) ? 14.5f : 11.0f;
        const auto point = juce::Point<float> (cx, cy).getPointOnCircumference (radius, angle);
        if (i == 0)
            gear.startNewSubPath (point);
        else
            gear.lineTo (point);
    }
    gear.closeSubPath();
    gear.addEllipse (cx - 5.0f, cy - 5.0f, 10.0f, 10.0f);
    return gear;
}

// A U-shaped line makes the two prongs and the bend; the stem starts at (20, 25), the lowest point
// of the bend, so the two outlines join.
Path tuningForkShape()
{
    Path fork;
    fork.startNewSubPath (14.0f, 6.0f);
    fork.lineTo (14.0f, 19.0f);
    fork.quadraticTo (14.0f, 25.0f, 20.0f, 25.0f);
    fork.quadraticTo (26.0f, 25.0f, 26.0f, 19.0f);
    fork.lineTo (26.0f, 6.0f);
    auto shape = stroked (fork, 3.2f);
    shape.addPath (stroked (line (20.0f, 25.0f, 20.0f, 35.0f), 3.6f));
    return shape;
}

// The glyph's centre is 1.5 units below the ring's, because its bar reaches far above the arc.
Path modulePowerShape()
{
    auto shape = stroked (powerGlyph (20.0f, 21.5f, 9.0f), 3.0f);
    Path ring;
    ring.addEllipse (3.0f, 3.0f, 34.0f, 34.0f);
    shape.addPath (stroked (ring, 1.5f));
    return shape;
}

Path sunShape()
{
    Path sun;
    sun.addEllipse (13.0f, 13.0f, 14.0f, 14.0f);
    for (int i = 0; i < 8; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / 8.0f;
        // With round caps of 1.3 the rays cover radii 9.2 to 16.3, which leaves a gap of 2.2
        // around the disc of radius 7.
        const auto from = juce::Point<float> (20.0f, 20.0f).getPointOnCircumference (10.5f, angle);
        const auto to = juce::Point<float> (20.0f, 20.0f).getPointOnCircumference (15.0f, angle);
        sun.addPath (stroked (line (from.x, from.y, to.x, to.y), 2.6f));
    }
    return sun;
}

Path moonShape()
{
    // A crescent: the outer circle's arc round the lower left, back along the arc of a
    // second circle, shifted to the upper right, that lies inside the first.
    const juce::Point<float> outer (20.0f, 20.0f), inner (27.0f, 13.0f);
    const float outerRadius = 13.0f, innerRadius = 11.0f;
    const auto d = outer.getDistanceFrom (inner);
    // The two circles cross on a line square to the axis between their centres; `along` is its
    // distance from the outer centre and `across` half its length. Here d is about 9.9, along 7.37
    // and across 10.71, so the tips lie near (32.8, 22.4) and (17.6, 7.2). Other radii or centres
    // must still let the circles cross.
    const auto along = (outerRadius * outerRadius - innerRadius * innerRadius + d * d) / (2.0f * d);
    const auto across = std::sqrt (outerRadius * outerRadius - along * along);
    const auto axis = (inner - outer) / d;
    const auto middle = outer + axis * along;
    const juce::Point<float> normal (-axis.y, axis.x);
    const auto lowerRight = middle + normal * across, upperLeft = middle - normal * across;

    // Arc angles: 0 at twelve o'clock, clockwise.
    auto angle = [] (juce::Point<float> centre, juce::Point<float> point)
    {
        auto a = std::atan2 (point.x - centre.x, centre.y - point.y);
        // Negative angles are moved up a full turn, because the direction of an arc follows from
        // which angle is larger. The outer arc then runs from about 100 up to 350 degrees, round
        // the lower left, and not back over the top.
        return a < 0.0f ? a + juce::MathConstants<float>::twoPi : a;
    };
    Path moon;
    moon.addCentredArc (outer.x, outer.y, outerRadius, outerRadius, 0.0f, angle (outer, lowerRight), angle (outer, upperLeft), true);
    // Runs from about 302 down to 148 degrees, so anticlockwise, back to the first tip. The false
    // continues the same outline instead of starting a new one.
    moon.addCentredArc (inner.x, inner.y, innerRadius, innerRadius, 0.0f, angle (inner, upperLeft), angle (inner, lowerRight), false);
    moon.closeSubPath();
    return moon;
}

Path gridShape()
{
    Path grid;
    // Four squares of 10 with a gap of 4 fill 8 to 32 in both directions, centred on the canvas.
    for (auto [x, y] : { std::pair { 8.0f, 8.0f }, { 22.0f, 8.0f }, { 8.0f, 22.0f }, { 22.0f, 22.0f } })
        grid.addRoundedRectangle (x, y, 10.0f, 10.0f, 2.0f);
    return grid;
}

Path listShape()
{
    Path list;
    // Three rows 8.5 apart, each a small square mark with a bar beside it.
    for (float y : { 10.0f, 18.5f, 27.0f })
    {
        list.addRoundedRectangle (8.0f, y, 3.0f, 3.0f, 0.8f);
        list.addRoundedRectangle (14.0f, y, 18.0f, 3.0f, 1.2f);
    }
    return list;
}

Path trashShape()
{
    Path trash;
    // Under the even-odd rule the three slots inside the body become holes. Parts that overlap
    // would also cancel out, so the handle ends at y 10, exactly where the lid begins.
    trash.setUsingNonZeroWinding (false);
    trash.addRoundedRectangle (9.0f, 10.0f, 22.0f, 3.0f, 1.2f);
    trash.addRoundedRectangle (16.0f, 6.5f, 8.0f, 3.5f, 1.2f);
    trash.startNewSubPath (11.5f, 15.0f);
    trash.lineTo (28.5f, 15.0f);
    trash.lineTo (27.0f, 33.0f);
    trash.lineTo (13.0f, 33.0f);
    trash.closeSubPath();
    // The slots are 1.5 wide, so their middles lie at 16.75, 20 and 23.25, even around the can's
    // centre line.
    for (float x : { 16.0f, 19.25f, 22.5f })
        trash.addRoundedRectangle (x, 18.0f, 1.5f, 12.0f, 0.7f);
    return trash;
}

// The first five icons are plain black; the rest come in one file per state, each with its own
// fill.
void writeFortyPixelIcons()
{
    writeMaskedIcon ("grid-2x2.svg", gridShape(), "#000000");
    writeMaskedIcon ("list.svg", listShape(), "#000000");
    writeMaskedIcon ("trash.svg", trashShape(), "#000000");
    writeMaskedIcon ("sun.svg", sunShape(), "#000000");
    writeMaskedIcon ("moon.svg", moonShape(), "#000000");

    for (auto [mouse, fill] : { std::pair { "normal", "#F0E2C6" }, { "over", "#FFC064" }, { "click", "#FF941F" } })
    {
        writeMaskedIcon (juce::String ("settings_gear_") + mouse + ".svg", gearShape(), fill);
        writePlainIcon40 (juce::String ("tuning_fork_") + mouse + ".svg", tuningForkShape(), fill);
    }

    // `names` and `fills` are read with the same index, so both lists must keep the same order,
    // and the 12 in the loop must match their length.
    const char* names[] { "module_power_dark_on_normal", "module_power_dark_on_over", "module_power_dark_on_click",
                          "module_power_dark_off_normal", "module_power_dark_off_over", "module_power_dark_off_click",
                          "module_power_light_on_normal", "module_power_light_on_over", "module_power_light_on_click",
                          "module_power_light_off_normal", "module_power_light_off_over", "module_power_light_off_click" };
    const char* fills[] { "#F0E2C6", "#FFFFFF", "#FF941F", "#918A7A", "#C5B99F", "#FF941F",
                          "#1F262D", "#05080A", "#D86600", "#6E7882", "#3E4954", "#D86600" };
    for (int i = 0; i < 12; ++i)
    {
        // A new shape is made on each pass, since the "off" names add to it.
        auto shape = modulePowerShape();
        // The "off" drawings cross the glyph out with a slash.
        if (juce::String (names[i]).contains ("_off_"))
            shape.addPath (stroked (line (9.0f, 31.0f, 31.0f, 9.0f), 2.2f));
        writeMaskedIcon (juce::String (names[i]) + ".svg", shape, fills[i]);
    }
}

//==============================================================================
// 24 px system-style icons (drawn in 0..960)

void writeSystemIcons()
{
    {
        Path ring;
        ring.addEllipse (120.0f, 120.0f, 720.0f, 720.0f);
        // The stroke reaches 36 units to either side of the circle, so the ring covers 84 to 876
        // of the 960.
        auto clock = stroked (ring, 72.0f);
        Path hands;
        // Both hands are one line that bends at the centre (480, 480), which gives a round joint
        // there.
        hands.startNewSubPath (480.0f, 250.0f);
        hands.lineTo (480.0f, 480.0f);
        hands.lineTo (630.0f, 580.0f);
        clock.addPath (stroked (hands, 72.0f));
        writeSystemIcon ("pdc_offset_clock.svg", clock, "#E3E3E3");
    }
    {
        Path sliders;
        // Each pair holds a track's x and the height of its knob; the different heights make it
        // read as a set of sliders.
        for (auto [x, knob] : { std::pair { 240.0f, 360.0f }, { 480.0f, 600.0f }, { 720.0f, 440.0f } })
        {
            sliders.addPath (stroked (line (x, 160.0f, x, 800.0f), 56.0f));
            sliders.addEllipse (x - 84.0f, knob - 84.0f, 168.0f, 168.0f);
        }
        writeSystemIcon ("tone_eq_reset_settings.svg", sliders, "#E3E3E3");
    }
    {
        // The shaft ends at y 600, just short of the head's tip at 610, so the two thick strokes
        // merge; the tray's sides begin lower, at 690.
        Path arrow = stroked (line (480.0f, 140.0f, 480.0f, 600.0f), 72.0f);
        Path head;
        head.startNewSubPath (290.0f, 420.0f);
        head.lineTo (480.0f, 610.0f);
        head.lineTo (670.0f, 420.0f);
        arrow.addPath (stroked (head, 72.0f));
        Path tray;
        tray.startNewSubPath (180.0f, 690.0f);
        tray.lineTo (180.0f, 810.0f);
        tray.lineTo (780.0f, 810.0f);
        tray.lineTo (780.0f, 690.0f);
        arrow.addPath (stroked (tray, 72.0f));
        writeSystemIcon ("update_available.svg", arrow, "#E3E3E3");
    }
    {
        Path jack;
        jack.addEllipse (120.0f, 300.0f, 360.0f, 360.0f);
        auto icon = stroked (jack, 64.0f);
        // The line starts at the circle's centre and ends at x 820, the point where the arrow head
        // bends.
        icon.addPath (stroked (line (300.0f, 480.0f, 820.0f, 480.0f), 64.0f));
        Path head;
        head.startNewSubPath (680.0f, 340.0f);
        head.lineTo (820.0f, 480.0f);
        head.lineTo (680.0f, 620.0f);
        icon.addPath (stroked (head, 64.0f));
        writeSystemIcon ("startup_input_prompt_icon.svg", icon, "#E3E3E3");
    }
    {
        Path box;
        box.addRoundedRectangle (130.0f, 230.0f, 700.0f, 500.0f, 60.0f);
        auto rig = stroked (box, 64.0f);
        for (float x : { 300.0f, 480.0f, 660.0f })
            rig.addEllipse (x - 56.0f, 380.0f - 56.0f, 112.0f, 112.0f);
        rig.addPath (stroked (line (260.0f, 580.0f, 700.0f, 580.0f), 56.0f));
        // This and the two icons after it are written without a fill, unlike the #E3E3E3 ones
        // above.
        writeSystemIcon ("phone_nav_rig.svg", rig, {});
    }
    {
        Path lens;
        lens.addEllipse (160.0f, 160.0f, 460.0f, 460.0f);
        auto browser = stroked (lens, 72.0f);
        // The handle starts about 240 units from the lens centre (390, 390), inside the ring's
        // stroke around radius 230, so no gap shows.
        browser.addPath (stroked (line (560.0f, 560.0f, 810.0f, 810.0f), 80.0f));
        writeSystemIcon ("phone_nav_browser.svg", browser, {});
    }
    {
        Path settings;
        // The slider icon turned on its side: here the pair holds a track's y and its knob's x.
        for (auto [y, knob] : { std::pair { 240.0f, 340.0f }, { 480.0f, 640.0f }, { 720.0f, 420.0f } })
        {
            settings.addPath (stroked (line (150.0f, y, 810.0f, y), 56.0f));
            settings.addEllipse (knob - 80.0f, y - 80.0f, 160.0f, 160.0f);
        }
        writeSystemIcon ("phone_nav_settings.svg", settings, {});
    }
}

} // namespace

// The drawing functions share only outputFolder, so their order does not matter, but the folder
// has to be set and created before the first of them.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: pelorin_theme_artwork <output folder>\n";
        return 2;
    }

    // Sets up JUCE for the fonts and graphics used below and shuts it down when main returns, so
    // it must be created before any drawing.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    outputFolder.createDirectory();

    drawKnobImages();
    drawButtonSkins();
    drawPowerSwitches();
    drawMakerIcons();
    writeWordMarks();
    writeFortyPixelIcons();
    writeSystemIcons();
    return 0;
}
