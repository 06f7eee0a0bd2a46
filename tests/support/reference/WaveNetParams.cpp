/*
 * Turns a WaveNet JSON config into a checked parameter structure. Control starts in
 * parseWaveNetParams, which parses the layer arrays first and then the optional post-stack head,
 * because the head takes its input size from the last array. Within an array the dilations list
 * sets the layer count, and settings such as kernel sizes and activations are either one value
 * repeated per layer or a list of that length. Checks made here throw std::runtime_error, while at
 * and get raise the JSON library's own exceptions for missing or wrongly typed values.
 */
#include "reference/WaveNetParams.h"

#include <stdexcept>

namespace reference
{
namespace
{
using nlohmann::json;

// Integers convert as the JSON library converts numbers (floats truncate, booleans are 0/1).
int requiredInt(const json& object, const char* key)
{
    // Testing first makes a missing key report its name in a std::runtime_error; a value that is
    // not a number still fails in get.
    if (!object.contains(key))
        throw std::runtime_error(std::string("reference: missing key \"") + key + "\"");
    return object.at(key).get<int>();
}

GatingMode parseGatingMode(const json& value)
{
    const std::string mode = value.get<std::string>();
    if (mode == "none")
        return GatingMode::None;
    if (mode == "gated")
        return GatingMode::Gated;
    if (mode == "blended")
        return GatingMode::Blended;
    throw std::runtime_error("reference: invalid gating_mode: " + mode);
}

// A missing key and a literal false both leave the defaults of FilmParams. An object counts as
// active unless it says otherwise, and a literal true is rejected because it carries no settings
// object.
FilmParams parseFilm(const json& entry, const char* key)
{
    FilmParams film;
    if (!entry.contains(key))
        return film;
    const json& value = entry.at(key);
    if (value.is_boolean() && !value.get<bool>())
        return film;
    if (!value.is_object())
        throw std::runtime_error(std::string("reference: FiLM key \"") + key + "\" must be false or an object");
    film.active = value.value("active", true);
    film.shift = value.value("shift", true);
    film.groups = value.value("groups", 1);
    return film;
}

// Fills gatingModes and secondaryActivations with one entry per layer, so that WaveNetLayer can
// index both by j. The key gating_mode wins over gated, and with neither the layers are ungated.
// Both lists must be empty on entry, since the array form appends to them.
void parseGating(const json& entry, std::size_t layers, LayerArrayParams& p, const std::string& where)
{
    const Activation tanhDefault = Activation::ofType(Activation::Type::Tanh);
    const Activation sigmoidDefault = Activation::ofType(Activation::Type::Sigmoid);
    const bool hasSecondary = entry.contains("secondary_activation");

    if (entry.contains("gating_mode"))
    {
        const json& gating = entry.at("gating_mode");
        if (gating.is_string())
        {
            const GatingMode mode = parseGatingMode(gating);
            p.gatingModes.assign(layers, mode);
            // In mode none the tanh is a placeholder that keeps the list at full length;
            // WaveNetLayer does not apply it.
            Activation secondary = tanhDefault;
            if (mode != GatingMode::None)
                secondary = hasSecondary ? Activation::parse(entry.at("secondary_activation")) : sigmoidDefault;
            p.secondaryActivations.assign(layers, secondary);
            return;
        }
        if (!gating.is_array())
            throw std::runtime_error(where + ": gating_mode must be a string or an array");
        for (std::size_t j = 0; j < gating.size(); ++j)
        {
            const GatingMode mode = parseGatingMode(gating[j]);
            p.gatingModes.push_back(mode);
            if (mode == GatingMode::None)
                p.secondaryActivations.push_back(tanhDefault);
            else if (hasSecondary && entry.at("secondary_activation").is_array())
            {
                const json& list = entry.at("secondary_activation");
                // The length check against layers comes only after the loop, so this one keeps
                // list[j] within bounds.
                if (list.size() < j + 1)
                    throw std::runtime_error(where + ": secondary_activation array too short");
                p.secondaryActivations.push_back(Activation::parse(list[j]));
            }
            else if (hasSecondary)
                p.secondaryActivations.push_back(Activation::parse(entry.at("secondary_activation")));
            else
                p.secondaryActivations.push_back(sigmoidDefault);
        }
        if (p.gatingModes.size() != layers)
            throw std::runtime_error(where + ": gating_mode array size must match dilations size");
        // Layers with mode none skip the check in the loop, so a one-entry list for modes gated,
        // none gets through it and is refused here, where two layers need two entries.
        if (hasSecondary && entry.at("secondary_activation").is_array() &&
            entry.at("secondary_activation").size() != layers)
            throw std::runtime_error(where + ": secondary_activation array size must match dilations size");
        return;
    }
    // On this path secondary_activation is not consulted: gated layers get sigmoid.
    if (entry.contains("gated"))
    {
        const bool gated = entry.at("gated").get<bool>();
        p.gatingModes.assign(layers, gated ? GatingMode::Gated : GatingMode::None);
        p.secondaryActivations.assign(layers, gated ? sigmoidDefault : tanhDefault);
        return;
    }
    p.gatingModes.assign(layers, GatingMode::None);
    p.secondaryActivations.assign(layers, tanhDefault);
}

// Reads one entry of the layers list. The index serves only to name the array in error messages.
LayerArrayParams parseLayerArray(const json& entry, std::size_t index)
{
    const std::string where = "reference: layer array " + std::to_string(index);
    if (!entry.is_object())
        throw std::runtime_error(where + " is not an object");

    LayerArrayParams p;
    p.groupsInput = entry.value("groups_input", 1);
    p.groupsInputMixin = entry.value("groups_input_mixin", 1);
    p.channels = requiredInt(entry, "channels");
    // The bottleneck falls back to channels, so channels has to be read first.
    p.bottleneck = entry.value("bottleneck", p.channels);
    if (entry.contains("layer1x1"))
    {
        // Once the layer1x1 object is present, both of its keys are required, even when active is
        // false.
        const json& layer1x1 = entry.at("layer1x1");
        p.layer1x1Active = layer1x1.at("active").get<bool>();
        p.layer1x1Groups = layer1x1.at("groups").get<int>();
    }
    p.inputSize = requiredInt(entry, "input_size");
    p.conditionSize = requiredInt(entry, "condition_size");

    // The head convolution can be described by a head object or by the flat keys head_size and
    // head_bias. A null head counts as absent, and the flat form leaves kernel size and dilation
    // at the defaults of LayerArrayParams.
    if (entry.contains("head") && !entry.at("head").is_null())
    {
        const json& head = entry.at("head");
        if (!head.is_object())
            throw std::runtime_error(where + ": 'head' must be a JSON object");
        p.headSize = head.at("out_channels").get<int>();
        p.headDilation = head.value("head_dilation", 1);
        p.headKernelSize = head.at("kernel_size").get<int>();
        p.headBias = head.at("bias").get<bool>();
    }
    else
    {
        if (!entry.contains("head_size"))
            throw std::runtime_error(where + ": no 'head' object and no legacy 'head_size'");
        p.headSize = entry.at("head_size").get<int>();
        p.headBias = entry.at("head_bias").get<bool>();
    }
    if (p.headKernelSize < 1)
        throw std::runtime_error(where + ": head kernel size must be >= 1");

    if (!entry.contains("dilations") || !entry.at("dilations").is_array())
        throw std::runtime_error(where + ": dilations must be an array");
    p.dilations = entry.at("dilations").get<std::vector<int>>();
    // This count is the length that the per-layer lists below are checked against or filled to.
    const std::size_t layers = p.dilations.size();
    if (layers == 0)
        throw std::runtime_error(where + ": dilations must not be empty");

    // Exactly one of the two keys must be given. A kernel_size of 3 with dilations 1, 2, 4 becomes
    // 3, 3, 3.
    const bool hasKernelSize = entry.contains("kernel_size");
    const bool hasKernelSizes = entry.contains("kernel_sizes");
    if (hasKernelSize && hasKernelSizes)
        throw std::runtime_error(where + ": only one of kernel_size or kernel_sizes may be provided");
    if (hasKernelSizes)
    {
        if (!entry.at("kernel_sizes").is_array())
            throw std::runtime_error(where + ": kernel_sizes must be an array");
        p.kernelSizes = entry.at("kernel_sizes").get<std::vector<int>>();
        if (p.kernelSizes.size() != layers)
            throw std::runtime_error(where + ": kernel_sizes array size must match dilations size");
    }
    else if (hasKernelSize)
        p.kernelSizes.assign(layers, entry.at("kernel_size").get<int>());
    else
        throw std::runtime_error(where + ": either kernel_size or kernel_sizes must be provided");

    if (!entry.contains("activation"))
        throw std::runtime_error(where + ": missing activation");
    const json& activation = entry.at("activation");
    // An array is read as one activation per layer, so a one-entry array does not spread over
    // several layers.
    if (activation.is_array())
    {
        for (const json& each : activation)
            p.activations.push_back(Activation::parse(each));
        if (p.activations.size() != layers)
            throw std::runtime_error(where + ": activation array size must match dilations size");
    }
    else
        p.activations.assign(layers, Activation::parse(activation));

    parseGating(entry, layers, p, where);

    // Set before the optional block so that the output count is defined without head1x1. If the
    // object is present, its three keys are all required and out_channels replaces this value.
    p.head1x1OutChannels = p.channels;
    if (entry.contains("head1x1"))
    {
        const json& head1x1 = entry.at("head1x1");
        p.head1x1Active = head1x1.at("active").get<bool>();
        p.head1x1OutChannels = head1x1.at("out_channels").get<int>();
        p.head1x1Groups = head1x1.at("groups").get<int>();
    }
    // The same index picks the key and the slot, which ties the order of filmKeys to FilmPosition.
    for (std::size_t position = 0; position < FilmPositionCount; ++position)
        p.films[position] = parseFilm(entry, filmKeys()[position]);
    return p;
}

// The input size comes from the last layer array; in_channels in the config is optional and serves
// only as a cross-check. A null value is treated as not given.
PostStackHeadParams parsePostStackHead(const json& head, int lastHeadSize)
{
    PostStackHeadParams p;
    p.inChannels = lastHeadSize;
    if (!head.is_object())
        throw std::runtime_error("reference: post-stack head must be an object");
    if (head.contains("in_channels") && !head.at("in_channels").is_null() &&
        head.at("in_channels").get<int>() != lastHeadSize)
        throw std::runtime_error("reference: head.in_channels must equal the last layer array's head_size");
    p.channels = head.at("channels").get<int>();
    p.outChannels = head.at("out_channels").get<int>();
    p.kernelSizes = head.at("kernel_sizes").get<std::vector<int>>();
    p.activation = Activation::parse(head.at("activation"));
    if (p.kernelSizes.empty())
        throw std::runtime_error("reference: head.kernel_sizes must be non-empty");
    return p;
}
} // namespace

// The order must match the FilmPosition values, because WaveNetLayer also uses a position to index
// this list when it names weights. The array is a function-local static, so the returned reference
// stays valid after the call.
const std::array<const char*, FilmPositionCount>& filmKeys()
{
    static const std::array<const char*, FilmPositionCount> keys{
        "conv_pre_film",       "conv_post_film",       "input_mixin_pre_film", "input_mixin_post_film",
        "activation_pre_film", "activation_post_film", "layer1x1_post_film",   "head1x1_post_film",
    };
    return keys;
}

WaveNetParams parseWaveNetParams(const json& config)
{
    if (!config.is_object())
        throw std::runtime_error("reference: WaveNet config must be an object");
    WaveNetParams params;
    // The nested model is kept as raw JSON and is not checked here.
    if (config.contains("condition_dsp") && !config.at("condition_dsp").is_null())
        params.conditionDsp = config.at("condition_dsp");

    if (!config.contains("layers") || !config.at("layers").is_array())
        throw std::runtime_error("reference: WaveNet config needs a \"layers\" array");
    const json& layers = config.at("layers");
    for (std::size_t i = 0; i < layers.size(); ++i)
        params.arrays.push_back(parseLayerArray(layers[i], i));
    // An empty list must stop here, since the head parsing below calls back() on it and
    // WaveNet::run calls front() on the arrays built from it.
    if (params.arrays.empty())
        throw std::runtime_error("reference: WaveNet config requires at least one layer array");

    if (!config.contains("head_scale"))
        throw std::runtime_error("reference: WaveNet config needs \"head_scale\"");
    // Going through float gives the value single-precision rounding before it is widened: 0.02
    // becomes about 0.01999999955.
    params.headScale = static_cast<double>(config.at("head_scale").get<float>());
    params.inChannels = config.value("in_channels", 1);

    // A null head means the same as no head, leaving params.head empty so that WaveNet returns the
    // scaled head output directly.
    if (config.contains("head") && !config.at("head").is_null())
        params.head = parsePostStackHead(config.at("head"), params.arrays.back().headSize);
    return params;
}
} // namespace reference
