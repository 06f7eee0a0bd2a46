// What a host sees of the plug-in's parameters: their order, names, ranges, defaults and
// texts, the VST3 ids the framework derives from the identifiers (saved automation refers
// to them), and `power` as the host's bypass.

#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{

struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue; // normalised
    const char* textAtZero;
    const char* textAtOne;
    int steps; // as the host counts them; 0 where the host sees a continuous range
};

// The order in which the host sees them. JUCE's VST3 client gives a host steps for
// switches only; the whole-number offsets reach it as continuous ranges.
const ExpectedParameter expectedParameters[] = {
    { "gate", "Gate", 0.0f, "Off", "Closed", 0 },
    { "in", "Input Gain", 0.5f, "-24.0 dB", "24.0 dB", 0 },
    { "mix", "Mix", 1.0f, "0.0%", "100.0%", 0 },
    { "namGain", "Amp Out", 0.5f, "-24.0 dB", "24.0 dB", 0 },
    { "pedalGain", "Pedal Out", 0.5f, "-24.0 dB", "24.0 dB", 0 },
    { "pedalMix", "Pedal Mix", 1.0f, "0.0%", "100.0%", 0 },
    { "out", "Output Gain", 0.5f, "-24.0 dB", "24.0 dB", 0 },
    { "pedalBypass", "Pedal Bypass", 0.0f, "Off", "On", 2 },
    { "namBypass", "Pelorin Bypass", 0.0f, "Off", "On", 2 },
    { "lite", "Full", 0.0f, "Off", "On", 2 },
    { "irBypass", "IR Bypass", 0.0f, "Off", "On", 2 },
    { "pedalPdcOffset", "Pedal Loader PDC Offset", 0.0f, "0 sp", "50000 sp", 0 },
    { "ampPdcOffset", "Amp & Cab Loader PDC Offset", 0.0f, "0 sp", "50000 sp", 0 },
    { "cabPdcOffset", "Cab Loader PDC Offset", 0.0f, "0 sp", "50000 sp", 0 },
    { "irGain", "Cab Out", 0.5f, "-24.0 dB", "24.0 dB", 0 },
    { "postEqLow", "Post EQ Low", 0.5f, "-100.0%", "100.0%", 0 },
    { "postEqMid", "Post EQ Mid", 0.5f, "-100.0%", "100.0%", 0 },
    { "postEqHigh", "Post EQ High", 0.5f, "-100.0%", "100.0%", 0 },
    { "power", "Power", 0.0f, "Off", "On", 2 },
};

// JUCE's VST3 client derives a parameter's id from its identifier's hash, with the top
// bit cleared for hosts that refuse negative ids.
juce::String vst3IdOf (const char* identifier)
{
    const auto hash = (juce::uint32) juce::String (identifier).hashCode();
    return juce::String (hash & 0x7fffffffu);
}

class HostParameters : public testing::Test
{
protected:
    void SetUp() override
    {
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
    }

    std::unique_ptr<Instance> instance;
};

TEST_F (HostParameters, HostSeesTheNineteenParametersInOrderWithNamesDefaultsTextsAndIds)
{
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters))
        << "a parameter more would be a wrapper's own bypass or program parameter";

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);
        auto* parameter = instance->getHostedParameter (index);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getName (128), expected.name);
        EXPECT_EQ (parameter->getParameterID(), vst3IdOf (expected.id));
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultValue, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), expected.defaultValue, 1.0e-6f) << "a fresh instance starts at its defaults";
        EXPECT_EQ (parameter->getText (0.0f, 128), expected.textAtZero);
        EXPECT_EQ (parameter->getText (1.0f, 128), expected.textAtOne);

        if (expected.steps != 0)
        {
            EXPECT_EQ (parameter->getNumSteps(), expected.steps);
        }
    }
}

TEST_F (HostParameters, PowerIsTheHostsBypass)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, instance->getParameters().getLast());
    EXPECT_EQ (bypass->getName (128), "Power");
}

// Texts typed into the host's parameter fields reach the plug-in's own readers; the
// results are normalised over each parameter's range.
TEST_F (HostParameters, TypedTextsReadAsThePluginsValues)
{
    struct TypedText
    {
        const char* name;
        const char* text;
        float normalised;
    };

    const TypedText cases[] = {
        { "Input Gain", "-12 dB", 0.25f },  // -24..24
        { "Input Gain", "+ 12", 0.75f },    // a plus sign and a blank
        { "Mix", "25%", 0.25f },            // 0..100
        { "Gate", "off", 0.0f },            // -64..0
        { "Gate", " CLOSED ", 1.0f },
        { "Gate", "-32", 0.5f },
        { "Post EQ Low", "-50", 0.25f },    // -100..100
        { "Cab Loader PDC Offset", "25000", 0.5f }, // 0..50000
        { "Pedal Loader PDC Offset", "2.5", 2.0f / 50000.0f }, // ties to even
        { "Pedal Loader PDC Offset", "3.5", 4.0f / 50000.0f },
        { "Output Gain", "1,5", 0.5f + 1.0f / 48.0f }, // the comma ends the number
    };

    for (const auto& typed : cases)
    {
        SCOPED_TRACE (juce::String (typed.name) + ": " + typed.text);
        auto* parameter = findParameter (*instance, typed.name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValueForText (typed.text), typed.normalised, 1.0e-4f);
    }
}

} // namespace
} // namespace hosttest
