#include "presets/PresetFileFormat.h"

#include "loader/RegularFile.h"
#include "presets/ValueTreeStreamCheck.h"
#include "presets/XmlNestingCheck.h"
#include "plugin/StateXmlReader.h"
#include "rig/ParameterValues.h"
#include "rig/PluginIdentity.h"

#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace BrixPresetMenu::PresetFileFormat
{
namespace
{

const juce::Identifier paramsType ("PARAMS");
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

constexpr int outputBufferSize = 16384;

// XmlDocument gives up on anything whose first character (after a byte-order mark and
// white space) is not '<'; testing that first keeps large binary presets from being
// converted to text.
bool looksLikeXml (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    const auto size = data.getSize();
    size_t i = 0;

    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return true;

    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        i = 3;

    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;

    return i < size && bytes[i] == '<';
}

juce::ValueTree findParameterLayout (const juce::ValueTree& tree)
{
    return tree.hasType (paramsType) ? tree : tree.getChildWithName (paramsType);
}

// The file's bytes, or nothing when it holds more than a preset may: the size is judged
// before reading, and reading stops one byte past the bound should the file have grown.
bool readBoundedFile (const juce::File& file, juce::MemoryBlock& data)
{
    if (file.getSize() > maxPresetFileBytes)
        return false;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return false;

    stream.readIntoMemoryBlock (data, (ssize_t) maxPresetFileBytes + 1);
    return ! data.isEmpty() && (juce::int64) data.getSize() <= maxPresetFileBytes;
}

juce::ValueTree readTreeFromFile (const juce::File& file, bool* readAsXml)
{
    juce::MemoryBlock data;

    if (! readBoundedFile (file, data))
        return {};

    if (looksLikeXml (data))
    {
        // Preset files are shared: JUCE's XML parser overflows a buffer on invalid UTF-8 and
        // never ends on some malformed text, so they are read by the plug-in state's bounded
        // reader (UTF-16 files converted to UTF-8 first, a UTF-8 byte-order mark skipped).
        const auto* bytes = static_cast<const unsigned char*> (data.getData());
        const auto size = data.getSize();
        const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
        juce::ValueTree tree;

        if (utf16)
        {
            const auto text = juce::String::createStringFromData (data.getData(), (int) size);

            if (! isXmlNestingWithin (text))
                return {};

            const auto* utf8 = text.toRawUTF8();
            tree = Karvo::Pelorin::StateXmlReader::readXmlText (utf8, std::strlen (utf8), maxPresetXmlNesting);
        }
        else
        {
            const size_t bom = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
            tree = Karvo::Pelorin::StateXmlReader::readXmlText (reinterpret_cast<const char*> (bytes) + bom, size - bom,
                                                                maxPresetXmlNesting);
        }

        if (tree.isValid())
        {
            if (readAsXml != nullptr)
                *readAsXml = true;

            return tree;
        }
    }

    return readTreeFromStreamData (data.getData(), data.getSize());
}

// The longest name, in bytes, that the folder takes for one of its entries: 255 on the
// file systems presets live on, less where the folder says so.
std::size_t nameLimitOf (const juce::File& folder)
{
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return limit > 0 && limit < 255 ? static_cast<std::size_t> (limit) : 255;
}

// The longest start of `name` that takes at most `maxBytes` bytes of UTF-8, cut between
// two characters.
juce::String leadingBytesOf (const juce::String& name, std::size_t maxBytes)
{
    auto end = name.getCharPointer();
    std::size_t bytes = 0;

    while (! end.isEmpty())
    {
        auto next = end;
        const auto characterBytes = juce::CharPointer_UTF8::getBytesRequiredFor (next.getAndAdvance());

        if (bytes + characterBytes > maxBytes)
            break;

        bytes += characterBytes;
        end = next;
    }

    return juce::String (name.getCharPointer(), end);
}

// Beside `file`, hidden, and ending in ".saving": no listing of presets takes it for one.
// It is named after the preset, whose name is cut so that the whole stays within the
// folder's limit however long the preset's name is.
juce::File temporaryFileBeside (const juce::File& file)
{
    const auto tail = "." + juce::String::toHexString (juce::Random().nextInt64()) + ".saving";
    const auto limit = nameLimitOf (file.getParentDirectory());
    const auto fixedBytes = 1 + tail.getNumBytesAsUTF8();
    const auto room = limit > fixedBytes ? limit - fixedBytes : 0;
    return file.getSiblingFile ("." + leadingBytesOf (file.getFileName(), room) + tail);
}

// Forwards to the file and counts: past the bound it refuses everything, so no preset
// is written that a reader would not take back.
class BoundedOutput final : public juce::OutputStream
{
public:
    explicit BoundedOutput (juce::OutputStream& destination) : target (destination) {}

    bool write (const void* data, size_t numBytes) override
    {
        if (exceeded || (juce::int64) numBytes > maxPresetFileBytes - written)
        {
            exceeded = true;
            return false;
        }

        written += (juce::int64) numBytes;
        return target.write (data, numBytes);
    }

    void flush() override { target.flush(); }
    juce::int64 getPosition() override { return written; }
    bool setPosition (juce::int64) override { return false; }

    bool exceeded = false;

private:
    juce::OutputStream& target;
    juce::int64 written = 0;
};

} // namespace

juce::String extensionForProductName (const juce::String& productName)
{
    return "." + productName.removeCharacters (" -").toLowerCase() + "preset";
}

juce::String getPresetFileExtension()
{
    return extensionForProductName (Karvo::Pelorin::PluginIdentity::get().productName);
}

bool hasPresetExtension (const juce::String& fileName, const juce::String& extension)
{
    if (extension.isEmpty())
        return false;

    return juce::File::areFileNamesCaseSensitive() ? fileName.endsWith (extension) : fileName.endsWithIgnoreCase (extension);
}

juce::File withPresetExtension (const juce::File& file, const juce::String& extension)
{
    if (file == juce::File() || extension.isEmpty() || hasPresetExtension (file.getFileName(), extension))
        return file;

    return file.getSiblingFile (file.getFileName() + extension);
}

juce::ValueTree readTreeFromStreamData (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || ! Karvo::Pelorin::isSafeValueTreeStream (data, numBytes))
        return {};

    // Any bytes read as some tree; a type that no tree could be written with (a space,
    // a control character) shows the file is something else.
    auto tree = juce::ValueTree::readFromData (data, numBytes);
    return tree.isValid() && juce::Identifier::isValidIdentifier (tree.getType().toString()) ? tree : juce::ValueTree();
}

juce::MemoryBlock streamDataOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::ValueTree readPresetTree (const juce::File& file, bool* readAsXml)
{
    if (readAsXml != nullptr)
        *readAsXml = false;

    // A device or a pipe named like a preset would block the reader for ever.
    if (! Karvo::Pelorin::isRegularFile (file))
        return {};

    try
    {
        return readTreeFromFile (file, readAsXml);
    }
    catch (const std::exception&)
    {
        // Out of memory anywhere in reading (the file, a converted text, a declared value):
        // whatever was built is gone, and the file is no preset.
        if (readAsXml != nullptr)
            *readAsXml = false;

        return {};
    }
}

bool isTrustedPresetFile (const juce::File& file, const juce::String& extension)
{
    return hasPresetExtension (file.getFileName(), extension) && Karvo::Pelorin::isRegularFile (file)
           && readPresetTree (file).isValid();
}

void completeParameterLayout (juce::ValueTree& tree, juce::AudioProcessor& processor)
{
    auto layout = findParameterLayout (tree);

    if (! layout.isValid())
        return;

    // An entry whose value is not a number counts as absent: the parameter keeps its value.
    Karvo::Pelorin::ParameterValues::replaceValuesThatAreNotNumbers (layout, processor);

    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || ranged->getParameterID().isEmpty())
            continue;

        const auto id = ranged->getParameterID();

        if (layout.getChildWithProperty (idProperty, id).isValid())
            continue;

        juce::ValueTree entry (paramType);
        entry.setProperty (idProperty, id, nullptr);
        entry.setProperty (valueProperty, (double) Karvo::Pelorin::ParameterValues::currentValueOf (*ranged), nullptr);
        layout.appendChild (entry, nullptr);
    }
}

bool writePresetTree (const juce::File& file, const juce::ValueTree& tree)
{
    if (! tree.isValid() || file == juce::File() || file.isDirectory())
        return false;

    if (! file.getParentDirectory().createDirectory())
        return false;

    const auto temporary = temporaryFileBeside (file);
    bool written = false;

    {
        juce::FileOutputStream out (temporary, outputBufferSize);

        if (out.openedOk())
        {
            BoundedOutput bounded (out);
            tree.writeToStream (bounded);
            out.flush();
            written = ! bounded.exceeded && out.getStatus().wasOk();
        }
    }

    if (written)
    {
        // rename(2) replaces the target in one step.
        std::error_code error;
        std::filesystem::rename (temporary.getFullPathName().toStdString(), file.getFullPathName().toStdString(), error);
        written = ! error;
    }

    if (! written)
        temporary.deleteFile();

    return written;
}

} // namespace BrixPresetMenu::PresetFileFormat
