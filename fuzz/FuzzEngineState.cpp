// The binary engine tree a model child of the rig's state carries (from a project or a
// preset): the rig's readers of it and the preset code's check for embedded bytes.

#include "FuzzTarget.h"

#include "presets/EmbeddedAssetData.h"
#include "rig/EngineStateTree.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    namespace tree = Karvo::Pelorin::EngineStateTree;

    tree::stateHasModelData (data, size);
    tree::readUsesLiteParameter (data, size);
    tree::readAutoPdcEstimate (data, size);
    tree::augmentEngineState (data, size, true, 0.5);

    juce::ValueTree node ("extdsp_NeuralAmpLoader");
    node.setProperty ("data", juce::var (juce::MemoryBlock (data, size)), nullptr);
    Karvo::Pelorin::hasEmbeddedData (node);
    return 0;
}
