/*
 * Works out which channel counts a slimmable WaveNet uses at a given size and produces the
 * matching smaller model object. routesHere decides whether a config belongs here, and the
 * constructor then checks the allowed counts for each layer array. channelsForSize turns a size
 * into one count per array, which slicedModelObject uses to rewrite both config and weights. The
 * full parameters stay unchanged throughout, because slicing needs the old and the new dimensions
 * side by side.
 */
#include "reference/SlimmableLayout.h"

#include "reference/ModelObject.h"
#include "reference/WeightSlicer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace reference
{
namespace
{
using nlohmann::json;

const char* const sliceMethod = "slice_channels_uniform";

bool hasSlimmableObject(const json& entry)
{
    return entry.is_object() && entry.contains("slimmable") && entry.at("slimmable").is_object();
}

// Returns a reference into the argument in both cases, either the nested "model" config or the
// config itself.
const json& unwrap(const json& config)
{
    return config.is_object() && config.contains("model") ? config.at("model") : config;
}

int gateFactor(GatingMode mode)
{
    return mode == GatingMode::None ? 1 : 2;
}

int filmFactor(const FilmParams& film)
{
    return film.shift ? 2 : 1;
}
} // namespace

bool SlimmableLayout::routesHere(const json& config)
{
    if (!config.is_object() || !config.contains("layers") || !config.at("layers").is_array())
        return false;
    for (const json& entry : config.at("layers"))
    {
        if (!hasSlimmableObject(entry))
            continue;
        const std::string method = entry.at("slimmable").value("method", std::string());
        // An entry with no method is passed over here, but the constructor rejects it if another
        // entry causes the config to be routed here.
        if (method.empty())
            continue;
        if (method == sliceMethod)
            return true;
        throw std::runtime_error("reference: unsupported slimmable method '" + method + "'");
    }
    return false;
}

SlimmableLayout::SlimmableLayout(const json& config) : config_(unwrap(config)), params_(parseWaveNetParams(config_))
{
    const json& layers = config_.at("layers");
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        const json& entry = layers[i];
        std::vector<int> allowed;
        if (hasSlimmableObject(entry))
        {
            const json& slimmable = entry.at("slimmable");
            const std::string method = slimmable.value("method", std::string());
            if (method != sliceMethod)
                throw std::runtime_error("reference: unsupported slimmable method '" + method + "'");
            // Without an explicit list, every count from 1 to the array's full width is allowed.
            if (slimmable.contains("kwargs") && slimmable.at("kwargs").contains("allowed_channels"))
                allowed = slimmable.at("kwargs").at("allowed_channels").get<std::vector<int>>();
            else
                for (int c = 1; c <= params_.arrays[i].channels; ++c)
                    allowed.push_back(c);
        }
        allowed_.push_back(allowed);
    }

    bool anySlimmable = false;
    for (std::size_t i = 0; i < allowed_.size(); ++i)
    {
        // An empty list marks an array of fixed width, which later methods rely on.
        const std::vector<int>& allowed = allowed_[i];
        if (allowed.empty())
            continue;
        anySlimmable = true;
        // Equal neighbours are rejected as well, so 4, 4, 8 throws.
        for (std::size_t j = 1; j < allowed.size(); ++j)
            if (allowed[j] <= allowed[j - 1])
                throw std::runtime_error("reference: allowed_channels must be sorted ascending");
        // Guarantees that the highest index selects the full width.
        if (allowed.back() != params_.arrays[i].channels)
            throw std::runtime_error("reference: the last allowed_channels entry must equal the array's channels");
    }
    if (!anySlimmable)
        throw std::runtime_error("reference: at least one layer array must have allowed_channels");
    if (params_.head)
        throw std::runtime_error("reference: a slimmable WaveNet has no post-stack head");
}

std::vector<int> SlimmableLayout::fullChannels() const
{
    std::vector<int> channels;
    for (const LayerArrayParams& array : params_.arrays)
        channels.push_back(array.channels);
    return channels;
}

std::vector<int> SlimmableLayout::channelsForSize(double size) const
{
    if (std::isnan(size))
        throw std::invalid_argument("reference: slimmable size is NaN");
    std::vector<int> channels;
    for (std::size_t i = 0; i < allowed_.size(); ++i)
    {
        const std::vector<int>& allowed = allowed_[i];
        if (allowed.empty())
        {
            channels.push_back(params_.arrays[i].channels);
            continue;
        }
        const int n = static_cast<int>(allowed.size());
        const double scaled = std::floor(n * size);
        // Splits the range 0 to 1 into n equal steps. With n = 4, size 0.5 gives index 2, size 1
        // gives 4 and is clamped to 3, and a negative size gives 0. Clamping happens in double, so
        // a huge or infinite size is never converted to int.
        const int index = scaled < 0.0 ? 0 : scaled >= n - 1 ? n - 1 : static_cast<int>(scaled);
        channels.push_back(allowed[index]);
    }
    return channels;
}

std::vector<double> SlimmableLayout::availableSizes() const
{
    std::vector<double> sizes;
    for (const std::vector<int>& allowed : allowed_)
    {
        const std::size_t n = allowed.size();
        if (n < 2)
            continue;
        // These are the points where floor(n * size) steps up: n = 4 gives 0.25, 0.5 and 0.75.
        for (std::size_t j = 1; j < n; ++j)
            sizes.push_back(static_cast<double>(j) / static_cast<double>(n));
    }
    // unique removes only adjacent duplicates, so sorting comes first. Arrays with 2 and 4 choices
    // both yield 0.5, which is kept once.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

json SlimmableLayout::slicedModelObject(const json& modelObject, const std::vector<int>& choice) const
{
    if (choice.size() != params_.arrays.size())
        throw std::invalid_argument("reference: one channel count per layer array is needed");

    json model = modelObject;
    json config = config_;
    for (json& entry : config.at("layers"))
        entry.erase("slimmable");
    model["config"] = config;
    // The full choice returns the original weights and skips the restrictions below, which apply
    // only to real slicing.
    if (choice == fullChannels())
        return model;

    const std::vector<double> full = readWeightList(modelObject);
    WeightSlicer slicer(full);
    json& layers = model["config"]["layers"];
    for (std::size_t i = 0; i < params_.arrays.size(); ++i)
    {
        const LayerArrayParams& p = params_.arrays[i];
        // The slices below describe each matrix as one ungrouped block, and the head as having one
        // column per input channel. Groups or a longer head kernel would change those shapes.
        if (p.headKernelSize != 1)
            throw std::runtime_error("reference: slimming needs head kernel size 1");
        if (p.groupsInput != 1 || p.groupsInputMixin != 1)
            throw std::runtime_error("reference: slimming needs groups_input and groups_input_mixin 1");
        if ((p.layer1x1Active && p.layer1x1Groups != 1) || (p.head1x1Active && p.head1x1Groups != 1))
            throw std::runtime_error("reference: slimming needs layer1x1 and head1x1 groups 1");
        for (const FilmParams& film : p.films)
            if (film.active && film.groups != 1)
                throw std::runtime_error("reference: slimming needs FiLM groups 1");

        const int m = p.channels;
        const int bFull = p.bottleneck;
        const int k = choice[i];
        // The bottleneck shrinks in proportion, rounded down but at least 1: with m = 16 and bFull
        // = 8, k = 6 gives 3 and k = 1 gives 0, raised to 1. Without layer1x1 it equals the
        // channel count.
        const int b = p.layer1x1Active ? std::max(1, k * bFull / m) : k;
        // Neighbouring arrays must agree: for choices 8 and 4, array 1 takes 8 inputs and array 0
        // has 4 head rows. The first input size and the last head size stay as they were, so the
        // model's outer shape is kept.
        const int inputs = i == 0 ? p.inputSize : choice[i - 1];
        const int headRows = i + 1 < params_.arrays.size() ? choice[i + 1] : p.headSize;
        const int h = p.head1x1OutChannels;
        const int headColumnsFull = p.head1x1Active ? h : bFull;
        const int headColumns = p.head1x1Active ? h : b;
        const int d = p.conditionSize;
        const auto& films = p.films;

        // From here on, the slicer calls must follow the order of the weight list, as no call
        // states a position.
        slicer.slice(p.inputSize, m, inputs, k, false);
        for (std::size_t j = 0; j < p.layerCount(); ++j)
        {
            const int g = gateFactor(p.gatingModes[j]);
            const int kernel = p.kernelSizes[j];
            // Gating doubles the output rows, and each input channel has one column per kernel
            // tap: m = 16, k = 6 and kernel 3 reduce 48 columns to 18.
            slicer.slice(m * kernel, g * bFull, k * kernel, g * b, true);
            // The condition keeps its d channels at every size, so only the rows shrink.
            slicer.slice(d, g * bFull, d, g * b, false);
            if (p.layer1x1Active)
                slicer.slice(bFull, m, b, k, true);
            if (p.head1x1Active)
                slicer.slice(bFull, h, b, h, true);
            if (films[ConvPreFilm].active)
                slicer.slice(d, m * filmFactor(films[ConvPreFilm]), d, k * filmFactor(films[ConvPreFilm]), true);
            for (const FilmPosition position : {ConvPostFilm})
                if (films[position].active)
                    slicer.slice(d, g * bFull * filmFactor(films[position]), d, g * b * filmFactor(films[position]),
                                 true);
            // Neither side of this matrix depends on the chosen width, so it is copied whole: d
            // inputs plus one bias for each row. With d = 1 and a shift, that is 2 * 1 * 2 = 4
            // values.
            if (films[InputMixinPreFilm].active)
                slicer.copy(static_cast<std::size_t>(d + 1) * d * filmFactor(films[InputMixinPreFilm]));
            for (const FilmPosition position : {InputMixinPostFilm, ActivationPreFilm})
                if (films[position].active)
                    slicer.slice(d, g * bFull * filmFactor(films[position]), d, g * b * filmFactor(films[position]),
                                 true);
            // The gate factor is absent here: this modulation spans the bottleneck width alone.
            if (films[ActivationPostFilm].active)
                slicer.slice(d, bFull * filmFactor(films[ActivationPostFilm]), d,
                             b * filmFactor(films[ActivationPostFilm]), true);
            if (films[Layer1x1PostFilm].active && p.layer1x1Active)
                slicer.slice(d, m * filmFactor(films[Layer1x1PostFilm]), d, k * filmFactor(films[Layer1x1PostFilm]),
                             true);
            if (films[Head1x1PostFilm].active && p.head1x1Active)
                slicer.copy(static_cast<std::size_t>(d + 1) * h * filmFactor(films[Head1x1PostFilm]));
        }
        // With head1x1 the column count is its fixed output width; otherwise it follows the
        // reduced bottleneck.
        slicer.slice(headColumnsFull, p.headSize, headColumns, headRows, p.headBias);

        json& entry = layers[i];
        entry["input_size"] = inputs;
        entry["channels"] = k;
        entry["bottleneck"] = b;
        // The new head width goes into whichever form the config already uses.
        if (entry.contains("head") && !entry.at("head").is_null())
            entry["head"]["out_channels"] = headRows;
        else
            entry["head_size"] = headRows;
    }
    slicer.copy(1); // head_scale
    model["weights"] = slicer.result();
    return model;
}
} // namespace reference
