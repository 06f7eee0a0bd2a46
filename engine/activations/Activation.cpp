/*
 * Turns the activation entry of a model's JSON into a shared object that can be applied to data.
 * Parsing resolves the name through one table and gathers parameters into an ActivationConfig, and
 * make_activation then either hands out an object from the process-wide registry or builds a new
 * one. Optional fields carry the difference between a parameter that was given and one left out,
 * and that decides between sharing and building for LeakyReLU. Both tables are built on first use
 * and only read afterwards.
 */
#include "Activation.h"

#include "ActivationKinds.h"

#include "engine/ModelMemory.h"

#include <stdexcept>
#include <string>
#include <unordered_map>

namespace nam::activations
{
namespace
{
// Matching is exact and case-sensitive. The two spellings of LeakyHardtanh give the same type, so
// later code sees no difference between them.
const std::unordered_map<std::string, ActivationType>& name_table()
{
    static const std::unordered_map<std::string, ActivationType> table {
        { "Tanh", ActivationType::Tanh },
        { "Hardtanh", ActivationType::Hardtanh },
        { "Fasttanh", ActivationType::Fasttanh },
        { "ReLU", ActivationType::ReLU },
        { "LeakyReLU", ActivationType::LeakyReLU },
        { "PReLU", ActivationType::PReLU },
        { "Sigmoid", ActivationType::Sigmoid },
        { "SiLU", ActivationType::SiLU },
        { "Hardswish", ActivationType::Hardswish },
        { "LeakyHardtanh", ActivationType::LeakyHardtanh },
        { "LeakyHardTanh", ActivationType::LeakyHardtanh },
        { "Softsign", ActivationType::Softsign },
    };
    return table;
}

ActivationType look_up_type (const std::string& name)
{
    const auto& table = name_table();
    const auto found = table.find (name);
    if (found == table.end())
        throw std::runtime_error ("Unknown activation type: " + name);
    return found->second;
}

// Numbers and booleans read as float; anything else is the library's type error.
float read_float (const nlohmann::json& value)
{
    return value.get<float>();
}

// The result always holds a value: the fallback stands in for an absent key only. A key that is
// present but null goes to read_float and raises the type error.
std::optional<float> optional_float (const nlohmann::json& object, const char* key, float fallback)
{
    const auto found = object.find (key);
    return found == object.end() ? fallback : read_float (*found);
}

constexpr float defaultSlope = 0.01f;

// The map at the end stores the addresses of the members above it, so a copied or moved Registry
// would still point into the old one. Keep it in one place and hand it out by reference.
struct Registry
{
    ActivationTanh tanh;
    ActivationHardTanh hardTanh;
    ActivationFastTanh fastTanh;
    ActivationReLU relu;
    ActivationLeakyReLU leakyRelu { defaultSlope };
    ActivationPReLU prelu { std::vector<float> { defaultSlope } };
    ActivationSigmoid sigmoid;
    ActivationSwish swish;
    ActivationHardSwish hardSwish;
    ActivationLeakyHardTanh leakyHardTanh { -1.0f, 1.0f, defaultSlope, defaultSlope };
    ActivationSoftsign softsign;

    std::unordered_map<std::string, std::shared_ptr<Activation>> entries {
        { "Tanh", make_singleton_ptr (tanh) },
        { "Hardtanh", make_singleton_ptr (hardTanh) },
        { "Fasttanh", make_singleton_ptr (fastTanh) },
        { "ReLU", make_singleton_ptr (relu) },
        { "LeakyReLU", make_singleton_ptr (leakyRelu) },
        { "PReLU", make_singleton_ptr (prelu) },
        { "Sigmoid", make_singleton_ptr (sigmoid) },
        { "SiLU", make_singleton_ptr (swish) },
        { "Hardswish", make_singleton_ptr (hardSwish) },
        { "LeakyHardtanh", make_singleton_ptr (leakyHardTanh) },
        { "Softsign", make_singleton_ptr (softsign) },
    };
};

// Statically allocated and never destroyed, so models destroyed at exit still find it.
Registry& registry()
{
    static Registry* instance = new Registry();
    return *instance;
}
} // namespace

// Builds both tables now, so that the first parse or lookup doesn't have to pay for their
// allocation.
void initialise_activation_registry()
{
    (void) registry();
    (void) name_table();
}

std::shared_ptr<Activation> get_registered_activation (const std::string& name)
{
    const auto& entries = registry().entries;
    const auto found = entries.find (name);
    return found == entries.end() ? nullptr : found->second;
}

ActivationConfig parse_activation_config (const nlohmann::json& value)
{
    ActivationConfig config;
    // A bare name leaves every optional field empty, and make_activation supplies the defaults.
    if (value.is_string())
    {
        config.type = look_up_type (value.get<std::string>());
        return config;
    }

    if (! value.is_object())
        throw std::runtime_error ("Invalid activation config: expected string or object");

    const auto typeKey = value.find ("type");
    if (typeKey == value.end())
        throw std::runtime_error ("Activation config object is missing its \"type\"");
    config.type = look_up_type (typeKey->get<std::string>());

    // Kinds without a case here ignore any further keys in the object.
    switch (config.type)
    {
        case ActivationType::LeakyReLU:
            config.negative_slope = optional_float (value, "negative_slope", defaultSlope);
            break;
        case ActivationType::LeakyHardtanh:
            config.min_val = optional_float (value, "min_val", -1.0f);
            config.max_val = optional_float (value, "max_val", 1.0f);
            config.min_slope = optional_float (value, "min_slope", defaultSlope);
            config.max_slope = optional_float (value, "max_slope", defaultSlope);
            break;
        // A single slope wins when both keys are present, so at most one of the two fields is set.
        // With neither, both stay empty and make_activation falls back to one slope of 0.01.
        case ActivationType::PReLU:
            if (value.contains ("negative_slope"))
                config.negative_slope = read_float (value["negative_slope"]);
            else if (value.contains ("negative_slopes"))
                config.negative_slopes = value["negative_slopes"].get<std::vector<float>>();
            break;
        default:
            break;
    }
    return config;
}

std::size_t config_bytes (const ActivationConfig& config)
{
    // No list counts as zero slopes, yet the heap block overhead is still added.
    const std::size_t slopes = config.negative_slopes ? config.negative_slopes->size() : 0;
    return saturating_sum ({ sizeof (ActivationConfig), model_bytes (sizeof (float), { static_cast<std::int64_t> (slopes) }),
                             heap_block_overhead });
}

std::shared_ptr<Activation> make_activation (const ActivationConfig& config)
{
    switch (config.type)
    {
        // The names passed here must equal the registry's keys, because a mismatch would return
        // null instead of throwing.
        case ActivationType::Tanh: return get_registered_activation ("Tanh");
        case ActivationType::Hardtanh: return get_registered_activation ("Hardtanh");
        case ActivationType::Fasttanh: return get_registered_activation ("Fasttanh");
        case ActivationType::ReLU: return get_registered_activation ("ReLU");
        case ActivationType::Sigmoid: return get_registered_activation ("Sigmoid");
        case ActivationType::SiLU: return get_registered_activation ("SiLU");
        case ActivationType::Hardswish: return get_registered_activation ("Hardswish");
        case ActivationType::Softsign: return get_registered_activation ("Softsign");
        // The bare name "LeakyReLU" has no slope and shares the registry object. The object form
        // without "negative_slope" was parsed to 0.01, so it gets its own instance with the same
        // slope.
        case ActivationType::LeakyReLU:
            if (config.negative_slope)
                return std::make_shared<ActivationLeakyReLU> (*config.negative_slope);
            return get_registered_activation ("LeakyReLU");
        case ActivationType::PReLU:
            if (config.negative_slopes)
            {
                // The charge comes before the vector is copied, so a refusal by throwing would
                // leave nothing allocated here.
                charge_model_memory (saturating_sum ({ sizeof (ActivationPReLU), config_bytes (config), heap_block_overhead }));
                return std::make_shared<ActivationPReLU> (*config.negative_slopes);
            }
            return std::make_shared<ActivationPReLU> (std::vector<float> { config.negative_slope.value_or (defaultSlope) });
        // Built anew even for a bare name. The defaults -1, 1, 0.01 and 0.01 also appear in the
        // parser and the registry, so change them together.
        case ActivationType::LeakyHardtanh:
            return std::make_shared<ActivationLeakyHardTanh> (config.min_val.value_or (-1.0f), config.max_val.value_or (1.0f),
                                                              config.min_slope.value_or (defaultSlope), config.max_slope.value_or (defaultSlope));
    }
    // Reached only when type holds a value outside the enumerators, since every case above
    // returns.
    return nullptr;
}

} // namespace nam::activations
