#include "A2Shape.h"

#include "A2FastModel.h"
#include "engine/WarmUpWork.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

// The shape test answers false for every mismatch and leaves the reading of keys to the
// JSON library's reads with a default, so a key of the wrong type raises the library's
// own error exactly as the general reader would. Keys it does not name are not looked at.

namespace nam::wavenet::a2_fast
{
namespace
{

using json = nlohmann::json;

constexpr const char* film_keys[] = {
    "conv_pre_film", "conv_post_film", "input_mixin_pre_film", "input_mixin_post_film",
    "activation_pre_film", "activation_post_film", "layer1x1_post_film", "head1x1_post_film",
};

bool is_absent_or_null (const json& object, const char* key)
{
    const auto found = object.find (key);
    return found == object.end() || found->is_null();
}

// A JSON integer (signed or unsigned, never floating point) of exactly this value.
bool is_integer_equal_to (const json& value, int expected)
{
    if (value.is_number_unsigned())
        return expected >= 0 && value.get<std::uint64_t>() == static_cast<std::uint64_t> (expected);
    if (value.is_number_integer())
        return value.get<std::int64_t>() == expected;
    return false;
}

// The key holds an array of exactly the table's integers.
bool holds_integer_table (const json& array, const char* key, const std::array<int, a2_layer_count>& table)
{
    const auto found = array.find (key);
    if (found == array.end() || ! found->is_array() || found->size() != table.size())
        return false;
    for (size_t layer = 0; layer < table.size(); ++layer)
        if (! is_integer_equal_to ((*found)[layer], table[layer]))
            return false;
    return true;
}

bool has_a2_activations (const json& array)
{
    const auto found = array.find ("activation");
    if (found == array.end() || ! found->is_array() || found->size() != a2_layer_count)
        return false;
    for (const auto& entry : *found)
    {
        if (! entry.is_object() || entry.value ("type", std::string()) != "LeakyReLU")
            return false;
        // The fast model runs the constant 0.01; accept what a file writes for it.
        const float slope = entry.value ("negative_slope", 0.0f);
        if (! (std::fabs (slope + (-0.01f)) <= 1e-7f))
            return false;
    }
    return true;
}

// Absent, null, or an array of a2_layer_count entries that all pass; the entries are
// examined before the count.
template <typename EntryTest>
bool is_absent_or_per_layer (const json& array, const char* key, EntryTest entryPasses)
{
    const auto found = array.find (key);
    if (found == array.end() || found->is_null())
        return true;
    if (! found->is_array())
        return false;
    for (const auto& entry : *found)
        if (! entryPasses (entry))
            return false;
    return found->size() == a2_layer_count;
}

bool has_no_gating (const json& array)
{
    if (! is_absent_or_per_layer (array, "gating_mode", [] (const json& entry) { return entry.is_string() && entry.get_ref<const std::string&>() == "none"; }))
        return false;
    const auto gated = array.find ("gated");
    if (gated != array.end() && gated->is_boolean() && gated->get<bool>())
        return false;
    return is_absent_or_per_layer (array, "secondary_activation", [] (const json& entry) { return entry.is_null(); });
}

bool has_a2_one_by_ones (const json& array)
{
    const auto head1x1 = array.find ("head1x1");
    if (head1x1 != array.end() && head1x1->is_object() && head1x1->value ("active", false))
        return false;

    const auto layer1x1 = array.find ("layer1x1");
    return layer1x1 != array.end() && layer1x1->is_object()
           && layer1x1->value ("active", false)
           && layer1x1->value ("groups", 1) == 1;
}

bool has_a2_array_head (const json& array)
{
    const auto head = array.find ("head");
    return head != array.end() && head->is_object()
           && head->value ("out_channels", 0) == 1
           && head->value ("kernel_size", 0) == 16
           && head->value ("head_dilation", 1) == 1
           && head->value ("bias", false);
}

bool has_no_film (const json& array)
{
    for (const char* key : film_keys)
    {
        const auto found = array.find (key);
        if (found == array.end() || found->is_null())
            continue;
        if (found->is_boolean())
        {
            if (found->get<bool>())
                return false;
        }
        else if (found->is_object())
        {
            // An object without "active" is an active block to the general reader, whose
            // weights the list then carries: leave such configs to the general model.
            if (found->value ("active", true))
                return false;
        }
        else
        {
            return false;
        }
    }
    return true;
}

class A2FastConfig final : public ModelConfig
{
public:
    explicit A2FastConfig (int channelCount) : channels (channelCount) {}

    // Builds A2FastModel<3> or <8>; the weight list is released before this returns.
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override
    {
        // The shape is fixed and warms up far below the bound (WarmUpWork.h); a model
        // conditioned on this one counts its cost a frame.
        const auto frameCost = frame_multiply_adds (weights.size(), a2_layer_count + 2);
        auto model = make_a2_fast_model (channels, std::move (weights), expected_sample_rate);
        model->set_warm_up_work (frameCost, check_warm_up_work (static_cast<std::uint64_t> (model->warm_up_sample_count()), frameCost));
        return model;
    }

private:
    int channels;
};

} // namespace

bool matches_a2_shape (const json& config, int* channels_out)
{
    if (! config.is_object())
        return false;
    const auto layers = config.find ("layers");
    if (layers == config.end() || ! layers->is_array() || layers->size() != 1)
        return false;
    const json& array = (*layers)[0];

    if (! is_absent_or_null (config, "head") || ! is_absent_or_null (config, "condition_dsp"))
        return false;
    // Only the presence and type of the scale matter: the model reads its scale from the weights.
    const auto headScale = config.find ("head_scale");
    if (headScale == config.end() || ! headScale->is_number())
        return false;
    if (config.value ("in_channels", 1) != 1)
        return false;

    if (array.value ("input_size", 0) != 1 || array.value ("condition_size", 0) != 1)
        return false;
    // "bottleneck" defaults to 0 here, not to the channel count: A2 files always state it.
    const int channels = array.value ("channels", 0);
    if (channels != array.value ("bottleneck", 0) || (channels != 8 && channels != 3))
        return false;

    if (! holds_integer_table (array, "kernel_sizes", a2_kernel_sizes)
        || ! holds_integer_table (array, "dilations", a2_dilations)
        || ! has_a2_activations (array)
        || ! has_no_gating (array)
        || ! has_a2_one_by_ones (array)
        || ! has_a2_array_head (array)
        || ! has_no_film (array))
        return false;

    if (array.value ("groups_input", 1) != 1 || array.value ("groups_input_mixin", 1) != 1)
        return false;
    if (! is_absent_or_null (array, "slimmable"))
        return false;

    if (channels_out != nullptr)
        *channels_out = channels;
    return true;
}

std::unique_ptr<ModelConfig> create_a2_fast_config (const json& config)
{
    int channels = 0;
    if (! matches_a2_shape (config, &channels))
        throw std::runtime_error ("create_a2_fast_config: config does not match A2 shape");
    return std::make_unique<A2FastConfig> (channels);
}

} // namespace nam::wavenet::a2_fast
