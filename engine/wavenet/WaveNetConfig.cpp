/*
 * Turns a model's JSON description into the records the WaveNet constructor takes, and throws on
 * input it can't accept. The nested condition model is created first, then the layer arrays are
 * read in order, and the post-stack head comes last because it depends on the last array's head
 * size. Alternative spellings of a setting are reduced to the same lists with one element per
 * layer, matched by index. Memory for these lists is charged as reading proceeds, and the array
 * record checks their lengths once more when it is constructed.
 */
#include "WaveNetConfig.h"

#include "engine/ModelFactory.h"
#include "engine/ModelMemory.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace nam::wavenet
{
namespace
{
using json = nlohmann::json;
using activations::ActivationConfig;
using activations::ActivationType;

// A key of a layer-array object that must be present: an absent one reads as null and
// fails its conversion with the library's message.
const json& required_or_null (const json& object, const char* key)
{
    // Static because a reference to it is returned and has to outlive the call.
    static const json null;
    if (! object.is_object())
        return null;
    const auto found = object.find (key);
    return found == object.end() ? null : *found;
}

// A key that the format requires but for which the library has no natural error.
const json& required_key (const json& object, const char* key, const std::string& where)
{
    // A value that isn't an object gets the same message as a missing key.
    if (object.is_object())
    {
        const auto found = object.find (key);
        if (found != object.end())
            return *found;
    }
    throw std::runtime_error (where + " requires the key '" + key + "'");
}

bool present (const json& object, const char* key)
{
    // A key holding null counts as present here; present_and_not_null is for settings where null
    // means the same as leaving the key out.
    return object.is_object() && object.contains (key);
}

bool present_and_not_null (const json& object, const char* key)
{
    return present (object, key) && ! object.at (key).is_null();
}

// The value of key, which must be an object, for members read with operator[].
const json& sub_object (const json& entry, const char* key)
{
    // at() throws for a missing key, so callers test with present first when the key is optional.
    const auto& value = entry.at (key);
    if (! value.is_object())
        throw json::type_error::create (305, std::string ("cannot use operator[] with a string argument with ") + value.type_name(), &value);
    return value;
}

ActivationConfig default_of (ActivationType type)
{
    // Fields other than the type keep the defaults of ActivationConfig.
    ActivationConfig config;
    config.type = type;
    return config;
}

GatingMode parse_gating_mode (const std::string& name)
{
    // Names are compared exactly, so "Gated" is refused just as an unknown word is.
    if (name == "none")
        return GatingMode::none;
    if (name == "gated")
        return GatingMode::gated;
    if (name == "blended")
        return GatingMode::blended;
    throw std::runtime_error ("Invalid gating_mode: " + name);
}

// Reads one entry of the "layers" list into a LayerArrayParams. It holds the entry by reference,
// so the JSON has to outlive the reader, and it keeps the index for error messages alone. The
// private readers each return lists of layerCount elements or throw.
class LayerArrayReader
{
public:
    LayerArrayReader (const json& entry_, size_t index_) : entry (entry_), index (index_) {}

    // The text follows the index directly, so it has to bring its own separator, as in "Layer
    // array 2: kernel_sizes must be an array". Being noreturn, it can end a function that
    // otherwise returns a value.
    [[noreturn]] void fail (const std::string& text) const
    {
        throw std::runtime_error ("Layer array " + std::to_string (index) + text);
    }

    std::string size (size_t value) const { return std::to_string (value); }

    LayerArrayParams read() const
    {
        // value() uses its default for an absent key only; a key that is present but null fails
        // the conversion to int.
        const int groupsInput = entry.value ("groups_input", 1);
        const int groupsInputMixin = entry.value ("groups_input_mixin", 1);
        const int channels = required_or_null (entry, "channels").get<int>();
        // Read after channels, which is its default: without the key the layers keep their full
        // width inside.
        const int bottleneck = entry.value ("bottleneck", channels);

        Layer1x1Params layer1x1;
        if (present (entry, "layer1x1"))
        {
            // Once the object is there, both of its keys are required; without the object the
            // record's defaults stand.
            const auto& object = sub_object (entry, "layer1x1");
            layer1x1.active = required_key (object, "active", "layer1x1").get<bool>();
            layer1x1.groups = required_key (object, "groups", "layer1x1").get<int>();
        }

        const int inputSize = required_or_null (entry, "input_size").get<int>();
        const int conditionSize = required_or_null (entry, "condition_size").get<int>();

        // The kernel size and dilation of 1 are what the 'head_size' form ends up with: a head
        // convolution that looks at one frame at a time and adds nothing to the warm-up span.
        int headSize = 0, headDilation = 1, headKernelSize = 1;
        bool headBias = false;
        // The 'head' object wins if both forms are given, and head_size is then not read. A null
        // 'head' counts as absent and leads to the other form.
        if (present_and_not_null (entry, "head"))
        {
            const auto& head = entry.at ("head");
            if (! head.is_object())
                fail (": 'head' must be a JSON object");
            headSize = head.at ("out_channels").get<int>();
            headDilation = head.contains ("head_dilation") ? head.at ("head_dilation").get<int>() : 1;
            headKernelSize = head.at ("kernel_size").get<int>();
            headBias = head.at ("bias").get<bool>();
            if (headKernelSize < 1)
                fail (": head.kernel_size must be >= 1");
        }
        else
        {
            if (! present (entry, "head_size"))
                fail (": expected 'head' object with out_channels, kernel_size, and bias, or legacy 'head_size' and 'head_bias'");
            headSize = entry.at ("head_size").get<int>();
            headBias = entry.at ("head_bias").get<bool>();
        }

        // The layer count comes from the raw JSON before the dilations are converted, because the
        // lists below are measured against it and charged before they are built. A plain number
        // has size 1 here and is refused at the conversion further down.
        const size_t layerCount = present (entry, "dilations") ? entry.at ("dilations").size() : 0;
        // The reader's lists and the record's copies of them.
        charge_layer_array_record (layerCount);
        charge_layer_array_record (layerCount);
        const auto kernelSizes = read_kernel_sizes (layerCount);
        const auto activationConfigs = read_activations (layerCount);

        std::vector<GatingMode> gatingModes;
        std::vector<ActivationConfig> secondaries;
        read_gating (layerCount, gatingModes, secondaries);

        Head1x1Params head1x1;
        // Set even while head1x1 is inactive, so the record carries a usable width; LayerArray
        // takes the bottleneck as the head's input width in that case.
        head1x1.out_channels = channels;
        if (present (entry, "head1x1"))
        {
            const auto& object = sub_object (entry, "head1x1");
            head1x1.active = required_key (object, "active", "head1x1").get<bool>();
            head1x1.out_channels = required_key (object, "out_channels", "head1x1").get<int>();
            head1x1.groups = required_key (object, "groups", "head1x1").get<int>();
        }

        // Each of these keys is optional, and parse_film_params gives the record's defaults for an
        // absent one.
        const auto convPre = parse_film_params (entry, "conv_pre_film");
        const auto convPost = parse_film_params (entry, "conv_post_film");
        const auto mixinPre = parse_film_params (entry, "input_mixin_pre_film");
        const auto mixinPost = parse_film_params (entry, "input_mixin_post_film");
        const auto activationPre = parse_film_params (entry, "activation_pre_film");
        const auto activationPost = parse_film_params (entry, "activation_post_film");
        const auto layer1x1Post = parse_film_params (entry, "layer1x1_post_film");
        const auto head1x1Post = parse_film_params (entry, "head1x1_post_film");

        // Without the 1x1 convolution there is no output for this modulation to act on, so the
        // combination is refused instead of being ignored.
        if (! layer1x1.active && layer1x1Post.active)
            fail (": layer1x1_post_film cannot be active when layer1x1.active is false");

        // A missing key counted as 0 layers up to here; unless a length check has already failed,
        // converting its null stops it now.
        const auto dilations = required_or_null (entry, "dilations").get<std::vector<int>>();

        // The constructor copies the lists it is given, so for a moment both sets exist; the two
        // record charges above account for them.
        return LayerArrayParams (inputSize, conditionSize, headSize, headDilation, headKernelSize, channels, bottleneck, kernelSizes,
                                 dilations, activationConfigs, gatingModes, headBias, groupsInput, groupsInputMixin, layer1x1, head1x1,
                                 secondaries, convPre, convPost, mixinPre, mixinPost, activationPre, activationPost, layer1x1Post,
                                 head1x1Post);
    }

private:
    std::vector<int> read_kernel_sizes (size_t layerCount) const
    {
        // Exactly one of the two spellings has to be there: both are refused here, neither at the
        // end.
        const bool single = present (entry, "kernel_size");
        const bool list = present (entry, "kernel_sizes");
        if (single && list)
            fail (": only one of kernel_size (int) or kernel_sizes (array) may be provided");
        if (list)
        {
            const auto& value = entry.at ("kernel_sizes");
            if (! value.is_array())
                fail (": kernel_sizes must be an array");
            auto sizes = value.get<std::vector<int>>();
            if (sizes.size() != layerCount)
                fail (": kernel_sizes array size (" + size (sizes.size()) + ") must match dilations size (" + size (layerCount) + ")");
            return sizes;
        }
        // The single value is repeated, so kernel_size 3 with four dilations becomes 3, 3, 3, 3.
        if (single)
            return std::vector<int> (layerCount, entry.at ("kernel_size").get<int>());
        // Needs no return after it, as fail doesn't come back.
        fail (": either kernel_size (int) or kernel_sizes (array) must be provided");
    }

    std::vector<ActivationConfig> read_activations (size_t layerCount) const
    {
        const auto& value = required_or_null (entry, "activation");
        // An array gives one activation per layer and has to match the layer count; anything else
        // is parsed as a single configuration shared by the layers. The shared form is charged
        // before it is repeated, because one short entry can grow into as many copies as there are
        // layers.
        if (value.is_array())
        {
            std::vector<ActivationConfig> configs;
            for (const auto& element : value)
                configs.push_back (activations::parse_activation_config (element));
            if (configs.size() != layerCount)
                fail (": activation array size (" + size (configs.size()) + ") must match dilations size (" + size (layerCount) + ")");
            return configs;
        }
        const auto config = activations::parse_activation_config (value);
        charge_repeated (config, layerCount);
        return std::vector<ActivationConfig> (layerCount, config);
    }

    // Looks for gating_mode first, then the boolean gated, and falls back to no gating. Whichever
    // applies, both lists end up with one element per layer. They have to be empty on entry, since
    // the per-layer branch appends to them.
    void read_gating (size_t layerCount, std::vector<GatingMode>& modes, std::vector<ActivationConfig>& secondaries) const
    {
        // The Tanh entry is a filler for layers without gating, which keeps both lists aligned by
        // index. Sigmoid is the default for gated and blended layers.
        const auto tanhDefault = default_of (ActivationType::Tanh);
        const auto sigmoidDefault = default_of (ActivationType::Sigmoid);
        const bool hasSecondary = present (entry, "secondary_activation");

        if (present (entry, "gating_mode"))
        {
            const auto& value = entry.at ("gating_mode");
            if (value.is_array())
            {
                // The modes ["none", "gated"] without a secondary_activation give the secondaries
                // Tanh and Sigmoid. The list's length is compared with the layer count after the
                // loop, when the whole list has been parsed.
                for (size_t j = 0; j < value.size(); ++j)
                {
                    const auto mode = parse_gating_mode (value[j].get<std::string>());
                    modes.push_back (mode);
                    if (mode == GatingMode::none)
                        secondaries.push_back (tanhDefault);
                    else if (! hasSecondary)
                        secondaries.push_back (sigmoidDefault);
                    else
                    {
                        // A list is indexed by layer number, not by the number of gated layers so
                        // far. For ["none", "gated"] the second element is used, and the first is
                        // never parsed.
                        const auto& secondary = entry.at ("secondary_activation");
                        if (! secondary.is_array())
                        {
                            // The same value read again for every gated layer.
                            secondaries.push_back (activations::parse_activation_config (secondary));
                            charge_repeated (secondaries.back(), 1);
                        }
                        else if (secondary.size() < j + 1)
                            fail (": secondary_activation array size must be at least " + size (j + 1));
                        else
                            secondaries.push_back (activations::parse_activation_config (secondary[j]));
                    }
                }
                if (modes.size() != layerCount)
                    fail (": gating_mode array size (" + size (modes.size()) + ") must match dilations size (" + size (layerCount) + ")");
                // The loop just made sure that the list reaches the last gated layer. This also
                // refuses a list that is too long, or one cut short after that layer, so ungated
                // layers need an entry too.
                if (hasSecondary && entry.at ("secondary_activation").is_array() && entry.at ("secondary_activation").size() != layerCount)
                    fail (": secondary_activation array size (" + size (entry.at ("secondary_activation").size())
                          + ") must match dilations size (" + size (layerCount) + ")");
                return;
            }

            // A single string sets the same mode for each layer. With "none" a
            // secondary_activation is not even parsed; otherwise it is parsed once and repeated,
            // or Sigmoid takes its place.
            const auto mode = parse_gating_mode (value.get<std::string>());
            modes.assign (layerCount, mode);
            if (mode == GatingMode::none)
                secondaries.assign (layerCount, tanhDefault);
            else
            {
                const auto secondary = hasSecondary ? activations::parse_activation_config (entry.at ("secondary_activation")) : sigmoidDefault;
                charge_repeated (secondary, layerCount);
                secondaries.assign (layerCount, secondary);
            }
            return;
        }

        if (present (entry, "gated"))
        {
            // This spelling knows no blending and does not read secondary_activation: true means
            // gated with Sigmoid, false means none with the Tanh filler.
            const bool gated = entry.at ("gated").get<bool>();
            modes.assign (layerCount, gated ? GatingMode::gated : GatingMode::none);
            secondaries.assign (layerCount, gated ? sigmoidDefault : tanhDefault);
            return;
        }

        // Neither key is there, so the layers run ungated.
        modes.assign (layerCount, GatingMode::none);
        secondaries.assign (layerCount, tanhDefault);
    }

    // One configuration repeated for every layer: the reader's list and the record's copy.
    static void charge_repeated (const ActivationConfig& config, size_t layerCount)
    {
        // The 2 counts both copies, so a configuration shared by ten layers is charged twenty
        // times.
        charge_model_memory (model_bytes (activations::config_bytes (config), { 2, static_cast<std::int64_t> (layerCount) }));
    }

    const json& entry;
    size_t index;
};

std::string format_rate (double rate)
{
    // A stream prints 48000 as "48000", where std::to_string would give "48000.000000".
    std::ostringstream stream;
    stream << rate;
    return stream.str();
}

PostStackHeadParams read_post_stack_head (const json& head, int last_head_size)
{
    PostStackHeadParams params;
    // The width is fixed by the last array, so in_channels in the file is optional and serves as a
    // cross-check; null counts as not given.
    params.in_channels = last_head_size;
    if (head.is_object() && head.contains ("in_channels") && ! head.at ("in_channels").is_null())
    {
        const int value = head.at ("in_channels").get<int>();
        if (value != last_head_size)
            throw std::runtime_error ("WaveNet config: head.in_channels (" + std::to_string (value) + ") must equal last layer's head_size ("
                                      + std::to_string (last_head_size) + ")");
    }
    // These keys have no defaults: at() throws if one is missing.
    params.channels = head.at ("channels").get<int>();
    params.out_channels = head.at ("out_channels").get<int>();
    params.kernel_sizes = head.at ("kernel_sizes").get<std::vector<int>>();
    params.activation = activations::parse_activation_config (head.at ("activation"));
    // Each kernel size stands for one stage, so an empty list would describe a head without any
    // convolution.
    if (params.kernel_sizes.empty())
        throw std::runtime_error ("WaveNet config: head.kernel_sizes must be non-empty");
    return params;
}
} // namespace

// Copies its arguments into the members and then checks the lengths, so a record that was built
// has the same number of elements in each per-layer list. The layer code can index them all with
// one number. The checks repeat some of the reader's, since a record can also be built without it.
// They throw std::invalid_argument, which a handler for std::runtime_error does not catch.
LayerArrayParams::LayerArrayParams (int input_size_, int condition_size_, int head_size_, int head_dilation_, int head_kernel_size_,
                                    int channels_, int bottleneck_, const std::vector<int>& kernel_sizes_,
                                    const std::vector<int>& dilations_, const std::vector<activations::ActivationConfig>& activation_configs_,
                                    const std::vector<GatingMode>& gating_modes_, bool head_bias_, int groups_input_,
                                    int groups_input_mixin_, const Layer1x1Params& layer1x1_, const Head1x1Params& head1x1_,
                                    const std::vector<activations::ActivationConfig>& secondary_activation_configs_,
                                    const FilmParams& conv_pre_film_, const FilmParams& conv_post_film_,
                                    const FilmParams& input_mixin_pre_film_, const FilmParams& input_mixin_post_film_,
                                    const FilmParams& activation_pre_film_, const FilmParams& activation_post_film_,
                                    const FilmParams& layer1x1_post_film_, const FilmParams& head1x1_post_film_)
    : input_size (input_size_), condition_size (condition_size_), head_size (head_size_), head_dilation (head_dilation_),
      head_kernel_size (head_kernel_size_), channels (channels_), bottleneck (bottleneck_), kernel_sizes (kernel_sizes_),
      dilations (dilations_), activation_configs (activation_configs_), gating_modes (gating_modes_), head_bias (head_bias_),
      groups_input (groups_input_), groups_input_mixin (groups_input_mixin_), layer1x1 (layer1x1_), head1x1 (head1x1_),
      secondary_activation_configs (secondary_activation_configs_), conv_pre_film (conv_pre_film_), conv_post_film (conv_post_film_),
      input_mixin_pre_film (input_mixin_pre_film_), input_mixin_post_film (input_mixin_post_film_),
      activation_pre_film (activation_pre_film_), activation_post_film (activation_post_film_),
      layer1x1_post_film (layer1x1_post_film_), head1x1_post_film (head1x1_post_film_)
{
    const auto count = [] (size_t n) { return std::to_string (n); };
    const size_t layerCount = dilations.size();
    if (head_kernel_size < 1)
        throw std::invalid_argument ("LayerArrayParams: head_kernel_size must be >= 1");
    // Together with the next check this rules out an array without layers. An empty "dilations"
    // with a single kernel_size passes the reader, because repeating the value zero times gives an
    // empty list, and is refused here.
    if (kernel_sizes.empty())
        throw std::invalid_argument ("LayerArrayParams: kernel_sizes must not be empty");
    if (layerCount != kernel_sizes.size())
        throw std::invalid_argument ("LayerArrayParams: dilations size (" + count (layerCount) + ") must match kernel_sizes size ("
                                     + count (kernel_sizes.size()) + ")");
    if (activation_configs.size() != layerCount)
        throw std::invalid_argument ("LayerArrayParams: dilations size (" + count (layerCount) + ") must match activation_configs size ("
                                     + count (activation_configs.size()) + ")");
    if (gating_modes.size() != layerCount)
        throw std::invalid_argument ("LayerArrayParams: dilations size (" + count (layerCount) + ") must match gating_modes size ("
                                     + count (gating_modes.size()) + ")");
    if (secondary_activation_configs.size() != layerCount)
        throw std::invalid_argument ("LayerArrayParams: dilations size (" + count (layerCount)
                                     + ") must match secondary_activation_configs size (" + count (secondary_activation_configs.size())
                                     + ")");
}

void charge_layer_array_record (size_t layer_count)
{
    // Per layer: a kernel size and a dilation, the primary and secondary activation, and the
    // gating mode. These live in five vectors, hence the five block overheads below. A change to
    // the record's per-layer lists has to be made here too.
    constexpr size_t perLayer = 2 * sizeof (int) + 2 * sizeof (activations::ActivationConfig) + sizeof (GatingMode);
    charge_model_memory (saturating_sum ({ model_bytes (perLayer, { static_cast<std::int64_t> (layer_count) }), 5 * heap_block_overhead }));
}

FilmParams parse_film_params (const nlohmann::json& layer_array, const std::string& key)
{
    FilmParams params;
    if (! layer_array.contains (key))
        return params;
    const auto& value = layer_array.at (key);
    // An explicit false means the same as leaving the key out.
    if (value.is_boolean() && ! value.get<bool>())
        return params;
    // From here the value has to be an object, as value() throws on any other type, true and null
    // included. An empty object gives an active modulation with shift and one group.
    params.active = value.value ("active", true);
    params.shift = value.value ("shift", true);
    params.groups = value.value ("groups", 1);
    return params;
}

WaveNetConfig parse_wavenet_config (const nlohmann::json& config, double expected_sample_rate)
{
    WaveNetConfig result;

    if (present_and_not_null (config, "condition_dsp"))
    {
        result.condition_dsp = create_dsp_from_json (config.at ("condition_dsp"));
        const double conditionRate = result.condition_dsp->get_expected_sample_rate();
        // Written as a negated equality so that a NaN on either side is refused as well, because
        // NaN compares unequal to everything. The rates have to match exactly, with no tolerance.
        if (! (conditionRate == expected_sample_rate))
            throw std::runtime_error ("Condition DSP expected sample rate (" + format_rate (conditionRate)
                                      + ") doesn't match WaveNet expected sample rate (" + format_rate (expected_sample_rate) + "!\n");
    }

    const auto& layers = required_key (config, "layers", "WaveNet config");
    // The position in the list is passed along so that an error names the array it came from.
    for (size_t i = 0; i < layers.size(); ++i)
        result.layers.push_back (LayerArrayReader (layers[i], i).read());

    // Kept in step with result.head, which is filled below under the same condition; the WaveNet
    // constructor refuses a flag and a record that disagree.
    result.with_head = present_and_not_null (config, "head");
    // Required in the file, although WaveNet::read_weights later replaces it with the last value
    // of the weight list.
    result.head_scale = required_key (config, "head_scale", "WaveNet config").get<float>();
    result.in_channels = config.value ("in_channels", 1);

    // Has to come before the post-stack head is read, because layers.back() is undefined on an
    // empty list.
    if (result.layers.empty())
        throw std::runtime_error ("WaveNet config requires at least one layer array");

    if (result.with_head)
        result.head = read_post_stack_head (config.at ("head"), result.layers.back().head_size);

    return result;
}

} // namespace nam::wavenet
