/*
 * Follows activation configs from JSON to computed values. parse_activation_config turns a string
 * or an object into a parsed config, make_activation turns that into an activation, and apply
 * overwrites the numbers it is given. The tests pin down output values, parse defaults and error
 * texts, which configs yield the shared registered object, and how PReLU spreads several slopes
 * over channels. A bare name and an object naming the same type can behave differently, and
 * several checks rest on that.
 */
#include "EngineTestUtils.h"

#include "engine/activations/Activation.h"

#include <limits>

using namespace enginetest;
using nam::activations::ActivationType;

namespace
{
// Sends one value through the whole path as a run of length one. x is a by-value copy that apply
// overwrites, so the caller's number stays as it was. The activation is used without a null check,
// so pass only configs that can be built.
float applied (const json& configJson, float x)
{
    auto activation = nam::activations::make_activation (nam::activations::parse_activation_config (configJson));
    activation->apply (&x, 1);
    return x;
}

// A NaN result tells the kinds apart: ReLU turns it into 0, while Hardtanh, LeakyReLU, PReLU and
// LeakyHardtanh pass it on.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (Activations, formulasMatchTheirDefinitions)
{
    struct Row
    {
        json config;
        float x;
        float expected; // NaN: expect NaN
        // Zero demands exact equality, used where the result can be written down exactly or
        // computed by the same formula.
        float tolerance;
    };
    // Worked values: Hardswish at 1 is 1 * (1 + 3) / 6 = 4/6. LeakyHardtanh with max_val 0.5 at
    // 1.5 is 0.5 + 0.01 * (1.5 - 0.5) = 0.51, and at -3 it is -1 + 0.01 * (-3 + 1) = -1.02.
    // Fasttanh is not clamped, so it passes 1 for large inputs. When PReLU gets both keys,
    // negative_slope wins: -1 gives -0.25, not -0.1.
    const Row rows[] = {
        { "Tanh", 0.5f, std::tanh (0.5f), 0.0f },
        { "Hardtanh", 2.0f, 1.0f, 0.0f },
        { "Hardtanh", -3.0f, -1.0f, 0.0f },
        { "Hardtanh", notANumber, notANumber, 0.0f },
        { "Fasttanh", 0.0f, 0.0f, 0.0f },
        { "Fasttanh", 0.5f, 0.46173f, 1e-5f },
        { "Fasttanh", 1.0f, 0.76184f, 1e-5f },
        { "Fasttanh", 3.0f, 0.99511f, 1e-5f },
        { "Fasttanh", 10.0f, 1.00033f, 1e-5f },
        { "Fasttanh", 1000.0f, 1.00794f, 1e-5f },
        { "Fasttanh", -1.0f, -0.76184f, 1e-5f },
        { "ReLU", notANumber, 0.0f, 0.0f },
        { "ReLU", -2.0f, 0.0f, 0.0f },
        { "ReLU", 2.0f, 2.0f, 0.0f },
        { "LeakyReLU", -2.0f, -0.02f, 1e-7f },
        { "LeakyReLU", notANumber, notANumber, 0.0f },
        { json { { "type", "LeakyReLU" }, { "negative_slope", 0.2 } }, -1.0f, -0.2f, 1e-7f },
        { json { { "type", "PReLU" }, { "negative_slope", 0.25 }, { "negative_slopes", { 0.1, 0.2 } } }, -1.0f, -0.25f, 0.0f },
        { json { { "type", "PReLU" } }, -1.0f, -0.01f, 1e-9f },
        { json { { "type", "PReLU" } }, notANumber, notANumber, 0.0f },
        { "Sigmoid", 0.0f, 0.5f, 0.0f },
        { "Sigmoid", 2.0f, 1.0f / (std::exp (-2.0f) + 1.0f), 0.0f },
        { "SiLU", 2.0f, 2.0f / (std::exp (-2.0f) + 1.0f), 1e-7f },
        { "Hardswish", -1.0f, -1.0f / 3.0f, 1e-7f },
        { "Hardswish", 4.0f, 4.0f, 1e-6f },
        { "Hardswish", 1.0f, 4.0f / 6.0f, 1e-6f },
        { json { { "type", "LeakyHardtanh" }, { "max_val", 0.5 } }, 1.5f, 0.51f, 1e-6f },
        { json { { "type", "LeakyHardtanh" }, { "max_val", 0.5 } }, -3.0f, -1.02f, 1e-6f },
        { json { { "type", "LeakyHardTanh" } }, notANumber, notANumber, 0.0f },
        { "LeakyHardTanh", 0.25f, 0.25f, 0.0f },
        { "Softsign", 3.0f, 0.75f, 0.0f },
        { "Softsign", -1.0f, -0.5f, 0.0f },
    };
    for (const auto& row : rows)
    {
        const float y = applied (row.config, row.x);
        // NaN needs its own branch because EXPECT_NEAR fails when either side is NaN.
        if (std::isnan (row.expected))
            EXPECT_TRUE (std::isnan (y)) << row.config << " at " << row.x;
        else
            EXPECT_NEAR (y, row.expected, row.tolerance) << row.config << " at " << row.x;
    }

    // Below -3 Hardswish yields negative zero. Since -0 == +0, the equality check cannot see the
    // sign, so signbit checks it separately.
    const float negativeZero = applied ("Hardswish", -4.0f);
    EXPECT_EQ (negativeZero, 0.0f);
    EXPECT_TRUE (std::signbit (negativeZero));
}

TEST (Activations, parsingNamesObjectsAndErrors)
{
    using nam::activations::parse_activation_config;
    EXPECT_EQ (parse_activation_config ("LeakyHardTanh").type, ActivationType::LeakyHardtanh);
    EXPECT_EQ (parse_activation_config ("LeakyHardtanh").type, ActivationType::LeakyHardtanh);
    // A bare name leaves the slope unset, whereas the object form below fills in the default 0.01.
    // The singleton test depends on this difference.
    EXPECT_FALSE (parse_activation_config ("LeakyReLU").negative_slope.has_value());

    const auto leaky = parse_activation_config (json { { "type", "LeakyReLU" } });
    EXPECT_EQ (leaky.negative_slope, 0.01f);
    // A JSON boolean converts to a number here, so true becomes a slope of 1.0; the keys left out
    // take their defaults.
    const auto bounds = parse_activation_config (json { { "type", "LeakyHardtanh" }, { "min_slope", true } });
    EXPECT_EQ (bounds.min_val, -1.0f);
    EXPECT_EQ (bounds.max_val, 1.0f);
    EXPECT_EQ (bounds.min_slope, 1.0f);
    EXPECT_EQ (bounds.max_slope, 0.01f);
    const auto prelu = parse_activation_config (json { { "type", "PReLU" }, { "negative_slopes", { 0.1, 0.2 } } });
    EXPECT_EQ (prelu.negative_slopes, (std::vector<float> { 0.1f, 0.2f }));
    EXPECT_FALSE (prelu.negative_slope.has_value());
    // Keys that the type does not use are not read, so a string in place of a number raises no
    // type error here.
    EXPECT_FALSE (parse_activation_config (json { { "type", "Tanh" }, { "negative_slope", "ignored" } }).negative_slope);

    // The first six texts come from the parser itself. The last three are the JSON library's own
    // type errors passed through unchanged, so a change in that library's wording would fail these
    // rows.
    const std::pair<json, std::string> errors[] = {
        { "tanh", "Unknown activation type: tanh" },
        { json { { "type", "Swish" } }, "Unknown activation type: Swish" },
        { 3, "Invalid activation config: expected string or object" },
        { json(), "Invalid activation config: expected string or object" },
        { json::array ({ "Tanh" }), "Invalid activation config: expected string or object" },
        { true, "Invalid activation config: expected string or object" },
        { json { { "type", 4 } }, "[json.exception.type_error.302] type must be string, but is number" },
        { json { { "type", "LeakyReLU" }, { "negative_slope", "x" } }, "[json.exception.type_error.302] type must be number, but is string" },
        { json { { "type", "PReLU" }, { "negative_slopes", 0.5 } }, "[json.exception.type_error.302] type must be array, but is number" },
    };
    for (const auto& error : errors)
    {
        // Named, not a structured binding: clang 14 lets no lambda capture one.
        const auto& config = error.first;
        EXPECT_EQ (thrownMessage ([&] { parse_activation_config (config); }), error.second) << config;
    }

    EXPECT_THROW (parse_activation_config (json { { "negative_slope", 0.1 } }), std::exception);
    // An empty slope list parses without error; the refusal comes only when the activation is
    // built.
    const auto emptySlopes = parse_activation_config (json { { "type", "PReLU" }, { "negative_slopes", json::array() } });
    EXPECT_THROW (nam::activations::make_activation (emptySlopes), std::exception);
}

TEST (Activations, parameterFreeKindsAreSharedSingletons)
{
    using nam::activations::make_activation;
    using nam::activations::parse_activation_config;
    // These compare object identity, not behaviour: both spellings of Tanh must return the very
    // same instance.
    EXPECT_EQ (make_activation (parse_activation_config ("Tanh")), make_activation (parse_activation_config (json { { "type", "Tanh" } })));
    EXPECT_EQ (make_activation (parse_activation_config ("LeakyReLU")), nam::activations::get_registered_activation ("LeakyReLU"));
    // The object form builds a new instance even though its slope equals the default.
    EXPECT_NE (make_activation (parse_activation_config (json { { "type", "LeakyReLU" } })),
               nam::activations::get_registered_activation ("LeakyReLU"));
    // PReLU gets a new instance even from its bare name, although the registry holds one too.
    EXPECT_NE (make_activation (parse_activation_config ("PReLU")), nam::activations::get_registered_activation ("PReLU"));
    for (const char* name : { "Tanh", "Hardtanh", "Fasttanh", "ReLU", "LeakyReLU", "PReLU", "Sigmoid", "SiLU", "Hardswish",
                              "LeakyHardtanh", "Softsign" })
        EXPECT_NE (nam::activations::get_registered_activation (name), nullptr) << name;
    // Only the parser accepts the second spelling; the registry knows this kind as LeakyHardtanh
    // alone.
    EXPECT_EQ (nam::activations::get_registered_activation ("LeakyHardTanh"), nullptr);
}

TEST (Activations, preluUsesOneSlopePerChannel)
{
    auto activation = nam::activations::make_activation (
        nam::activations::parse_activation_config (json { { "type", "PReLU" }, { "negative_slopes", { 0.1, 0.2, 0.3 } } }));
    // Rows are channels and columns are frames, so each column must read -0.1, -0.2, -0.3.
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Constant (3, 4, -1.0f);
    activation->apply (matrix);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_FLOAT_EQ (matrix (row, column), -0.1f * static_cast<float> (row + 1));

    // The flat form has no channel count, so the slope index is the element index modulo the
    // number of slopes. Five elements end partway through a group of three, and the positive last
    // one must come through unchanged.
    float run[] = { -1.0f, -1.0f, -1.0f, -1.0f, 5.0f };
    activation->apply (run, 5);
    EXPECT_FLOAT_EQ (run[3], -0.1f); // element index 3 wraps to slope 0
    EXPECT_EQ (run[4], 5.0f);
    // A zero length must touch nothing: a second pass over run[0] would turn -0.1 into -0.01.
    activation->apply (run, 0);
    EXPECT_FLOAT_EQ (run[0], -0.1f);
}
