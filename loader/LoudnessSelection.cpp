/*
 * Walks the parsed JSON of a model file from the outermost model inwards, carrying one Level from
 * step to step and overwriting the result whenever a deeper model has a usable loudness.
 * Containers pass through chooseSubmodel and layer arrays through judgeLayerArray; either can end
 * the walk early. The walk copies no JSON subtrees: it holds pointers into the caller's root,
 * which must stay unchanged until selectLoudness returns. The requested size is spent on the first
 * container, and models below it are taken at full size.
 */
#include "LoudnessSelection.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Karvo::NeuralAmpLoader
{
namespace
{
using nlohmann::json;

constexpr double loudnessFloor = -60.0;
constexpr double targetLoudness = -18.0;
constexpr double maxGainDb = 18.0;
constexpr double minGainDb = -60.0;

// Static, because callers keep references and pointers to it after the call.
const json& nullJson()
{
    static const json value;
    return value;
}

// A missing key and a non-object parent both yield the shared null, so lookups can be followed by
// a type test without throwing.
const json& member (const json& object, const char* key)
{
    if (object.is_object())
        if (const auto found = object.find (key); found != object.end())
            return *found;
    return nullJson();
}

// Unlike member(), tells an absent key from one present with a null value. In judgeLayerArray an
// absent "method" means full size, while a null one is malformed.
bool has (const json& object, const char* key)
{
    return object.is_object() && object.contains (key);
}

// One step of the walk. The pointers borrow from the root document or from nullJson(); a size
// outside [0, 1] means none was requested.
struct Level
{
    const json* metadata;
    std::string architecture;
    const json* config;
    double size;
};

// A loudness of exactly -60 is accepted; anything lower counts as no loudness at all.
std::optional<double> candidateOf (const json& metadata)
{
    const json& loudness = member (metadata, "loudness");
    if (! loudness.is_number())
        return std::nullopt;
    const double value = loudness.get<double>();
    if (! std::isfinite (value) || value < loudnessFloor)
        return std::nullopt;
    return value;
}

bool isPositiveInteger (const json& value)
{
    return value.is_number_integer() && value.get<long long>() > 0;
}

// The chosen submodel entry of a container, or null when the container is malformed or
// its last threshold is below 1.0 (either ends the walk).
const json* chooseSubmodel (const json& config, double size, bool& chosenIsLast)
{
    const json& submodels = member (config, "submodels");
    if (! submodels.is_array() || submodels.empty())
        return nullptr;

    // Every entry is checked before one is chosen, so a bad entry behind the chosen one still
    // rejects the container. Thresholds must rise strictly, because the search below takes the
    // first that exceeds the size.
    double previous = 0.0;
    for (size_t i = 0; i < submodels.size(); ++i)
    {
        const json& entry = submodels[i];
        if (! entry.is_object() || ! member (entry, "max_value").is_number() || ! member (entry, "model").is_object())
            return nullptr;
        const double maxValue = entry["max_value"].get<double>();
        if (i > 0 && ! (maxValue > previous))
            return nullptr;
        previous = maxValue;
    }

    // The last entry is the answer when no size applies or no threshold exceeds it. With
    // thresholds 0.5 and 1.0, size 0.49 picks the first, while 0.5 and 1.0 both pick the second,
    // since the comparison is strict.
    size_t chosen = submodels.size() - 1;
    if (isValidSlimmableSize (size))
        for (size_t i = 0; i < submodels.size(); ++i)
            if (submodels[i]["max_value"].get<double>() > size)
            {
                chosen = i;
                break;
            }
    if (submodels.back()["max_value"].get<double>() < 1.0)
        return nullptr;

    chosenIsLast = chosen == submodels.size() - 1;
    return &submodels[chosen];
}

enum class LayerVerdict { keepsFullSize, cutDown, malformed };

// Decides whether the size leaves one layer array with fewer channels than it was trained with,
// judging by the position of the choice rather than by the channel count itself.
LayerVerdict judgeLayerArray (const json& entry, double size)
{
    if (! entry.is_object())
        return LayerVerdict::malformed;
    const json& slimmable = member (entry, "slimmable");
    if (! slimmable.is_object())
        return LayerVerdict::keepsFullSize;

    std::string method;
    if (has (slimmable, "method"))
    {
        if (! slimmable["method"].is_string())
            return LayerVerdict::malformed;
        method = slimmable["method"].get<std::string>();
    }
    if (method.empty())
        return LayerVerdict::keepsFullSize;
    if (method != "slice_channels_uniform")
        return LayerVerdict::malformed;

    const json& channels = member (entry, "channels");
    if (! isPositiveInteger (channels))
        return LayerVerdict::malformed;
    long long n = channels.get<long long>();

    if (has (slimmable, "kwargs"))
    {
        const json& kwargs = slimmable["kwargs"];
        if (! kwargs.is_object())
            return LayerVerdict::malformed;
        if (has (kwargs, "allowed_channels"))
        {
            const json& allowed = kwargs["allowed_channels"];
            if (! allowed.is_array() || allowed.empty())
                return LayerVerdict::malformed;
            long long previous = 0;
            for (const json& count : allowed)
            {
                if (! isPositiveInteger (count) || count.get<long long>() <= previous)
                    return LayerVerdict::malformed;
                previous = count.get<long long>();
            }
            // The list must end at the full channel count, so that choosing its last position
            // means full size.
            if (previous != channels.get<long long>())
                return LayerVerdict::malformed;
            n = static_cast<long long> (allowed.size());
        }
    }

    // With allowed channels 4, 8 and 16, n is 3: size 0.5 gives index 1, below 2, so the array is
    // cut down; 0.7 gives 2 and keeps full size. Size 1.0 gives 3, past the last index, which also
    // counts as full.
    const double chosenIndex = std::floor (static_cast<double> (n) * size);
    return chosenIndex < static_cast<double> (n - 1) ? LayerVerdict::cutDown : LayerVerdict::keepsFullSize;
}

// Updates `result` as it goes, so that an exception part-way keeps what was found.
void walk (const json& root, double slimmableSize, std::optional<double>& result)
{
    // A root architecture that is no string throws here, leaving the result empty. Nested models
    // are tested before this conversion.
    Level level { &member (root, "metadata"), member (root, "architecture").get<std::string>(), &member (root, "config"),
                  slimmableSize };

    while (true)
    {
        const std::optional<double> candidate = candidateOf (*level.metadata);

        if (level.architecture == "SlimmableContainer")
        {
            bool chosenIsLast = false;
            const json* entry = chooseSubmodel (*level.config, level.size, chosenIsLast);
            if (entry == nullptr)
                return;
            // Stored before descending, so it survives if the submodel has no loudness and is
            // replaced if it has one: -20 here and -16 inside gives -16.
            if (chosenIsLast && candidate)
                result = candidate;

            const json& model = (*entry)["model"];
            if (! member (model, "architecture").is_string() || ! has (model, "config"))
                return;
            // The size -1.0 makes a nested container choose its last submodel and lets a nested
            // WaveNet skip the cut-down check.
            level = { &member (model, "metadata"), model["architecture"].get<std::string>(), &model["config"], -1.0 };
            continue;
        }

        if (level.architecture == "WaveNet" && isValidSlimmableSize (level.size))
        {
            if (! level.config->is_object())
                return;
            const json& layers = member (*level.config, "layers");
            if (layers.is_array())
            {
                // A single cut-down array is enough to withhold this model's loudness.
                bool anyCutDown = false;
                for (const json& entry : layers)
                {
                    const LayerVerdict verdict = judgeLayerArray (entry, level.size);
                    if (verdict == LayerVerdict::malformed)
                        return;
                    anyCutDown = anyCutDown || verdict == LayerVerdict::cutDown;
                }
                if (anyCutDown)
                    return;
            }
        }

        if (candidate)
            result = candidate;
        return;
    }
}

} // namespace

bool isValidSlimmableSize (double slimmableSize)
{
    // NaN fails both comparisons and so counts as no size.
    return slimmableSize >= 0.0 && slimmableSize <= 1.0;
}

std::optional<double> selectLoudness (const nlohmann::json& root, double slimmableSize)
{
    // The walk reads untrusted JSON; whatever it has found when something fails stands.
    std::optional<double> result;
    try
    {
        walk (root, slimmableSize, result);
    }
    catch (const std::exception&)
    {
    }
    return result;
}

double loudnessGainFor (std::optional<double> loudness)
{
    if (! loudness)
        return 1.0;
    // A loudness of -24 gives +6 dB, a factor of about 2.0; -50 would need +32 dB and is held at
    // +18, about 7.9.
    const double gainDb = std::clamp (targetLoudness - *loudness, minGainDb, maxGainDb);
    return std::pow (10.0, gainDb / 20.0);
}

} // namespace Karvo::NeuralAmpLoader
