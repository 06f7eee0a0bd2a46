/*
 * Checks the plugin's parameters as a host sees them. A hand-written table is compared, position
 * by position, with what createParameterLayout returns and then with the list a ParameterHost
 * presents, so an inserted, dropped or swapped parameter fails at its index. The rows refer to
 * parameters through the shared identifier constants, so a separate test pins the spelling of
 * those. The last test goes by identifier instead of position and holds the defaults of the rig's
 * cache against the layout's, including what the cache makes of NaN and infinity.
 */
#include "hosting/ParameterHost.h"
#include "rig/ParameterIds.h"
#include "rig/ParameterLayout.h"
#include "rig/RigParameterCache.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <vector>

namespace
{
using namespace Karvo::Pelorin;

enum class Kind { floating, integer, boolean };

// One host parameter as the host must see it. `shownValue`/`shownText` checks the
// installed value-to-text function, `typedText`/`typedValue` the text-to-value one
// together with the framework's range limit.
struct ParameterRow
{
    const juce::String& id;
    const char* name;
    Kind kind;
    // In plain units, not the normalised 0 to 1 that hosts exchange; booleans use 0 and 1.
    float minimum, maximum, defaultValue;
    float shownValue;
    const char* shownText;
    const char* typedText;
    // The result after parsing, limiting and snapping: "99 dB" is limited to 24, "1,5" stops at
    // the comma and gives 1, and "loud" holds no number and gives 0. Halves go to the even
    // integer, so "2.5" gives 2 and "3.5 sp" gives 4.
    float typedValue;
};

namespace id = ParameterIds;

// clang-format off
const ParameterRow hostOrder[] = {
    { id::gate,           "Gate",                        Kind::floating, -64,   0, -64,  -64,    "Off",      " closed ", 0 },
    { id::in,             "Input Gain",                  Kind::floating, -24,  24,   0,  -0.04f, "0.0 dB",   "+ 12 dB",  12 },
    { id::mix,            "Mix",                         Kind::floating,   0, 100, 100,  100,    "100.0%",   "55.5%",    55.5f },
    { id::namGain,        "Amp Out",                     Kind::floating, -24,  24,   0,  -12.5f, "-12.5 dB", "-3.25dB",  -3.25f },
    { id::pedalGain,      "Pedal Out",                   Kind::floating, -24,  24,   0,  24,     "24.0 dB",  "99 dB",    24 },
    { id::pedalMix,       "Pedal Mix",                   Kind::floating,   0, 100, 100,  0,      "0.0%",     "1,5",      1 },
    { id::out,            "Output Gain",                 Kind::floating, -24,  24,   0,  3.3f,   "3.3 dB",   "loud",     0 },
    { id::pedalBypass,    "Pedal Bypass",                Kind::boolean,    0,   1,   0,  1,      "On",       "on",       1 },
    { id::namBypass,      "Pelorin Bypass",              Kind::boolean,    0,   1,   0,  0,      "Off",      "yes",      1 },
    { id::lite,           "Full",                        Kind::boolean,    0,   1,   0,  1,      "On",       "off",      0 },
    { id::irBypass,       "IR Bypass",                   Kind::boolean,    0,   1,   0,  0,      "Off",      "true",     1 },
    { id::pedalPdcOffset, "Pedal Loader PDC Offset",     Kind::integer,    0, 50000, 0,  120,    "120 sp",   "2.5",      2 },
    { id::ampPdcOffset,   "Amp & Cab Loader PDC Offset", Kind::integer,    0, 50000, 0,  50000,  "50000 sp", "3.5 sp",   4 },
    { id::cabPdcOffset,   "Cab Loader PDC Offset",       Kind::integer,    0, 50000, 0,  0,      "0 sp",     "99999999999999999", 50000 },
    { id::irGain,         "Cab Out",                     Kind::floating, -24,  24,   0,  -24,    "-24.0 dB", "-30",      -24 },
    { id::postEqLow,      "Post EQ Low",                 Kind::floating, -100, 100,  0,  -100,   "-100.0%",  "+50",      50 },
    { id::postEqMid,      "Post EQ Mid",                 Kind::floating, -100, 100,  0,  -0.01f, "0.0%",     "-12.344",  -12.34f },
    { id::postEqHigh,     "Post EQ High",                Kind::floating, -100, 100,  0,  12.34f, "12.3%",    "",         0 },
    { id::power,          "Power",                       Kind::boolean,    0,   1,   0,  1,      "On",       "0",        0 },
};
// clang-format on

Kind kindOf (const juce::RangedAudioParameter& parameter)
{
    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr)
        return Kind::floating;
    if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        return Kind::integer;
    // The last kind left. An object of some other class is reported here, since the return below
    // would still call it boolean.
    EXPECT_NE (dynamic_cast<const juce::AudioParameterBool*> (&parameter), nullptr);
    return Kind::boolean;
}

void expectMatchesRow (const juce::RangedAudioParameter& parameter, const ParameterRow& row)
{
    EXPECT_EQ (parameter.getParameterID(), row.id);
    EXPECT_EQ (parameter.getVersionHint(), 1);
    // The argument is a length limit; the longest name in the table has 27 characters, so nothing
    // is cut off.
    EXPECT_EQ (parameter.getName (100), juce::String (row.name));
    EXPECT_EQ (kindOf (parameter), row.kind);

    const auto& range = parameter.getNormalisableRange();
    EXPECT_EQ (range.start, row.minimum);
    EXPECT_EQ (range.end, row.maximum);
    // The default is kept normalised and has to be converted first: 0 dB in a range of -24 to 24
    // is held as 0.5.
    EXPECT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), row.defaultValue);
    if (row.kind == Kind::floating)
    {
        EXPECT_FLOAT_EQ (range.interval, 0.01f);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
    }

    // The framework's default attributes.
    EXPECT_EQ (parameter.getLabel(), juce::String());
    EXPECT_EQ (parameter.getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_TRUE (parameter.isAutomatable());
    EXPECT_FALSE (parameter.isMetaParameter());
    EXPECT_FALSE (parameter.isOrientationInverted());

    // getText takes a normalised value, hence the conversion. An input gain of -0.04 has to read
    // "0.0 dB", without a minus sign left over from the rounding.
    EXPECT_EQ (parameter.getText (parameter.convertTo0to1 (row.shownValue), 0), juce::String (row.shownText));
    // The tolerance absorbs the float round trip but is finer than the 0.01 step: "-12.344" left
    // unsnapped would be 0.004 away from -12.34 and fail.
    EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getValueForText (row.typedText)), row.typedValue, 1.0e-3f)
        << "typed \"" << row.typedText << "\"";
}

TEST (ParameterLayoutTest, nineteenParametersInHostOrderWithTheirRangesDefaultsAndTexts)
{
    const auto parameters = createParameterLayout();
    // Fatal on a mismatch, because the loop below uses one index for both the layout and the
    // table.
    ASSERT_EQ (parameters.size(), std::size (hostOrder));
    for (size_t index = 0; index < parameters.size(); ++index)
    {
        SCOPED_TRACE (hostOrder[index].id);
        ASSERT_NE (parameters[index], nullptr);
        expectMatchesRow (*parameters[index], hostOrder[index]);
    }
}

TEST (ParameterLayoutTest, aParameterTreeShowsTheHostTheSameOrder)
{
    // Declared before the host and so destroyed after it, which keeps JUCE's message system up for
    // as long as the host exists.
    juce::ScopedJuceInitialiser_GUI juce;
    hosting::ParameterHost host;

    const auto& hostParameters = host.getParameters();
    ASSERT_EQ (hostParameters.size(), static_cast<int> (std::size (hostOrder)));
    for (int index = 0; index < hostParameters.size(); ++index)
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (hostParameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), hostOrder[index].id);
        // Looking the identifier up must give the very object at this position, not merely an
        // equal one, so that the host and the rig work on the same value.
        EXPECT_EQ (host.parameters.getParameter (hostOrder[index].id), parameter);
    }
}

TEST (ParameterLayoutTest, identifiersAreTheFixedTexts)
{
    const juce::StringArray declared { id::mix, id::in, id::out, id::namGain, id::pedalGain, id::pedalMix,
                                       id::pedalBypass, id::namBypass, id::lite, id::irBypass, id::pedalPdcOffset,
                                       id::ampPdcOffset, id::cabPdcOffset, id::irGain, id::postEqLow, id::postEqMid,
                                       id::postEqHigh, id::gate, id::power };
    // Saved parameter states are keyed by these texts, so a changed spelling would no longer find
    // its old values. The table cannot notice that, as both sides of its comparison use the same
    // constant. The order here is that of the list above, not the host's.
    EXPECT_EQ (declared.joinIntoString (","),
               "mix,in,out,namGain,pedalGain,pedalMix,pedalBypass,namBypass,lite,irBypass,pedalPdcOffset,"
               "ampPdcOffset,cabPdcOffset,irGain,postEqLow,postEqMid,postEqHigh,gate,power");
}

TEST (ParameterLayoutTest, theRigsCacheReadsAValueThatIsNotFiniteAsTheParametersDefault)
{
    hosting::ParameterHost host;
    using Cache = Karvo::Pelorin::RigParameterCache;

    for (int index = 0; index < Cache::numParameters; ++index)
    {
        // The cache has its own numbering, so the parameter is looked up by identifier and not by
        // index.
        const auto& id = Cache::identifierAt (index);
        SCOPED_TRACE (id);
        const auto* parameter = host.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr);
        const float layoutDefault = parameter->convertFrom0to1 (parameter->getDefaultValue());
        EXPECT_FLOAT_EQ (Cache::defaultAt (index), layoutDefault);

        for (const float value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            Cache fromValue, fromDefault;
            // Three quarters of the maximum differs from each parameter's default, for example 75
            // against 100 for the mix. Without this store, a cache that merely ignored the bad
            // value could still hold its initial content and pass.
            fromValue.storeAt (index, 0.75f * parameter->convertFrom0to1 (1.0f)); // something else first
            fromValue.storeAt (index, value);
            fromDefault.storeAt (index, layoutDefault);
            // Whole snapshots are compared, not just the one value, so a store that lands in the
            // wrong place shows up too.
            const auto a = fromValue.snapshot(), b = fromDefault.snapshot();
            const float floatsA[] = { a.gate, a.in, a.mix, a.namGain, a.pedalGain, a.pedalMix, a.out, a.irGain, a.postEqLow, a.postEqMid, a.postEqHigh, a.lite };
            const float floatsB[] = { b.gate, b.in, b.mix, b.namGain, b.pedalGain, b.pedalMix, b.out, b.irGain, b.postEqLow, b.postEqMid, b.postEqHigh, b.lite };
            // NaN is unequal even to itself, so one that got through to the snapshot fails here.
            for (size_t i = 0; i < std::size (floatsA); ++i)
                EXPECT_EQ (floatsA[i], floatsB[i]) << "float " << i;
            // With the 12 floats above, these 4 flags and the 3 offsets below make up the 19
            // parameters. A new one has to be added to both sides of its list, or its value goes
            // uncompared.
            EXPECT_EQ (std::vector<bool> ({ a.power, a.pedalBypass, a.namBypass, a.irBypass }), std::vector<bool> ({ b.power, b.pedalBypass, b.namBypass, b.irBypass }));
            EXPECT_EQ (std::vector<int> ({ a.ampPdcOffset, a.pedalPdcOffset, a.cabPdcOffset }), std::vector<int> ({ b.ampPdcOffset, b.pedalPdcOffset, b.cabPdcOffset }));
        }
    }
}

} // namespace
