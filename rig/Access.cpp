/*
 * Supplies the model-loading steps that can be built on the pure virtual calls of an
 * implementation. Bytes in memory become a temporary file that goes to loadModelFile, and a change
 * of size sends the current bytes down the same path. The slimmable test parses the current bytes
 * on each call and searches the result, keeping nothing in between.
 */
#include "Access.h"

#include "loader/BoundedJson.h"
#include "loader/ModelTextBound.h"

namespace Karvo::NeuralAmpLoader
{
namespace
{

// A null value does not count, though false or 0 does: {"slimmable": null} moves on to the nested
// values, while {"a": [{"slimmable": 0}]} gives true.
bool holdsSlimmableKey (const juce::var& value)
{
    if (auto* object = value.getDynamicObject())
    {
        const auto& properties = object->getProperties();

        if (properties.contains ("slimmable") && ! properties["slimmable"].isVoid())
            return true;

        for (const auto& property : properties)
            if (holdsSlimmableKey (property.value))
                return true;

        return false;
    }

    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            if (holdsSlimmableKey (element))
                return true;

    return false;
}

} // namespace

void Access::Listener::currentModelChanged (Access&, const CurrentModel&) {}

void Access::Listener::latencyChanged (Access&, int) {}

Access::~Access() = default;

juce::File Access::getReloadFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("NAM Model Reloads")
        .getChildFile ("Slimmable Model Reloads");
}

void Access::loadModelData (const juce::MemoryBlock& data, const juce::String& name, double slimmableSize)
{
    if (data.isEmpty())
        return;

    const auto folder = getReloadFolder();
    folder.createDirectory();

    auto stem = juce::File::createLegalFileName (name.trim());

    if (stem.isEmpty())
        stem = "NAM Model";
    else if (stem.endsWithIgnoreCase (".nam"))
        stem = stem.dropLastCharacters (4);

    // A name already taken gets a number appended, so a file written by an earlier load is not
    // overwritten.
    const auto file = folder.getNonexistentChildFile (stem, ".nam", false);

    if (file.replaceWithData (data.getData(), data.getSize()))
        loadModelFile (file, slimmableSize);
}

void Access::reloadModelWithSize (double slimmableSize)
{
    if (! hasModel())
        return;

    const auto model = getCurrentModel();
    // The load started below may change what model refers to, so it has to work from copies.
    const juce::MemoryBlock copy (model.data);
    const juce::String name (model.name);
    loadModelData (copy, name, slimmableSize);
}

bool Access::isCurrentModelSlimmable()
{
    if (! hasModel())
        return false;

    const auto model = getCurrentModel();

    // The size is checked before parsing, so text over the bound is reported as not slimmable.
    if (model.data.isEmpty() || ! isWithinModelTextBound (model.data.getSize()))
        return false;

    return isSlimmableContainer (Karvo::Pelorin::parseBoundedJson (model.data));
}

bool Access::wasRestoredFromState()
{
    return false;
}

bool Access::isSlimmableContainer (const juce::var& json)
{
    if (! json.isObject())
        return false;

    if (json.getProperty ("architecture", {}).toString().trim() == "SlimmableContainer")
        return true;

    // Only the config subtree is searched; a "slimmable" key beside it at the top level has no
    // effect.
    return holdsSlimmableKey (json.getProperty ("config", {}));
}

} // namespace Karvo::NeuralAmpLoader
