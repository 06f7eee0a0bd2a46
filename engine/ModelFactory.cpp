/*
 * Turns a parsed model object into a running DSP. create_dsp_from_json checks version and nesting,
 * gathers the keys into a ModelData and hands it to create_dsp_from_model_data, which reads the
 * metadata, checks the numbers, finds the architecture's parser and builds the network under one
 * memory scope. The parsers sit in a process-wide registry filled while the program loads; it has
 * no lock, so parsers must be added before other threads build models.
 */
#include "ModelFactory.h"

#include "ConfigBounds.h"
#include "ModelMemory.h"

#include "activations/Activation.h"
#include "container/ContainerConfig.h"
#include "convnet/ConvNetConfig.h"
#include "lstm/LSTMConfig.h"
#include "wavenet/FamilyParser.h"

#include <stdexcept>
#include <unordered_map>

namespace nam
{
namespace
{
std::unordered_map<std::string, ConfigParserFunction>& parser_registry()
{
    // Made on first use, so a registration from another source file's static initialiser finds it
    // ready whatever the initialisation order.
    static std::unordered_map<std::string, ConfigParserFunction> registry;
    return registry;
}

const nlohmann::json& required_key (const nlohmann::json& model, const char* key)
{
    if (! model.is_object())
        return model.at ("version"); // the library's type error, at the first key read
    const auto found = model.find (key);
    if (found == model.end())
        throw std::runtime_error (std::string ("Model object is missing its \"") + key + "\" key.");
    return *found;
}

// Runs the static initialiser when the program is loaded.
const bool registriesInitialised = []
{
    // An exception that leaves a static initialiser ends the program, so the names registered here
    // must be unique.
    initialiseRegistries();
    return true;
}();
} // namespace

double read_sample_rate (const nlohmann::json& model)
{
    // A missing key gives -1.0, but a present value that is no number, null included, throws the
    // library's type error.
    if (! model.is_object() || ! model.contains ("sample_rate"))
        return -1.0;
    return model["sample_rate"].get<double>();
}

std::optional<double> read_metadata_value (const ModelData& model_data, const std::string& key)
{
    const auto& metadata = model_data.metadata;
    if (! metadata.is_object())
        return std::nullopt;
    const auto found = metadata.find (key);
    if (found == metadata.end() || found->is_null())
        return std::nullopt;
    if (! found->is_number())
        throw nlohmann::json::type_error::create (302, "type must be number, but is " + std::string (found->type_name()), &*found);
    return found->get<double>();
}

void register_config_parser (const std::string& architecture, ConfigParserFunction parser)
{
    auto& registry = parser_registry();
    if (registry.count (architecture) != 0)
        throw std::runtime_error ("Config parser already registered for: " + architecture);
    registry.emplace (architecture, std::move (parser));
}

void initialiseRegistries()
{
    activations::initialise_activation_registry();
    // A second call of this function throws, because the parser names are already taken.
    register_config_parser ("SlimmableContainer", container::parse_container_config);
    register_config_parser ("ConvNet", convnet::parse_convnet_config);
    register_config_parser ("LSTM", lstm::parse_lstm_config);
    register_config_parser ("WaveNet", wavenet::parse_wavenet_family_config);
}

std::unique_ptr<DSP> create_dsp_from_json (const nlohmann::json& model)
{
    check_model_version (required_key (model, "version").get<std::string>());
    // Copying a JSON tree recurses once per level, so the depth is judged before config is copied
    // below.
    check_model_nesting (model);
    required_key (model, "architecture");
    nlohmann::json config = required_key (model, "config");

    if (! model.contains ("weights"))
        throw std::runtime_error ("Corrupted model file is missing weights.");

    ModelData data;
    data.weights = model["weights"].get<std::vector<float>>();
    data.version = model["version"].get<std::string>();
    data.architecture = model["architecture"].get<std::string>();
    data.config = std::move (config);
    // Absent metadata becomes a null value, for which the build reads no levels.
    data.metadata = model.contains ("metadata") ? model["metadata"] : nlohmann::json();
    data.expected_sample_rate = read_sample_rate (model);
    return create_dsp_from_model_data (data);
}

std::unique_ptr<DSP> create_dsp_from_model_data (ModelData model_data)
{
    (void) registriesInitialised;
    check_model_version (model_data.version);

    std::optional<double> loudness, inputLevel, outputLevel;
    if (! model_data.metadata.is_null())
    {
        // Read before the build, so a value of the wrong type throws before the network is made;
        // applied at the end, once there is a model to hold them.
        loudness = read_metadata_value (model_data, "loudness");
        inputLevel = read_metadata_value (model_data, "input_level_dbu");
        outputLevel = read_metadata_value (model_data, "output_level_dbu");
    }

    check_model_sample_rate (model_data.expected_sample_rate);
    check_config_numbers (model_data.config);

    const auto& registry = parser_registry();
    const auto parser = registry.find (model_data.architecture);
    if (parser == registry.end())
        throw std::runtime_error ("No config parser registered for architecture: " + model_data.architecture);

    // Everything the file's sizes make the engine allocate, nested models included, is
    // judged against one bound; the model keeps the total for its sizings.
    const ModelMemoryScope build;
    auto config = parser->second (model_data.config, model_data.expected_sample_rate);
    // The weights are moved out, so model_data.weights must not be read after this line.
    auto dsp = config->create (std::move (model_data.weights), model_data.expected_sample_rate);
    // A nested model stores its own share only: with 10 MB charged by the parent so far and 2 MB
    // by the nested build, it keeps 2 MB.
    dsp->set_build_bytes (build.charged());

    if (loudness)
        dsp->set_loudness (*loudness);
    if (inputLevel)
        dsp->set_input_level (*inputLevel);
    if (outputLevel)
        dsp->set_output_level (*outputLevel);
    return dsp;
}

} // namespace nam
