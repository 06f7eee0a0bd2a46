/*
 * Wraps an owned network, reading its sample rate before moving it.
 */
#include "reference/SlimmableWaveNet.h"

#include <utility>

namespace reference
{
SlimmableWaveNet::SlimmableWaveNet(std::unique_ptr<Model> network)
    : Model(network->expectedSampleRate()), network_(std::move(network))
{
}
} // namespace reference
