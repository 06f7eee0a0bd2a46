// How the impulse-response slot reads files and bytes: every format gives back the same
// samples, checks measure the audible span, failures carry the user's sentences, a header
// claiming more than the file holds gives only the frames present, and a file that really
// holds 2^31 samples is refused before anything of that size is read.

#include "ImpulseResponseFiles.h"

#include "loader/CabImpulseProcessor.h"
#include "loader/ImpulseResponseDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
using loadertest::Encoding;
using Karvo::Pelorin::CabImpulseProcessor;

const juce::String fileMissing { "The selected impulse response file does not exist." };
const juce::String fileUnreadable { "The selected impulse response file could not be read." };
const juce::String fileUndecodable { "The selected impulse response file could not be decoded." };
const juce::String dataEmpty { "The impulse response data is empty." };
const juce::String dataUndecodable { "The impulse response data could not be decoded." };

// Decoding is judged on a slot that never prepares, so nothing reaches a convolution.
class CabImpulseDecodingTest : public ::testing::Test
{
protected:
    std::unique_ptr<CabImpulseProcessor::PreparedImpulseResponse> decode (const juce::MemoryBlock& bytes) const
    {
        return Karvo::Pelorin::ImpulseResponseDecoder::decode (bytes);
    }

    // Gives the slot a response, so that a refused load can be seen to leave it alone.
    void holdReference()
    {
        ASSERT_TRUE (slot.loadImpulseResponseBlock (referenceBytes, "reference", {}).success);
    }

    void expectReferenceHeld() const
    {
        const auto held = slot.getCurrentImpulseResponse();
        EXPECT_EQ (held.name, "reference");
        EXPECT_TRUE (held.bytes == referenceBytes);
        EXPECT_TRUE (slot.holdsImpulseResponse());
        EXPECT_FALSE (slot.lastLoadFailed());
    }

    CabImpulseProcessor slot { "CabImpulseLoader" };
    loadertest::ScratchDirectory scratch;
    const juce::MemoryBlock referenceBytes = loadertest::encode (Encoding::wav24, loadertest::decayingResponse (1, 64, 7), 48000.0);
};

struct FormatCase
{
    const char* label;
    Encoding encoding;
    // Largest allowed error, relative to the signal's peak (per sample) and to its RMS
    // (over the whole response); both 0 mean bit-exact.
    double worstSampleBound;
    double rmsBound;
};

// Vorbis is lossy. At its highest quality (the "500 kbps" option) this cabinet-like
// response comes back with a worst sample 3.9 % of the peak off and an error RMS of 2.0 %
// of the signal's; the bounds allow 10 % and 5 %. A response shifted by one sample would
// miss the RMS bound eight times over (40 %). The lossless formats are bit-exact.
const FormatCase formatCases[] = {
    { "24-bit WAV", Encoding::wav24, 0.0, 0.0 },
    { "float WAV", Encoding::wavFloat, 0.0, 0.0 },
    { "24-bit AIFF", Encoding::aiff24, 0.0, 0.0 },
    { "24-bit FLAC", Encoding::flac24, 0.0, 0.0 },
    { "Ogg Vorbis", Encoding::oggVorbis, 0.10, 0.05 },
};

TEST_F (CabImpulseDecodingTest, everyFormatDecodesTheLeftChannelToTheWrittenSamples)
{
    // Long enough for several 4096-sample chunks; the right channel differs, so a decoder
    // that mixed or picked the wrong channel would show.
    constexpr int length = 10000;
    const auto signal = loadertest::decayingResponse (2, length, 42);
    const double peak = signal.getMagnitude (0, 0, length);

    for (const auto& format : formatCases)
    {
        SCOPED_TRACE (format.label);
        const auto bytes = loadertest::encode (format.encoding, signal, 44100.0);
        ASSERT_FALSE (bytes.isEmpty());

        const auto decoded = decode (bytes);
        ASSERT_NE (decoded, nullptr);
        EXPECT_EQ (decoded->sampleRate, 44100.0);
        ASSERT_EQ (decoded->buffer.getNumChannels(), 1);
        ASSERT_EQ (decoded->buffer.getNumSamples(), length);

        double worst = 0.0, errorEnergy = 0.0, signalEnergy = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double written = signal.getSample (0, i);
            const double error = decoded->buffer.getSample (0, i) - written;
            worst = std::max (worst, std::abs (error));
            errorEnergy += error * error;
            signalEnergy += written * written;
        }

        if (format.worstSampleBound == 0.0)
        {
            EXPECT_EQ (worst, 0.0);
        }
        else
        {
            EXPECT_LE (worst / peak, format.worstSampleBound);
            EXPECT_LE (std::sqrt (errorEnergy / signalEnergy), format.rmsBound);
        }

        // The file check picks the format by extension, the byte check tries them all.
        const auto file = scratch.write (juce::String ("response") + loadertest::extensionOf (format.encoding), bytes);
        EXPECT_TRUE (slot.canDecodeFile (file).success);
        EXPECT_TRUE (slot.canDecodeData (bytes).success);
    }
}

struct AudibleCase
{
    const char* label;
    double fileRate;
    double slotRate; // 0: the slot is unprepared
    int length;
    // Non-zero spans of each channel, as [first, last]; a channel without span is silent.
    int leftFirst, leftLast, rightFirst, rightLast;
    int expectedAudibleLength;
};

const AudibleCase audibleCases[] = {
    { "digital silence", 48000.0, 0.0, 2000, -1, -1, -1, -1, 1 },
    { "one audible sample", 48000.0, 0.0, 2000, 700, 700, -1, -1, 1 },
    { "48 kHz file checked at 96 kHz", 48000.0, 96000.0, 6000, 10, 4809, -1, -1, 9600 },
    { "44.1 kHz file checked at 48 kHz", 44100.0, 48000.0, 6000, 0, 4409, -1, -1, 4800 },
    { "unprepared slot measures at the file's rate", 44100.0, 0.0, 9000, 5000, 8999, -1, -1, 4000 },
    { "the span covers both stereo channels", 48000.0, 0.0, 1000, 100, 199, 50, 299, 250 },
};

TEST_F (CabImpulseDecodingTest, checksMeasureTheAudibleSpanAtTheSlotRate)
{
    for (const auto& row : audibleCases)
    {
        SCOPED_TRACE (row.label);
        const bool stereo = row.rightFirst >= 0;
        juce::AudioBuffer<float> signal (stereo ? 2 : 1, row.length);
        signal.clear();

        // Samples below 0.0001 do not count: a faint bed around the spans must not widen
        // them (digital silence gets none).
        for (int channel = 0; row.leftFirst >= 0 && channel < signal.getNumChannels(); ++channel)
            for (int i = 0; i < row.length; ++i)
                signal.setSample (channel, i, 0.00005f);

        const auto fill = [&] (int channel, int first, int last) {
            for (int i = first; first >= 0 && i <= last; ++i)
                signal.setSample (channel, i, (i % 2 == 0 ? 0.25f : -0.25f));
        };
        fill (0, row.leftFirst, row.leftLast);
        if (stereo)
            fill (1, row.rightFirst, row.rightLast);

        CabImpulseProcessor measuring ("CabImpulseLoader");
        if (row.slotRate > 0.0)
            measuring.prepare (64, row.slotRate);

        const auto bytes = loadertest::encode (Encoding::wavFloat, signal, row.fileRate);
        const auto fromBytes = measuring.canDecodeData (bytes);
        EXPECT_TRUE (fromBytes.success);
        EXPECT_TRUE (fromBytes.message.isEmpty());
        EXPECT_EQ (fromBytes.audibleLengthSamples, row.expectedAudibleLength);

        const auto fromFile = measuring.canDecodeFile (scratch.write ("measured.wav", bytes));
        EXPECT_EQ (fromFile.audibleLengthSamples, row.expectedAudibleLength);
    }
}

TEST_F (CabImpulseDecodingTest, aFileLoadReportsTheCheckedLengthAndKeepsNameBytesAndPath)
{
    const auto file = scratch.write ("Room A.wav", referenceBytes);
    const auto result = slot.loadImpulseResponseFile (file);

    EXPECT_TRUE (result.success);
    EXPECT_TRUE (result.message.isEmpty());
    EXPECT_EQ (result.audibleLengthSamples, slot.canDecodeFile (file).audibleLengthSamples);
    EXPECT_GT (result.audibleLengthSamples, 1);

    const auto held = slot.getCurrentImpulseResponse();
    EXPECT_EQ (held.name, "Room A");
    EXPECT_TRUE (held.bytes == referenceBytes);
    EXPECT_EQ (held.path, file.getFullPathName());
}

struct RefusedFileCase
{
    const char* label;
    const char* fileName;   // nullptr: the default, empty juce::File
    const char* contents;   // nullptr: a directory; "": an empty file; "wav": WAV bytes
    const juce::String* message;
};

const RefusedFileCase refusedFileCases[] = {
    { "an empty path", nullptr, "", &fileMissing },
    { "a file that is not there", "missing.wav", "absent", &fileMissing },
    { "a directory", "folder.wav", nullptr, &fileMissing },
    { "an empty file", "empty.wav", "", &fileUnreadable },
    { "text with an audio extension", "notes.wav", "this is not audio at all", &fileUndecodable },
    { "WAV bytes with an extension no format claims", "response.bin", "wav", &fileUndecodable },
};

TEST_F (CabImpulseDecodingTest, refusedFilesCarryTheirSentenceAndLeaveTheSlotAlone)
{
    holdReference();

    for (const auto& row : refusedFileCases)
    {
        SCOPED_TRACE (row.label);
        juce::File file;

        if (row.fileName != nullptr)
        {
            file = scratch.get().getChildFile (row.fileName);
            const juce::String contents (row.contents != nullptr ? row.contents : "");

            if (row.contents == nullptr)
                file.createDirectory();
            else if (contents == "wav")
                scratch.write (row.fileName, referenceBytes);
            else if (contents != "absent")
                scratch.write (row.fileName, juce::MemoryBlock (contents.toRawUTF8(), contents.getNumBytesAsUTF8()));
        }

        const auto result = slot.loadImpulseResponseFile (file);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.message, *row.message);
        EXPECT_EQ (result.audibleLengthSamples, 0);
        expectReferenceHeld();
    }

    // The same WAV bytes are fine as a block: only the file check goes by extension.
    EXPECT_TRUE (slot.canDecodeData (referenceBytes).success);
}

TEST_F (CabImpulseDecodingTest, refusedBlocksCarryTheirSentenceAndLeaveTheSlotAlone)
{
    holdReference();
    const juce::String text ("RIFF but not really");
    const juce::MemoryBlock garbage (text.toRawUTF8(), text.getNumBytesAsUTF8());

    const auto empty = slot.loadImpulseResponseBlock ({}, "nothing", {});
    EXPECT_FALSE (empty.success);
    EXPECT_EQ (empty.message, dataEmpty);
    expectReferenceHeld();

    const auto undecodable = slot.loadImpulseResponseBlock (garbage, "garbage", {});
    EXPECT_FALSE (undecodable.success);
    EXPECT_EQ (undecodable.message, dataUndecodable);
    EXPECT_EQ (undecodable.audibleLengthSamples, 0);
    expectReferenceHeld();

    EXPECT_EQ (slot.canDecodeData (garbage).message, dataUndecodable);
    EXPECT_EQ (slot.canDecodeData ({}).message, dataUndecodable);
}

TEST_F (CabImpulseDecodingTest, aSynchronousLoadThatCannotBeDecodedKeepsTheBytesButPlaysNothing)
{
    const juce::String text ("still not audio");
    const juce::MemoryBlock garbage (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto origin = scratch.get().getChildFile ("broken.wav");

    const auto result = slot.loadImpulseResponseData (garbage, "broken", origin, true, false);
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.message, dataUndecodable);
    EXPECT_TRUE (slot.lastLoadFailed());
    EXPECT_FALSE (slot.holdsImpulseResponse());
    EXPECT_FALSE (slot.isInstalled());

    // The failed bytes stay the slot's record, so the state still carries them.
    juce::ValueTree parent ("Rig");
    slot.writeState (parent);
    const auto child = parent.getChildWithName ("CabImpulseLoader");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ (child["name"].toString(), "broken");
    EXPECT_EQ (child["path"].toString(), origin.getFullPathName());
    EXPECT_TRUE (*child["data"].getBinaryData() == garbage);
}

struct ClaimCase
{
    const char* label;
    juce::MemoryBlock bytes;
    int framesPresent;
};

TEST_F (CabImpulseDecodingTest, aHeaderClaimingMoreThanTheFileHoldsDecodesOnlyTheFramesPresent)
{
    // Each file holds 16 real bytes after its header, whatever its data chunk claims.
    const ClaimCase claims[] = {
        { "an honest 8-bit WAV", loadertest::wavClaiming (16), 16 },
        { "8-bit WAV claiming 2^31 samples", loadertest::wavClaiming (0x80000000u), 16 },
        { "8-bit WAV claiming 2^32 - 2 samples", loadertest::wavClaiming (0xFFFFFFFEu), 16 },
        { "16-bit RF64 claiming 2^40 samples", loadertest::rf64Claiming (std::uint64_t { 1 } << 40), 8 },
    };

    const auto peakBefore = loadertest::peakAddressSpaceBytes();

    for (const auto& claim : claims)
    {
        SCOPED_TRACE (claim.label);
        const auto file = scratch.write ("claim.wav", claim.bytes);

        EXPECT_TRUE (slot.canDecodeData (claim.bytes).success);
        EXPECT_TRUE (slot.canDecodeFile (file).success);
        const auto decoded = decode (claim.bytes);
        ASSERT_NE (decoded, nullptr);
        ASSERT_EQ (decoded->buffer.getNumSamples(), claim.framesPresent);

        // Nothing past the real bytes: every sample is one of the two written values.
        for (int i = 0; i < claim.framesPresent; ++i)
            EXPECT_NEAR (std::abs (decoded->buffer.getSample (0, i)), 0.5f, 0.01f) << "sample " << i;

        // A restored state is not checked first; its synchronous decode gets the same frames.
        juce::ValueTree parent ("Rig");
        juce::ValueTree child ("CabImpulseLoader");
        child.setProperty ("name", "claim", nullptr);
        child.setProperty ("path", file.getFullPathName(), nullptr);
        child.setProperty ("data", juce::var (claim.bytes), nullptr);
        parent.appendChild (child, nullptr);
        EXPECT_TRUE (slot.readState (parent, true));
        EXPECT_FALSE (slot.lastLoadFailed());
    }

    // Room for glibc's per-thread arenas, far below the 8 GiB a buffer of 2^31 floats takes.
    if (peakBefore > 0)
    {
        EXPECT_LT (loadertest::peakAddressSpaceBytes() - peakBefore, std::int64_t { 1 } << 30);
    }
}

TEST_F (CabImpulseDecodingTest, aRealFileOfTwoToThe31SamplesIsRefusedBeforeItIsReadIntoMemory)
{
    // A true 2 GiB file, sparse on disk: header plus 2^31 bytes of 8-bit samples.
    const auto file = scratch.write ("huge.wav", loadertest::wavClaiming (0x80000000u));
    const std::filesystem::path path (file.getFullPathName().toStdString());
    std::error_code error;
    std::filesystem::resize_file (path, 44 + (std::uintmax_t { 1 } << 31), error);

    if (error)
        GTEST_SKIP() << "cannot make a 2 GiB sparse file here: " << error.message();

    holdReference();
    const auto peakBefore = loadertest::peakAddressSpaceBytes();

    const auto result = slot.loadImpulseResponseFile (file);
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.message, fileUndecodable);
    expectReferenceHeld();

    if (peakBefore > 0)
    {
        EXPECT_LT (loadertest::peakAddressSpaceBytes() - peakBefore, std::int64_t { 1 } << 30);
    }
}

} // namespace
