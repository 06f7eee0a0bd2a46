// Impulse-response files as a hostile sender makes them, judged by the decoding unit on
// its own (no slot, no thread): headers whose claims the bytes do not back, frames wider
// than JUCE's reader copes with, chunk counts that would allocate without bound, and a
// response of no frames. Each is refused or decoded to exactly the samples present,
// quickly and without a large allocation.

#include "ImpulseResponseFiles.h"
#include "PipeWatchdog.h"

#include "loader/ImpulseResponseDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using Karvo::Pelorin::ImpulseResponseDecoder;

juce::MemoryBlock bytesOf (std::initializer_list<unsigned char> values)
{
    juce::MemoryBlock block;
    for (auto value : values)
        block.append (&value, 1);
    return block;
}

// 24-bit little-endian samples of +0.5 and -0.5, one per frame.
juce::MemoryBlock halfScale24 (int frames, int channels)
{
    // The four hex digits are the top two bytes' worth of sign and size: 0x400000 is 4194304,
    // which over 2^23 gives 0.5, and 0xC00000 read as signed is -4194304, which gives -0.5. The
    // length 3 is passed explicitly because the literals begin with zero bytes. All channels of a
    // frame carry the same value, so a reader that slips by a byte or a frame shows up as a wrong
    // sample.
    juce::MemoryBlock block;
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            block.append (frame % 2 == 0 ? "\x00\x00\x40" : "\x00\x00\xC0", 3);
    return block;
}

juce::MemoryBlock withTail (juce::MemoryBlock data, const char* tail)
{
    // The tail is measured with strlen, so it cannot contain a zero byte. The data came in by
    // value, so the caller's block stays as it was.
    data.append (tail, std::strlen (tail));
    return data;
}

// One row of the table below: the label names the row in a failure, and the frame count decides
// which set of expectations applies.
struct HostileCase
{
    const char* label;
    juce::MemoryBlock bytes;
    int framesDecoded; // 0: refused
};

// Runs each row through both checkData and decode, which have to agree. The rows vary the claimed
// sizes independently of the bytes present: the second claims 3000 bytes but holds 32, which is
// ten whole 3-byte frames and two bytes over, so ten frames are expected.
TEST (ImpulseResponseDecoderTest, hostileWavFilesAreRefusedOrGiveOnlyTheFramesPresent)
{
    juce::MemoryBlock countOnly;
    countOnly.append ("\xFF\xFF\xFF\x7F", 4); // a cue-point count of 2^31 - 1, and no points

    const HostileCase cases[] = {
        { "control: an honest 24-bit file", loadertest::handMadeWav (1, 24, {}, 3 * 10, halfScale24 (10, 1)), 10 },
        // A trailing partial frame must not play as anything (JUCE read it as full-scale DC).
        { "a data chunk ending inside a frame", loadertest::handMadeWav (1, 24, {}, 3 * 1000, withTail (halfScale24 (10, 1), "\x12\x34")), 10 },
        { "frames 5760 bytes wide (1920 24-bit channels)", loadertest::handMadeWav (1920, 24, {}, 3 * 1920 * 4, halfScale24 (4, 1920)), 0 },
        { "a cue chunk claiming 2^31 points", loadertest::handMadeWav (1, 24, loadertest::chunk ("cue ", 4, countOnly), 30, halfScale24 (10, 1)), 10 },
        { "a bext chunk claiming 4 GiB", loadertest::handMadeWav (1, 24, loadertest::chunk ("bext", 0xFFFFFFF0u, {}), 30, halfScale24 (10, 1)), 0 },
        { "a data chunk of no frames", loadertest::handMadeWav (1, 24, {}, 0, {}), 0 },
        { "a data chunk shorter than one frame", loadertest::handMadeWav (1, 24, {}, 2, bytesOf ({ 1, 2 })), 0 },
    };

    // Taken after the table is built, so the memory of the test files themselves is not charged to
    // the decoder.
    const auto peakBefore = loadertest::peakAddressSpaceBytes();

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.label);
        const auto check = ImpulseResponseDecoder::checkData (row.bytes, 48000.0);
        const auto decoded = ImpulseResponseDecoder::decode (row.bytes);

        // A refused file has to fail in both places: a check that passed here while decode
        // returned null would accept a response that can't be played.
        if (row.framesDecoded == 0)
        {
            EXPECT_FALSE (check.success);
            EXPECT_EQ (check.message, ImpulseResponseDecoder::dataUndecodableMessage);
            EXPECT_EQ (decoded, nullptr);
            continue;
        }

        EXPECT_TRUE (check.success);
        ASSERT_NE (decoded, nullptr);
        // The count is asserted before the samples are read, since the loop below indexes up to
        // framesDecoded. A failed ASSERT leaves the whole test, so later rows do not run.
        ASSERT_EQ (decoded->buffer.getNumSamples(), row.framesDecoded);

        for (int i = 0; i < row.framesDecoded; ++i)
            EXPECT_FLOAT_EQ (decoded->buffer.getSample (0, i), i % 2 == 0 ? 0.5f : -0.5f) << "sample " << i;
    }

    // The peak is -1 where the system doesn't report it, and the limit is then skipped. The peak
    // never falls, so one comparison after the loop covers all rows: together they may raise it by
    // less than 1 GiB.
    if (peakBefore > 0)
    {
        EXPECT_LT (loadertest::peakAddressSpaceBytes() - peakBefore, std::int64_t { 1 } << 30);
    }
}

// The file has a complete header and a data chunk of 0 bytes, so it can be read but yields nothing
// to play. That is why the undecodable message is expected here and not the unreadable one.
TEST (ImpulseResponseDecoderTest, aFileOfNoFramesIsRefusedByTheFileCheckToo)
{
    loadertest::ScratchDirectory scratch;
    const auto file = scratch.write ("empty response.wav", loadertest::handMadeWav (1, 24, {}, 0, {}));

    juce::MemoryBlock bytes;
    const auto result = ImpulseResponseDecoder::readFile (file, 48000.0, bytes);
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.message, ImpulseResponseDecoder::fileUndecodableMessage);
    EXPECT_FALSE (ImpulseResponseDecoder::checkFile (file, 48000.0).success);
}

// Opening a pipe for reading normally blocks until a writer appears, and /dev/zero never reaches
// an end, so both have to be turned away before an ordinary read. The device is reached through a
// symbolic link, which gives it a name ending in .wav. The scratch directory is declared first so
// that it outlives the pipe inside it.
TEST (ImpulseResponseDecoderTest, aPipeOrADeviceNamedLikeAResponseIsRefusedAsUnreadableWithoutWaitingOnIt)
{
    loadertest::ScratchDirectory scratch;
    const pipewatchdog::PipeWatchdog pipe (scratch.get().getChildFile ("pipe.wav"));
    ASSERT_TRUE (pipe.wasMade());
    const auto device = scratch.get().getChildFile ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));

    for (const auto& file : { scratch.get().getChildFile ("pipe.wav"), device })
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        const auto result = ImpulseResponseDecoder::readFile (file, 48000.0, bytes);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.message, ImpulseResponseDecoder::fileUnreadableMessage);
        EXPECT_TRUE (bytes.isEmpty());
        EXPECT_FALSE (ImpulseResponseDecoder::checkFile (file, 48000.0).success);
    }

    // Asked only after both files have been tried, so it covers readFile as well as checkFile.
    EXPECT_FALSE (pipe.hadToRelease()) << "the decoder waited on the pipe";
}

TEST (ImpulseResponseDecoderTest, aDecodeGivesUpWhenItIsNoLongerWanted)
{
    // The response has to be long enough for the decoder to ask at least three times; with a much
    // shorter one the decode could finish before the refusal.
    const auto bytes = loadertest::encode (loadertest::Encoding::wav24, loadertest::decayingResponse (1, 20000, 3), 48000.0);
    int asked = 0;

    // Wanted for the first two chunks only: the third question ends the decode.
    EXPECT_EQ (ImpulseResponseDecoder::decode (bytes, [&] { return ++asked <= 2; }), nullptr);
    // Exactly three questions: the decoder stops at the first no and does not ask again.
    EXPECT_EQ (asked, 3);
    // The same bytes decode when always wanted, so the null above came from the refusal and not
    // from the data.
    EXPECT_NE (ImpulseResponseDecoder::decode (bytes, [] { return true; }), nullptr);
}

// Each response goes through all four entry points, because a bad sample let through by one of
// them would reach the caller as accepted. The message differs by route: data for a block in
// memory, file for one read from disk.
TEST (ImpulseResponseDecoderTest, aResponseWhoseFirstChannelIsNotFiniteIsRefusedByEveryCheckAndDecode)
{
    loadertest::ScratchDirectory scratch;

    for (const auto& row : loadertest::nonFiniteResponses())
    {
        SCOPED_TRACE (row.label);
        const auto check = ImpulseResponseDecoder::checkData (row.bytes, 48000.0);
        EXPECT_FALSE (check.success);
        EXPECT_EQ (check.message, ImpulseResponseDecoder::dataUndecodableMessage);
        EXPECT_EQ (ImpulseResponseDecoder::decode (row.bytes), nullptr);

        const auto file = scratch.write ("response.wav", row.bytes);
        juce::MemoryBlock bytes;
        const auto read = ImpulseResponseDecoder::readFile (file, 48000.0, bytes);
        EXPECT_FALSE (read.success);
        EXPECT_EQ (read.message, ImpulseResponseDecoder::fileUndecodableMessage);
        EXPECT_FALSE (ImpulseResponseDecoder::checkFile (file, 48000.0).success);
    }

    // Only the first channel is played: NaN in the second one neither refuses the response
    // nor counts as audible.
    std::vector<double> played (64, 0.0), unplayed (64, 0.0);
    // The two audible samples sit at 10 and 20, so the expected length is 20 - 10 + 1 = 11. Had
    // the NaN at 60 counted, the span would run on to 60 and give 51.
    played[10] = 0.5;
    played[20] = -0.5;
    unplayed[60] = std::numeric_limits<double>::quiet_NaN();
    const auto stereo = loadertest::floatWav ({ played, unplayed }, 32);
    const auto check = ImpulseResponseDecoder::checkData (stereo, 48000.0);
    EXPECT_TRUE (check.success);
    EXPECT_EQ (check.audibleLengthSamples, 11);
    const auto decoded = ImpulseResponseDecoder::decode (stereo);
    ASSERT_NE (decoded, nullptr);
    // Sample 20 is still at index 20, so the decoded buffer keeps the ten silent samples at the
    // front that the audible length leaves out.
    EXPECT_FLOAT_EQ (decoded->buffer.getSample (0, 20), -0.5f);
}

} // namespace
