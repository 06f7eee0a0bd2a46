#pragma once

// The pack selector of one slot, built from what the controller holds of the slot: the
// models of its local pack or TONE3000 tone, which one is selected (a step waiting for its
// deferred load, else a pack model being fetched for the slot, else the loaded one), and
// which of them a step may land on.

#include "library/LoadedAssetSlot.h"
#include "library/slots/LoadedAssetInfo.h"
#include "library/slots/LoadedAssetSelections.h"
#include "library/slots/LoadedPack.h"
#include "service/AuthState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace Karvo::Pelorin::Tone3000::PackSelections
{

// What the selector is built from, copied under the controller's lock.
struct SlotSnapshot
{
    LoadedAssetSlot slot = LoadedAssetSlot::amp;
    LoadedAssetInfo info;
    juce::String slotPath;                // the library or local-pack file the slot loaded
    std::array<juce::File, 3> slotFiles;  // what the three slots hold (pedal, amp, cab)
    AuthState authState = AuthState::signedOut;
    PendingSlotDownload pending;
    LoadedPack pack;
    int pendingIndex = -1;                // the step waiting for its deferred load
};

// [message thread] The selector of the slot's local pack; its folder is read when the pack
// lists no models.
LoadedModelPackSelection ofLocalPack (SlotSnapshot snapshot);

// [any thread] The selector of the slot's TONE3000 tone from its models as known:
// `fetching` while its list is asked for, `complete` once the service's whole list came.
LoadedModelPackSelection ofServiceTone (const SlotSnapshot& snapshot, juce::Array<Model> models, bool fetching, bool complete);

// [any thread] A cached model with the library's record of it (`fromLibrary`); a download
// still running, or its error, stays shown until the library has the file.
Model withLibraryRecord (const Model& cached, Model fromLibrary);

// [any thread] Downloaded, on disk, or downloadable because the user is (being) signed in.
bool isLoadable (const Model& model, AuthState authState);

// [any thread] Where `step` models from the selected one (round the list) lands on the
// first loadable model, the selected one itself for a step of 0; nothing when none is.
std::optional<int> steppedLoadableIndex (const LoadedModelPackSelection& selection, int step);

} // namespace Karvo::Pelorin::Tone3000::PackSelections
