/*
 * Assembles each icon as SVG text and parses it into a drawable that the caller owns. The public
 * functions choose colours and shapes from the state they are given, then pass the body through
 * document and fromSvg. Nothing is cached here, so each call parses again; RowIcons holds one
 * parsed set for sharing.
 */
#include "presets/PresetIcons.h"

namespace BrixPresetMenu::PresetIcons
{
namespace
{

// Text that does not parse as XML gives a null drawable, which drawCentred accepts.
std::unique_ptr<juce::Drawable> fromSvg (const juce::String& svg)
{
    const auto xml = juce::parseXML (svg);
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

// The view box sets the units in which the body's coordinates are written, so each body must be
// drawn for the box passed with it.
juce::String document (const char* viewBox, const juce::String& body)
{
    return juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewBox + "\">" + body + "</svg>";
}

// Rounded on the left for the backward directions, on the right for the forward ones.
juce::String arrowBackground (bool roundedLeft)
{
    return roundedLeft ? "M10 0H40V40H10A10 10 0 0 1 0 30V10A10 10 0 0 1 10 0Z"
                       : "M0 0H30A10 10 0 0 1 40 10V30A10 10 0 0 1 30 40H0Z";
}

// Directions 0 and 1 mirror each other about x = 20, the middle of the 40-unit box, as do 2 and 3:
// x = 14 in one becomes 26 in the other. A change to one shape needs the mirrored change in its
// partner. Any value other than 0, 1 or 2 gives the glyph of 3.
juce::String arrowGlyph (int direction, const char* colour)
{
    // A juce::String is needed here, as a literal and a plain character pointer cannot be joined
    // with +.
    const juce::String c (colour);

    switch (direction)
    {
        case 0:
            return "<path d=\"M14 21.5A6.5 6.5 0 1 0 16.2 15.4\" fill=\"none\" stroke=\"" + c
                   + "\" stroke-width=\"2.2\"/><path d=\"M12.4 11.6l6.3 2.2-4.3 5.1z\" fill=\"" + c + "\"/>";
        case 1:
            return "<path d=\"M26 21.5A6.5 6.5 0 1 1 23.8 15.4\" fill=\"none\" stroke=\"" + c
                   + "\" stroke-width=\"2.2\"/><path d=\"M27.6 11.6l-6.3 2.2 4.3 5.1z\" fill=\"" + c + "\"/>";
        case 2:
            return "<path d=\"M23.5 13L15.5 20l8 7z\" fill=\"" + c + "\"/>";
        default:
            return "<path d=\"M16.5 13L24.5 20l-8 7z\" fill=\"" + c + "\"/>";
    }
}

} // namespace

std::unique_ptr<juce::Drawable> save (bool hovered)
{
    const juce::String fill = hovered ? "#3b8699" : "#585869";
    // Under the even-odd rule the two rectangles inside the outline become holes, and the small
    // bar nested in the upper hole is filled again.
    return fromSvg (document ("0 0 41.44 42.22",
                              "<path fill=\"" + fill + "\" fill-rule=\"evenodd\" d=\"M6.5 4h24.2l6.74 6.74V36.2a2 2 0 0 1-2 2H6.5"
                              "a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2zM10.5 8v9.5h18V8zM10.5 24v10.2h20.44V24zM22.5 9.5h4v6.5h-4z\"/>"));
}

std::unique_ptr<juce::Drawable> manage (bool hovered)
{
    const juce::String fill = hovered ? "#3b8699" : "#585869";
    // The even-odd rule turns the two bars inside the folder shape into gaps through which the
    // background shows.
    return fromSvg (document ("0 0 42.36 42.35",
                              "<path fill=\"" + fill + "\" fill-rule=\"evenodd\" d=\"M4 10a3 3 0 0 1 3-3h9.5l4 4h14.86a3 3 0 0 1 3 3"
                              "v18.35a3 3 0 0 1-3 3H7a3 3 0 0 1-3-3zM11 20h20.36v2.6H11zM11 26h14v2.6H11z\"/>"));
}

std::unique_ptr<juce::Drawable> arrow (int direction, ArrowLook look)
{
    const bool roundedLeft = direction == 0 || direction == 2;
    juce::String body;

    // The normal look is the glyph alone. The other two put a background first, since later shapes
    // cover earlier ones and the glyph must stay on top.
    if (look == ArrowLook::normal)
        body = arrowGlyph (direction, "#666");
    else if (look == ArrowLook::hover)
        body = "<path d=\"" + arrowBackground (roundedLeft) + "\" fill=\"#1a1a1a\" fill-opacity=\"0.5\"/>"
               + arrowGlyph (direction, "#ccc");
    else
        body = "<path d=\"" + arrowBackground (roundedLeft) + "\" fill=\"#333\"/>"
               + "<path d=\"" + arrowBackground (roundedLeft) + "\" fill=\"#1a1a1a\" stroke=\"#020202\" stroke-opacity=\"0.76\""
               + " stroke-width=\"3\"/>" + arrowGlyph (direction, "#ccc");

    return fromSvg (document ("0 0 40 40", body));
}

std::unique_ptr<juce::Drawable> folder (bool open, bool hovered)
{
    // A closed folder shows hovering by its opacity alone, 0.75 against 1.
    if (! open)
        return fromSvg (document ("0 0 25.67 22",
                                  juce::String ("<path fill=\"#ebebeb\" fill-opacity=\"") + (hovered ? "1" : "0.75")
                                      + "\" d=\"M0 3a3 3 0 0 1 3-3h6.5l3 3h10.17a3 3 0 0 1 3 3v13a3 3 0 0 1-3 3H3a3 3 0 0 1-3-3z\"/>"));

    const juce::String outline = "M0.5 3.5a2 2 0 0 1 2-2h6l2.5 2.5h10a2 2 0 0 1 2 2v3.2M0.5 3.5v19.9L5 9.7h22.3l-4.5 13.7H0.5";

    if (! hovered)
        return fromSvg (document ("0 0 28 24.15", "<path fill=\"none\" stroke=\"#8d8d8d\" stroke-width=\"1\" d=\"" + outline + "\"/>"));

    // The scale matches the smaller view box: 28 x 0.9629 is about 26.96, so the outline keeps its
    // place within the box.
    return fromSvg (document ("0 0 26.96 23.26", "<g transform=\"scale(0.9629)\"><path fill=\"none\" stroke=\"#8d8d8d\""
                                                 " stroke-width=\"1\" d=\"" + outline + "\"/></g>"));
}

std::unique_ptr<juce::Drawable> preset (bool hovered)
{
    const juce::String fill = hovered ? "#999" : "#4d4d4d";
    // Each knob is centred on its bar: the first bar starts at y = 22 and is 10 high, which puts
    // its circle at y = 27.
    return fromSvg (document ("0 0 164 140",
                              "<g fill=\"" + fill + "\"><rect x=\"12\" y=\"22\" width=\"140\" height=\"10\" rx=\"5\"/>"
                              "<rect x=\"12\" y=\"65\" width=\"140\" height=\"10\" rx=\"5\"/>"
                              "<rect x=\"12\" y=\"108\" width=\"140\" height=\"10\" rx=\"5\"/>"
                              "<circle cx=\"48\" cy=\"27\" r=\"17\"/><circle cx=\"112\" cy=\"70\" r=\"17\"/>"
                              "<circle cx=\"70\" cy=\"113\" r=\"17\"/></g>"));
}

std::unique_ptr<juce::Drawable> close (bool hovered)
{
    const juce::String fill = hovered ? "#c6c6c6" : "#8d8d8d";
    // The even-odd rule leaves a ring 2.6 wide between the radii 19.28 and 16.68. The cross is a
    // path of its own without that rule, which would cut a hole where its two strokes overlap.
    return fromSvg (document ("0 0 38.56 38.56",
                              "<g fill=\"" + fill + "\"><path fill-rule=\"evenodd\" d=\"M19.28 0a19.28 19.28 0 1 1 0 38.56"
                              "a19.28 19.28 0 1 1 0-38.56zm0 2.6a16.68 16.68 0 1 0 0 33.36a16.68 16.68 0 1 0 0-33.36z\"/>"
                              "<path d=\"M12.4 10.6l15.56 15.56-1.8 1.8L10.6 12.4zM26.16 10.6l1.8 1.8L12.4 27.96l-1.8-1.8z\"/></g>"));
}

// The order here fixes the indices: a folder icon sits at 2 for open plus 1 for hovered, so open
// and hovered is 3.
RowIcons::RowIcons()
    : folders { folder (false, false), folder (false, true), folder (true, false), folder (true, true) },
      presets { preset (false), preset (true) }
{
}

void drawCentred (juce::Graphics& g, const juce::Drawable* icon, juce::Rectangle<float> area, float opacity)
{
    if (icon != nullptr && ! area.isEmpty())
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, opacity);
}

} // namespace BrixPresetMenu::PresetIcons
