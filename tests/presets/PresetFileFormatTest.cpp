// The preset file: its extension rule, reading XML and binary files (and refusing what
// would make the readers run away), completing a "PARAMS" layout, writing through a
// temporary file, and the trust check of a path recorded elsewhere.

#include "presets/PresetFileFormat.h"
#include "presets/XmlNestingCheck.h"
#include "hosting/ParameterHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace Format = BrixPresetMenu::PresetFileFormat;

const juce::String ext (".pelorinpreset");

class PresetFileFormat : public ::testing::Test
{
protected:
    PresetFileFormat() { folder.createDirectory(); }
    ~PresetFileFormat() override { folder.deleteRecursively(); }

    static juce::ValueTree sampleTree (int numChildren = 3)
    {
        juce::ValueTree tree ("PluginState");
        tree.setProperty ("name", "sample", nullptr);

        for (int i = 0; i < numChildren; ++i)
            tree.appendChild (juce::ValueTree ("Node").setProperty ("index", i, nullptr)
                                  .setProperty ("data", juce::MemoryBlock (64, true), nullptr), nullptr);

        return tree;
    }

    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::File writeText (const juce::String& name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("presets", {}) };
};

TEST_F (PresetFileFormat, theExtensionIsTheProductNameWithoutSpacesAndHyphensInLowerCase)
{
    EXPECT_EQ (Format::getPresetFileExtension(), ext);
    EXPECT_EQ (Format::extensionForProductName ("Tone Lab-X"), ".tonelabxpreset");
}

TEST_F (PresetFileFormat, aNameWithoutTheExtensionGetsItAppended)
{
    const struct { const char* name; const char* expected; } cases[] = {
        { "Clean", "Clean.pelorinpreset" },
        { "Clean.pelorinpreset", "Clean.pelorinpreset" },
        { "Lead.v2", "Lead.v2.pelorinpreset" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Format::withPresetExtension (folder.getChildFile (c.name), ext).getFileName(), c.expected) << c.name;
}

TEST_F (PresetFileFormat, binaryAndXmlFilesReadAsTheTreeTheyHold)
{
    const auto tree = sampleTree();
    auto binary = Format::streamDataOf (tree);
    bool asXml = true;
    EXPECT_TRUE (Format::readPresetTree (writeBytes ("a" + ext, binary), &asXml).isEquivalentTo (tree));
    EXPECT_FALSE (asXml);

    // Bytes after the stream are ignored, as the framework's reader ignores them.
    binary.append ("trailing bytes", 14);
    EXPECT_TRUE (Format::readPresetTree (writeBytes ("b" + ext, binary)).isEquivalentTo (tree));

    const auto xmlFile = writeText ("c" + ext, tree.toXmlString());
    EXPECT_TRUE (Format::readPresetTree (xmlFile, &asXml).isEquivalentTo (tree));
    EXPECT_TRUE (asXml);
}

// A preset rewritten in place by a sync tool can be cut anywhere; no cut reads as a
// smaller preset.
TEST_F (PresetFileFormat, aBinaryPresetCutAnywhereGivesNoTree)
{
    const auto whole = Format::streamDataOf (sampleTree (2));
    const auto file = folder.getChildFile ("cut" + ext);

    for (size_t size = 1; size < whole.getSize(); ++size)
    {
        EXPECT_FALSE (Format::readTreeFromStreamData (whole.getData(), size).isValid()) << "cut after " << size;

        if (size % 16 == 0)
        {
            file.replaceWithData (whole.getData(), size);
            EXPECT_FALSE (Format::readPresetTree (file).isValid()) << "file cut after " << size;
        }
    }
}

TEST_F (PresetFileFormat, filesThatWouldMakeAReaderRunAwayOrHoldNoTreeGiveNoTree)
{
    juce::MemoryOutputStream hugeCount;
    hugeCount.writeString ("PluginState");
    hugeCount.writeCompressedInt (0);
    hugeCount.writeByte (4); // a child count of two billion in four bytes
    hugeCount.writeInt (0x7ffffff0);

    juce::String deep;
    for (int i = 0; i < BrixPresetMenu::maxPresetXmlNesting + 1; ++i)
        deep << "<n>";

    const struct { const char* name; juce::MemoryBlock bytes; } cases[] = {
        { "empty", {} },
        { "text that is no tree", juce::MemoryBlock ("plain words", 11) },
        { "a stream declaring two billion children", hugeCount.getMemoryBlock() },
        { "XML nested deeper than the bound", juce::MemoryBlock (deep.toRawUTF8(), deep.getNumBytesAsUTF8()) },
        { "XML with a document type and entities",
          juce::MemoryBlock ("<!DOCTYPE a [<!ENTITY x \"<a>&x;</a>\">]><a>&x;</a>", 46) },
        // JUCE's XML parser overflows its buffer on the first and never ends on others.
        { "XML ending inside a UTF-8 sequence", juce::MemoryBlock ("<PluginState name=\"\xF0\x9F", 21) },
        { "XML with an unterminated comment", juce::MemoryBlock ("<PluginState><!-- open", 22) },
        { "XML with a DOCTYPE that never ends", juce::MemoryBlock ("<!DOCTYPE a [ <!ENTITY e \"", 26) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (Format::readPresetTree (writeBytes ("bad" + ext, c.bytes)).isValid()) << c.name;

    EXPECT_FALSE (Format::readPresetTree (folder.getChildFile ("missing" + ext)).isValid());
    EXPECT_FALSE (Format::readPresetTree (folder).isValid());
}

// A binary preset whose one property is a value of `valueBytes` zero bytes, written sparse
// when it is large: the file takes next to no disk, whatever it declares.
juce::File writeValuePreset (const juce::File& file, std::int64_t valueBytes, std::int64_t fileBytes = -1)
{
    juce::MemoryOutputStream head;
    head.writeString ("PluginState");
    head.writeCompressedInt (1);
    head.writeString ("big");
    head.writeCompressedInt ((int) (valueBytes + 1));
    head.writeByte (8); // a binary value
    file.replaceWithData (head.getData(), head.getDataSize());
    // The value's zeros, then a child count of 0.
    std::filesystem::resize_file (file.getFullPathName().toStdString(),
                                  (std::uintmax_t) (fileBytes >= 0 ? fileBytes : (std::int64_t) head.getDataSize() + valueBytes + 1));
    return file;
}

// Reading a preset whole, on the message thread and from a path a project names, must not
// take gigabytes: the size is judged before anything is read, and no more is ever read.
TEST_F (PresetFileFormat, aFilePastOneHundredAndTwentyEightMegabytesIsNoPreset)
{
    constexpr std::int64_t bound = std::int64_t (128) << 20;
    EXPECT_EQ (Format::maxPresetFileBytes, bound);

    // A small tree followed by zeros, which the reader ignores as it ignores any bytes after the stream.
    const auto padded = [&] (const juce::String& name, std::int64_t size) {
        const auto file = writeBytes (name, Format::streamDataOf (sampleTree()));
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) size);
        return file;
    };
    EXPECT_TRUE (Format::readPresetTree (padded ("at" + ext, bound)).isEquivalentTo (sampleTree()));
    EXPECT_FALSE (Format::readPresetTree (padded ("past" + ext, bound + 1)).isValid());
    EXPECT_FALSE (Format::isTrustedPresetFile (folder.getChildFile ("past" + ext), ext));

    // 2 GB declaring a value of 2 GB: refused by its size, before a byte is read.
    const auto huge = writeValuePreset (folder.getChildFile ("huge" + ext), 0x7ffffffe);
    EXPECT_FALSE (Format::readPresetTree (huge).isValid());
    EXPECT_FALSE (Format::isTrustedPresetFile (huge, ext));
}

// Saving what could not be read back is refused: the old preset stays.
TEST_F (PresetFileFormat, aTreePastOneHundredAndTwentyEightMegabytesIsNotWritten)
{
    const auto file = folder.getChildFile ("kept" + ext);
    ASSERT_TRUE (Format::writePresetTree (file, sampleTree()));

    auto large = sampleTree();
    large.setProperty ("model", juce::MemoryBlock ((size_t) (Format::maxPresetFileBytes), true), nullptr);
    EXPECT_GT ((std::int64_t) Format::streamDataOf (large).getSize(), Format::maxPresetFileBytes);
    EXPECT_FALSE (Format::writePresetTree (file, large));
    EXPECT_TRUE (Format::readPresetTree (file).isEquivalentTo (sampleTree()));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left behind";

    // Just within the bound it is written and reads back.
    auto fits = juce::ValueTree ("PluginState");
    fits.setProperty ("model", juce::MemoryBlock ((size_t) (Format::maxPresetFileBytes - 64), true), nullptr);
    ASSERT_LE ((std::int64_t) Format::streamDataOf (fits).getSize(), Format::maxPresetFileBytes);
    EXPECT_TRUE (Format::writePresetTree (file, fits));
    EXPECT_TRUE (Format::readPresetTree (file).isEquivalentTo (fits));
}

#if ! defined(PELORIN_SANITIZED) // set by every sanitizer build, with either compiler
// Whether the file reads as a tree with the address space limited to what the process
// holds now and 150 MB more.
bool readsAsTreeWithLittleMemoryLeft (const juce::File& file)
{
    long pages = 0;
    if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose (statm);
    }
    const rlim_t limit = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + (rlim_t (150) << 20);
    const rlimit bound { limit, limit };
    ::setrlimit (RLIMIT_AS, &bound);
    return Format::readPresetTree (file).isValid();
}

// The sanitizers reserve terabytes of address space, so an address-space limit cannot stand
// for a machine short of memory there.
TEST_F (PresetFileFormat, runningOutOfMemoryWhileReadingGivesNoTree)
{
    // 96 MB declaring a 96 MB value: reading holds the file and the value at once.
    const auto file = writeValuePreset (folder.getChildFile ("tight" + ext), std::int64_t (96) << 20);

    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::_Exit (readsAsTreeWithLittleMemoryLeft (file) ? 1 : 0), ::testing::ExitedWithCode (0), "");
}
#endif

TEST_F (PresetFileFormat, aPipeNamedLikeAPresetIsNeverOpened)
{
    const auto pipe = folder.getChildFile ("pipe" + ext);
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a pipe for reading would wait for a writer for ever.
    EXPECT_FALSE (Format::readPresetTree (pipe).isValid());
    EXPECT_FALSE (Format::isTrustedPresetFile (pipe, ext));
}

TEST_F (PresetFileFormat, theNestingCheckFollowsTheMarkup)
{
    const auto nested = [] (int depth, const char* inner = "") {
        juce::String open, close;
        for (int i = 0; i < depth; ++i)
        {
            open << "<e a=\"x>y\">";
            close << "</e>";
        }
        return open + inner + close;
    };

    const struct { const char* name; juce::String text; bool accepted; } cases[] = {
        { "at the bound", nested (BrixPresetMenu::maxPresetXmlNesting), true },
        { "one deeper", nested (BrixPresetMenu::maxPresetXmlNesting + 1), false },
        { "empty elements do not nest", juce::String::repeatedString ("<e/>", 1000), true },
        { "comments, character data and instructions are skipped",
          nested (2, "<!-- <a><a><a> --><![CDATA[<b><b>]]><?pi <c><c>?>"), true },
        { "a document type", "<!DOCTYPE x><x/>", false },
        { "cut off inside a tag", "<e a=\"", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BrixPresetMenu::isXmlNestingWithin (c.text, BrixPresetMenu::maxPresetXmlNesting), c.accepted) << c.name;
}

TEST_F (PresetFileFormat, writingReplacesTheWholeFileThroughATemporaryFile)
{
    const auto file = folder.getChildFile ("sub/dir/preset" + ext);
    ASSERT_TRUE (Format::writePresetTree (file, sampleTree (20)));
    const auto longSize = file.getSize();
    ASSERT_TRUE (Format::writePresetTree (file, sampleTree (1)));

    EXPECT_LT (file.getSize(), longSize);
    EXPECT_EQ (file.getSize(), (juce::int64) Format::streamDataOf (sampleTree (1)).getSize());
    EXPECT_TRUE (Format::readPresetTree (file).isEquivalentTo (sampleTree (1)));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left behind";
}

// The temporary file beside a preset is named after it; for a name near the folder's limit
// of 255 bytes the temporary one must still fit.
TEST_F (PresetFileFormat, aPresetNamedUpToTheFoldersLimitIsWrittenThroughATemporaryFileThatFits)
{
    const auto named = [] (const juce::String& repeated, int bytes) {
        juce::String stem;
        while ((int) (stem + repeated).getNumBytesAsUTF8() + ext.getNumBytesAsUTF8() <= (size_t) bytes)
            stem += repeated;
        return stem + ext;
    };

    const juce::String names[] = { named ("a", 200), named ("a", 231), named ("a", 241), named ("a", 255),
                                   named (juce::String::fromUTF8 ("\xC3\xA9"), 255),          // é, two bytes each
                                   named (juce::String::fromUTF8 ("\xF0\x9F\x8E\xB8"), 255) }; // a guitar, four bytes

    for (const auto& name : names)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (Format::writePresetTree (file, sampleTree (1))) << name.getNumBytesAsUTF8() << " bytes";
        EXPECT_TRUE (Format::readPresetTree (file).isEquivalentTo (sampleTree (1))) << name.getNumBytesAsUTF8() << " bytes";
        EXPECT_TRUE (Format::writePresetTree (file, sampleTree (2))) << "over itself, " << name.getNumBytesAsUTF8() << " bytes";
        EXPECT_TRUE (file.deleteFile());
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0) << "a temporary file is left behind";
}

TEST_F (PresetFileFormat, aFailedWriteLeavesTheOldPresetAndADirectoryAlone)
{
    const auto file = folder.getChildFile ("kept" + ext);
    ASSERT_TRUE (Format::writePresetTree (file, sampleTree()));

    EXPECT_FALSE (Format::writePresetTree (file, juce::ValueTree()));
    EXPECT_TRUE (Format::readPresetTree (file).isEquivalentTo (sampleTree()));

    const auto directory = folder.getChildFile ("folder" + ext);
    directory.getChildFile ("inside.txt").create();
    EXPECT_FALSE (Format::writePresetTree (directory, sampleTree()));
    EXPECT_TRUE (directory.getChildFile ("inside.txt").existsAsFile());

    // A parent that is a file cannot be created.
    const auto blocked = folder.getChildFile ("kept" + ext).getChildFile ("x" + ext);
    EXPECT_FALSE (Format::writePresetTree (blocked, sampleTree()));
    EXPECT_TRUE (Format::readPresetTree (file).isEquivalentTo (sampleTree()));
}

TEST_F (PresetFileFormat, aPathIsTrustedOnlyAsARegularPresetFileThatReadsAsATree)
{
    const auto good = folder.getChildFile ("good" + ext);
    ASSERT_TRUE (Format::writePresetTree (good, sampleTree()));
    const auto otherName = folder.getChildFile ("good.xml");
    good.copyFileTo (otherName);
    const auto garbage = writeText ("garbage" + ext, "no tree here");
    const auto directory = folder.getChildFile ("dir" + ext);
    directory.createDirectory();

    EXPECT_TRUE (Format::isTrustedPresetFile (good, ext));
    EXPECT_FALSE (Format::isTrustedPresetFile (otherName, ext));
    EXPECT_FALSE (Format::isTrustedPresetFile (garbage, ext));
    EXPECT_FALSE (Format::isTrustedPresetFile (directory, ext));
    EXPECT_FALSE (Format::isTrustedPresetFile (folder.getChildFile ("gone" + ext), ext));
    EXPECT_FALSE (Format::isTrustedPresetFile (juce::File(), ext));
}

TEST_F (PresetFileFormat, aParameterLayoutIsCompletedWithTheParametersItLacks)
{
    hosting::ParameterHost host;
    host.set ("out", -7.0f);
    host.set ("gate", -55.0f);
    auto layout = host.parameters.copyState();
    ASSERT_TRUE (layout.hasType ("Parameters"));

    // A "PARAMS" layout that lacks "out" and "gate" and holds an entry of no parameter.
    juce::ValueTree params ("PARAMS");
    for (const auto& entry : layout)
        if (entry.getProperty ("id") != "out" && entry.getProperty ("id") != "gate")
            params.appendChild (juce::ValueTree ("PARAM").setProperty ("id", entry.getProperty ("id"), nullptr)
                                    .setProperty ("value", 1.0, nullptr), nullptr);
    params.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "retired", nullptr).setProperty ("value", 3.0, nullptr), nullptr);
    const int before = params.getNumChildren();

    juce::ValueTree state ("PluginState");
    state.appendChild (params, nullptr);
    Format::completeParameterLayout (state, host);

    // Appended in the processor's order, after the entries already there.
    ASSERT_EQ (params.getNumChildren(), before + 2);
    const juce::String lastTwo = params.getChild (before).getProperty ("id").toString() + ","
                                 + params.getChild (before + 1).getProperty ("id").toString();
    EXPECT_EQ (lastTwo, "gate,out");
    EXPECT_DOUBLE_EQ ((double) params.getChildWithProperty ("id", "out").getProperty ("value"), -7.0);
    EXPECT_DOUBLE_EQ ((double) params.getChildWithProperty ("id", "gate").getProperty ("value"), -55.0);
    EXPECT_TRUE (params.getChildWithProperty ("id", "retired").isValid());

    // The layout as the tree itself is completed too; two levels down it is not.
    juce::ValueTree alone ("PARAMS");
    Format::completeParameterLayout (alone, host);
    EXPECT_EQ (alone.getNumChildren(), host.getParameters().size());

    juce::ValueTree deep ("PluginState");
    juce::ValueTree middle ("Middle");
    middle.appendChild (juce::ValueTree ("PARAMS"), nullptr);
    deep.appendChild (middle, nullptr);
    Format::completeParameterLayout (deep, host);
    EXPECT_EQ (middle.getChild (0).getNumChildren(), 0);
}

TEST_F (PresetFileFormat, aParameterLayoutEntryThatIsNotAFiniteNumberTakesTheCurrentValue)
{
    hosting::ParameterHost host;
    host.set ("out", -7.0f);
    host.set ("mix", 35.0f);
    host.set ("gate", -20.0f);

    // As read from an XML preset (text) and from a binary one (a double).
    juce::ValueTree params ("PARAMS");
    const std::pair<const char*, juce::var> entries[] = {
        { "out", "nan" }, { "mix", std::numeric_limits<double>::infinity() }, { "gate", "" }, { "in", "-3.5" },
    };

    for (const auto& [id, value] : entries)
        params.appendChild (juce::ValueTree ("PARAM").setProperty ("id", id, nullptr).setProperty ("value", value, nullptr), nullptr);

    Format::completeParameterLayout (params, host);

    EXPECT_EQ (params.getNumChildren(), host.getParameters().size());
    EXPECT_DOUBLE_EQ ((double) params.getChildWithProperty ("id", "out").getProperty ("value"), -7.0);
    EXPECT_DOUBLE_EQ ((double) params.getChildWithProperty ("id", "mix").getProperty ("value"), 35.0);
    EXPECT_DOUBLE_EQ ((double) params.getChildWithProperty ("id", "gate").getProperty ("value"), -20.0);
    EXPECT_EQ (params.getChildWithProperty ("id", "in").getProperty ("value").toString(), "-3.5") << "a number stays";
}

} // namespace
