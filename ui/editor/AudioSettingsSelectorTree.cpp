// The overlay's routines on the component tree of JUCE's device selector: finding and
// collecting the labels JUCE attaches to its controls, grouping a label's row, swapping in
// the input channel list, reordering rows, and fitting the control column beside the
// labels. JUCE builds that tree for a dialog of its own; these routines only move, hide and
// colour its components and never delete any.

#include "AudioSettingsOverlay.h"

#include "ui/Theme.h"

namespace Karvo::Pelorin
{
namespace
{

bool isLabel (const juce::Component* component)
{
    return dynamic_cast<const juce::Label*> (component) != nullptr;
}

} // namespace

void AudioSettingsOverlay::restyle (juce::Component& root, bool dark)
{
    auto pick = [dark] (juce::uint32 darkColour, juce::uint32 brightColour) { return juce::Colour (dark ? darkColour : brightColour); };

    root.setColour (juce::Label::textColourId, pick (Theme::text.dark, Theme::text.bright));
    root.setColour (juce::ComboBox::backgroundColourId, pick (0xFF0B0E0E, 0xFFFFFFFF));
    root.setColour (juce::ComboBox::textColourId, pick (Theme::text.dark, Theme::text.bright));
    root.setColour (juce::ComboBox::outlineColourId, pick (Theme::idleOutline.dark, Theme::idleOutline.bright));
    root.setColour (juce::ListBox::backgroundColourId, pick (0xFF0B0E0E, 0xFFFFFFFF));
    root.setColour (juce::TextButton::buttonColourId, pick (0xFF1C201E, 0xFFE6EBF2));
    root.setColour (juce::TextButton::textColourOffId, pick (Theme::text.dark, Theme::text.bright));

    for (auto* child : root.getChildren())
        restyle (*child, dark);
}

juce::Label* AudioSettingsOverlay::findAttachedLabel (juce::Component& root, const juce::String& text)
{
    if (auto* label = dynamic_cast<juce::Label*> (&root))
        if (label->getAttachedComponent() != nullptr && label->getText() == text)
            return label;

    for (auto* child : root.getChildren())
        if (auto* found = findAttachedLabel (*child, text))
            return found;

    return nullptr;
}

void AudioSettingsOverlay::collectAttachedLabels (juce::Component& root, juce::Array<juce::Label*>& labels)
{
    if (auto* label = dynamic_cast<juce::Label*> (&root))
        if (label->getAttachedComponent() != nullptr)
            labels.add (label);

    for (auto* child : root.getChildren())
        collectAttachedLabels (*child, labels);
}

AudioSettingsOverlay::Row AudioSettingsOverlay::groupRow (juce::Component& selector, juce::Label& reference)
{
    Row row;
    auto* owner = reference.getAttachedComponent();
    auto* parent = owner != nullptr ? owner->getParentComponent() : nullptr;

    if (parent == nullptr)
        return row;

    auto inSelector = [&selector, parent] (const juce::Component& c) { return selector.getLocalArea (parent, c.getBounds()); };
    const int centre = inSelector (*owner).getCentreY();

    for (auto* child : parent->getChildren())
    {
        if (isLabel (child) || std::abs (inSelector (*child).getCentreY() - centre) > rowTolerance)
            continue;

        if (row.components.addIfNotAlreadyThere (child))
            row.bounds = row.components.size() == 1 ? inSelector (*child) : row.bounds.getUnion (inSelector (*child));
    }

    return row;
}

void AudioSettingsOverlay::alignRows (juce::Component& selector, juce::Label* first, juce::Label* second)
{
    if (first == nullptr || second == nullptr)
        return;

    const auto upper = groupRow (selector, *second);
    const auto lower = groupRow (selector, *first);

    if (upper.components.isEmpty() || lower.components.isEmpty() || upper.bounds.getY() >= lower.bounds.getY())
        return;

    // The first row takes the second's place and the second follows it, with the gap that
    // stood between them.
    const int gap = juce::jmax (0, lower.bounds.getY() - upper.bounds.getBottom());
    const int up = lower.bounds.getY() - upper.bounds.getY();

    for (auto* c : lower.components)
        c->setTopLeftPosition (c->getX(), c->getY() - up);

    for (auto* c : upper.components)
        c->setTopLeftPosition (c->getX(), c->getY() + lower.bounds.getHeight() + gap);
}

int AudioSettingsOverlay::labelColumnWidth (juce::Component& selector)
{
    juce::Array<juce::Label*> labels;
    collectAttachedLabels (selector, labels);
    int widest = minimumLabelColumnWidth;

    for (auto* label : labels)
    {
        const auto border = label->getBorderSize();
        const auto width = label->getFont().getStringWidthFloat (label->getText()) + (float) border.getLeftAndRight();
        widest = juce::jmax (widest, (int) std::ceil (width));
    }

    return widest;
}

bool AudioSettingsOverlay::swapChannelList (juce::Component& selector, InputChannelList& replacement)
{
    auto* label = findAttachedLabel (selector, "Active input channel:");

    if (label == nullptr)
        label = findAttachedLabel (selector, "Active input channels:");

    auto* ownList = label != nullptr ? label->getAttachedComponent() : nullptr;
    auto* parent = ownList != nullptr ? ownList->getParentComponent() : nullptr;

    if (parent == nullptr)
    {
        replacement.setVisible (false);
        return false;
    }

    if (replacement.getParentComponent() != parent)
        parent->addChildComponent (replacement);

    label->setText ("Active input channel:", juce::dontSendNotification);
    const auto own = ownList->getBounds();
    const int height = replacement.getHeightWithin (own.getHeight());

    // Whatever JUCE placed below its list moves up by the difference in height (the list
    // is never taller than JUCE's, which its panel is sized for).
    if (const int delta = height - own.getHeight(); delta != 0)
        for (auto* child : parent->getChildren())
            if (child != ownList && child != &replacement && ! isLabel (child) && child->getY() >= own.getBottom())
                child->setTopLeftPosition (child->getX(), child->getY() + delta);

    ownList->setVisible (false);
    replacement.setBounds (own.withHeight (height));
    // The hidden list keeps the replacement's bounds, so that its label and its row follow.
    ownList->setBounds (replacement.getBounds());
    label->setVisible (true);
    replacement.setVisible (true);
    replacement.toFront (false);
    return true;
}

void AudioSettingsOverlay::fitControlColumn (juce::Component& panel, int labelColumn)
{
    // JUCE's control column runs from 35 % to 95 % of the width; ours starts right of the
    // widest label and ends 8 pixels inside the panel, and every control keeps its place
    // in it proportionally. Buttons keep their width, so that their text still fits.
    const int oldLeft = panel.proportionOfWidth (0.35f);
    const int oldWidth = juce::jmax (1, panel.proportionOfWidth (0.6f));
    const int newLeft = labelColumn + 8;
    const int newRight = juce::jmax (newLeft + 40, panel.getWidth() - 8);
    const double scale = (double) (newRight - newLeft) / (double) oldWidth;

    for (auto* child : panel.getChildren())
    {
        if (isLabel (child) || child->getX() < oldLeft - 1)
            continue;

        const int x = newLeft + juce::roundToInt ((child->getX() - oldLeft) * scale);
        const bool keepWidth = dynamic_cast<juce::Button*> (child) != nullptr;
        const int w = keepWidth ? child->getWidth() : juce::jmax (1, juce::roundToInt (child->getWidth() * scale));
        child->setBounds (x, child->getY(), w, child->getHeight());
    }

    // A row whose buttons now reach past the column's end gives the room back from its
    // first control.
    juce::Array<juce::Label*> labels;
    collectAttachedLabels (panel, labels);

    for (auto* label : labels)
    {
        const auto row = groupRow (panel, *label);
        const int overflow = row.bounds.getRight() - newRight;

        if (overflow <= 0 || row.components.size() < 2)
            continue;

        auto* first = label->getAttachedComponent();
        first->setSize (juce::jmax (1, first->getWidth() - overflow), first->getHeight());

        for (auto* c : row.components)
            if (c != first && c->getX() > first->getX())
                c->setTopLeftPosition (c->getX() - overflow, c->getY());
    }
}

} // namespace Karvo::Pelorin
