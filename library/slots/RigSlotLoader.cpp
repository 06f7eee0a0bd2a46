/*
 * Turns a load request into calls on the model and impulse accesses of one slot, ordered so that
 * the slot ends with one kind of content. Both entry points first settle the amp slot, then pick
 * the pedal or cab pair, where either pointer may be null. A model load clears the impulse
 * response beforehand, while an impulse response has to be accepted before the model goes. The
 * returned value tells the caller what to record.
 */
#include "library/slots/RigSlotLoader.h"

#include "library/slots/LibraryAlerts.h"
#include "library/slots/NamFileInspection.h"
#include "loader/ModelTextBound.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

using Karvo::NeuralAmpLoader::Access;

// Loading from bytes gets no size from its caller, unlike loadLibraryFile, so the inspection of
// the bytes alone picks between these two Access constants.
double sizeArgument (bool slimmable)
{
    return slimmable ? Access::sizeFromLiteParameter : Access::notSlimmable;
}

// The slot's impulse response took the load's result: on success the model goes, on a
// refusal the user reads why and the slot keeps what it had.
bool acceptImpulse (const CabImpulseAccess::LoadResult& result, Access* model)
{
    if (! result.success)
    {
        LibraryAlerts::showImpulseResponseLoadWarning (result.message);
        return false;
    }

    // Stands after the success test, so a refused impulse response leaves the model loaded. The
    // pointer is null in a slot without a model loader.
    if (model != nullptr)
        model->clearModel();
    return true;
}

} // namespace

std::optional<LoadedAssetSlot> RigSlotLoader::loadLibraryFile (const juce::File& file, AssetCategory category, AssetKind kind,
                                                               double slimmableSize) const
{
    const auto slot = slotForAsset (category, kind);
    if (slot == LoadedAssetSlot::amp)
    {
        if (access.ampModel != nullptr)
            access.ampModel->loadModelFile (file, slimmableSize);
        return slot;
    }

    const bool pedal = slot == LoadedAssetSlot::pedal;
    auto* model = pedal ? access.pedalModel : access.cabModel;
    auto* impulse = pedal ? access.pedalImpulse : access.cabImpulse;

    if (kind == AssetKind::ir)
    {
        // A slot without an impulse loader gives up here before its model is touched, and shows no
        // warning.
        if (impulse == nullptr || ! acceptImpulse (impulse->loadImpulseResponseFile (file), model))
            return std::nullopt;
    }
    else
    {
        if (impulse != nullptr)
            impulse->clearImpulseResponse();
        if (model != nullptr)
            model->loadModelFile (file, slimmableSize);
    }

    return slot;
}

std::optional<RigSlotLoader::FileLoad> RigSlotLoader::loadFileBytes (LoadedAssetSlot slot, const juce::File& file,
                                                                     const juce::String& formatWord) const
{
    if (slot == LoadedAssetSlot::amp)
    {
        // Tested before the file is read, so an impulse response meant for the amp costs no disk
        // access and changes nothing.
        if (assetKindFromText (formatWord) != AssetKind::nam)
            return std::nullopt;

        // Past the bound the bytes are cut short and parsed by nothing; the slot refuses them.
        const auto bytes = Karvo::NeuralAmpLoader::readModelFileWithinBound (file);
        if (bytes.isEmpty())
            return std::nullopt;

        const bool slimmable = isSlimmableModelData (bytes.getData(), bytes.getSize());
        const auto document = parseModelDocument (bytes);
        const auto category = readNamGearMetadata (document) == NamGearClass::fullRig ? AssetCategory::ampCabCombo : AssetCategory::amp;

        if (access.ampModel != nullptr)
            access.ampModel->loadModelData (bytes, file.getFileNameWithoutExtension(), sizeArgument (slimmable));

        return FileLoad { category, slimmable };
    }

    const bool pedal = slot == LoadedAssetSlot::pedal;
    auto* model = pedal ? access.pedalModel : access.cabModel;
    auto* impulse = pedal ? access.pedalImpulse : access.cabImpulse;
    const auto category = slotCategory (slot);

    const auto bytes = formatWord == "nam" ? Karvo::NeuralAmpLoader::readModelFileWithinBound (file)
                                            : Karvo::NeuralAmpLoader::readFileUpTo (file);
    // Comes before either clear below, so an unreadable file leaves the slot's content in place.
    if (bytes.isEmpty())
        return std::nullopt;

    // The bytes are inspected only under the word "nam"; an impulse response is reported as not
    // slimmable.
    const bool slimmable = formatWord == "nam" && isSlimmableModelData (bytes.getData(), bytes.getSize());

    if (formatWord != "ir")
    {
        if (impulse != nullptr)
            impulse->clearImpulseResponse();
        if (model != nullptr)
            model->loadModelData (bytes, file.getFileNameWithoutExtension(), sizeArgument (slimmable));
    }
    else if (impulse == nullptr
             || ! acceptImpulse (impulse->loadImpulseResponseData (bytes, file.getFileNameWithoutExtension(), juce::File()), model))
    {
        // The model is still loaded at this point, because acceptImpulse clears it only on
        // success.
        return std::nullopt;
    }

    return FileLoad { category, slimmable };
}

} // namespace Karvo::Pelorin::Tone3000
