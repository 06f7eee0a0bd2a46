/*
 * Refuses model data whose numbers, nesting or sample rate pass the engine's limits, by throwing
 * std::runtime_error. The two tree checks keep their open nodes in a vector on the heap instead of
 * the call stack, so a deep tree costs memory rather than stack. They hold pointers into the
 * caller's JSON, which must therefore stay unchanged while they run.
 */
#include "ConfigBounds.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nam
{

void check_config_numbers (const nlohmann::json& config)
{
    std::vector<const nlohmann::json*> pending { &config };

    while (! pending.empty())
    {
        const auto* value = pending.back();
        pending.pop_back();

        if (value->is_object())
        {
            // A nested model's weights and metadata are values, not sizes: not judged here.
            for (auto entry = value->begin(); entry != value->end(); ++entry)
                if (entry.key() != "weights" && entry.key() != "metadata")
                    pending.push_back (&entry.value());
        }
        else if (value->is_array())
        {
            for (const auto& element : *value)
                pending.push_back (&element);
        }
        else if (value->is_number())
        {
            // Unsigned values are compared as integers, the rest as doubles. The negated <= also
            // refuses NaN, and -2147483648 is refused although it fits an int, because its
            // magnitude is one above the limit.
            const bool tooLarge = value->is_number_unsigned()
                                      ? value->get<std::uint64_t>() > static_cast<std::uint64_t> (max_config_magnitude)
                                      : ! (std::abs (value->get<double>()) <= max_config_magnitude);

            if (tooLarge)
                throw std::runtime_error ("Model config holds the number " + value->dump()
                                          + ", larger than any model can use.");
        }
    }
}

void check_model_nesting (const nlohmann::json& model)
{
    std::vector<std::pair<const nlohmann::json*, int>> pending { { &model, 1 } };

    while (! pending.empty())
    {
        const auto [value, depth] = pending.back();
        pending.pop_back();

        if (! value->is_structured())
            continue;
        // The root counts as depth 1, so 64 levels pass and a container at level 65 throws.
        if (depth > max_model_nesting)
            throw std::runtime_error ("Model object nests objects and arrays deeper than " + std::to_string (max_model_nesting) + " levels.");

        for (const auto& element : *value)
            if (element.is_structured())
                pending.emplace_back (&element, depth + 1);
    }
}

void check_model_sample_rate (double sample_rate)
{
    // Exactly 768000 passes. Only the upper end is judged here.
    if (sample_rate > max_model_sample_rate)
        throw std::runtime_error ("Model sample rate " + std::to_string (sample_rate)
                                  + " Hz is above the highest rate a model can use (768000 Hz).");
}

} // namespace nam
