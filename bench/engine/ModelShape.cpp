/*
 * Counts a model's multiply-adds from its JSON config alone, choosing one of three counters by the
 * architecture name. Each counter walks the layers and adds inputs times outputs for every matrix,
 * times the kernel length for convolutions and divided by the group count where the config gives
 * one. Biases are not counted. No state is kept between calls, so the same config always gives the
 * same figure.
 */
#include "ModelShape.h"

#include <stdexcept>

namespace bench
{
namespace
{
using json = nlohmann::json;

// Gives 2 for a gated layer, whose convolution and condition mix-in must produce twice the
// bottleneck's rows, and 1 otherwise. A gating_mode entry wins over the gated flag.
int gateFactor (const json& array, size_t layer)
{
    if (array.contains ("gating_mode"))
    {
        const auto& mode = array["gating_mode"];
        const std::string name = mode.is_array() ? mode[layer].get<std::string>() : mode.get<std::string>();
        return name == "none" ? 1 : 2;
    }
    return array.value ("gated", false) ? 2 : 1;
}

double waveNetMacs (const json& config)
{
    double macs = 0.0;
    for (const auto& array : config["layers"])
    {
        const double in = array["input_size"], cond = array["condition_size"], ch = array["channels"];
        const double b = array.value ("bottleneck", array["channels"].get<int>());
        const double groupsInput = array.value ("groups_input", 1), groupsMixin = array.value ("groups_input_mixin", 1);
        // The defaults differ: a missing layer1x1 counts as active, a missing head1x1 as inactive.
        const bool layer1x1 = ! array.contains ("layer1x1") || array["layer1x1"].value ("active", true);
        const bool head1x1 = array.contains ("head1x1") && array["head1x1"].value ("active", false);
        const double head1x1Out = head1x1 ? array["head1x1"]["out_channels"].get<double>() : b;
        const auto& dilations = array["dilations"];
        macs += in * ch;
        for (size_t j = 0; j < dilations.size(); ++j)
        {
            const double k = array.contains ("kernel_sizes") ? array["kernel_sizes"][j].get<double>() : array["kernel_size"].get<double>();
            const double rows = gateFactor (array, j) * b;
            // With k = 3, 16 channels, a gated bottleneck of 16, one condition channel and no
            // grouping, rows is 32 and this adds 3 * 16 * 32 + 32 = 1568.
            macs += k * ch * rows / groupsInput + cond * rows / groupsMixin;
            if (layer1x1)
                macs += b * ch;
            if (head1x1)
                macs += b * head1x1Out;
        }
        // Added once per array, after its layers; the plain head_size form counts as a kernel of
        // 1.
        const double headSize = array.contains ("head") ? array["head"]["out_channels"].get<double>() : array["head_size"].get<double>();
        const double headKernel = array.contains ("head") ? array["head"]["kernel_size"].get<double>() : 1.0;
        macs += headKernel * head1x1Out * headSize;
    }
    return macs;
}
double lstmMacs (const json& config)
{
    const double layers = config["num_layers"], input = config["input_size"], hidden = config["hidden_size"];
    const double out = config.value ("out_channels", 1);
    double macs = 0.0;
    // Only the first layer reads the model's input; later ones read the hidden state below. One
    // layer with input 1 and hidden size 16 gives 64 * 17 = 1088, and the head adds 16 for one
    // output.
    for (int layer = 0; layer < static_cast<int> (layers); ++layer)
        macs += 4.0 * hidden * ((layer == 0 ? input : hidden) + hidden);
    return macs + hidden * out;
}

double convNetMacs (const json& config)
{
    const double channels = config["channels"], groups = config.value ("groups", 1);
    const double in = config.value ("in_channels", 1), out = config.value ("out_channels", 1);
    double macs = 0.0;
    // Only the length of the dilations list matters, since dilation spreads the taps without
    // adding any.
    for (size_t block = 0; block < config["dilations"].size(); ++block)
        macs += 2.0 * (block == 0 ? in : channels) * channels / groups;
    return macs + channels * out;
}
} // namespace

double multiplyAddsPerSample (const json& modelObject)
{
    const auto architecture = modelObject["architecture"].get<std::string>();
    if (architecture == "WaveNet")
        return waveNetMacs (modelObject["config"]);
    if (architecture == "LSTM")
        return lstmMacs (modelObject["config"]);
    if (architecture == "ConvNet")
        return convNetMacs (modelObject["config"]);
    throw std::runtime_error ("no shape count for architecture " + architecture);
}

} // namespace bench
