#include "service/SavedToneLibrary.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

class EmptyLibrary final : public SavedToneLibrary
{
public:
    SavedToneLists collectLibraryTones (const juce::String&, bool, ModelCollection) override { return {}; }
    bool hasAssetsInCollection (ModelCollection) override { return false; }
    SavedToneLists loadRecentPacks (const juce::String&, bool, bool) override { return {}; }
};

} // namespace

std::unique_ptr<SavedToneLibrary> SavedToneLibrary::makeEmpty()
{
    return std::make_unique<EmptyLibrary>();
}

} // namespace Karvo::Pelorin::Tone3000
