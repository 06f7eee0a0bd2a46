#pragma once

// A preset file holds one value tree: written in JUCE's binary value-tree stream form
// (no header of its own), read back from that form or from an XML document. Preset files
// are shared between users, so reading trusts nothing: only regular files of at most
// maxPresetFileBytes are opened (and read no further), an XML document is read by the
// plug-in state's bounded reader (plugin/StateXmlReader.h, nesting bounded at
// maxPresetXmlNesting; a UTF-16 one is scanned by XmlNestingCheck.h first), a binary
// stream is read only after isSafeValueTreeStream has accepted it (whole: a stream cut
// short is no preset, and its names are ones a saved state can hold), and running out of
// memory while reading gives no tree. Nothing larger than a reader takes is ever written.
//
// A file is never written in place: the tree goes to a temporary file beside it (whose
// name does not end in the preset extension, so no listing picks it up, and stays within
// the folder's limit on a name whatever the preset's), which is then renamed over the
// target. A failed write leaves the previous preset whole.
//
// A tree in juce::AudioProcessorValueTreeState's "PARAMS" layout, as the tree itself or
// as a direct child, is completed on reading with the processor's parameters it lacks,
// so that a preset older than a parameter leaves that parameter where it is.

#include <juce_audio_processors/juce_audio_processors.h>

namespace BrixPresetMenu::PresetFileFormat
{

// The largest preset file that is read, and the largest that is written, in bytes.
inline constexpr juce::int64 maxPresetFileBytes = juce::int64 (128) << 20;

// [any thread] "." + the product name without spaces and hyphens, lower case, + "preset".
juce::String extensionForProductName (const juce::String& productName);

// [any thread] The extension of this product's presets: ".pelorinpreset".
juce::String getPresetFileExtension();

// [any thread] Whether a file name ends in `extension`, with the letter case that the
// platform's file names have.
bool hasPresetExtension (const juce::String& fileName, const juce::String& extension);

// [any thread] `file` itself when its name ends in `extension`, else `file` with the
// extension appended to its name ("Clean" becomes "Clean.pelorinpreset").
juce::File withPresetExtension (const juce::File& file, const juce::String& extension);

// [not the audio thread] The tree of a preset file (XML tried first), or an invalid tree
// when the file is no regular file, is larger than maxPresetFileBytes (judged before
// reading), cannot be read, holds no acceptable tree, or memory runs out while reading.
// `readAsXml`, when given, tells which form it was.
juce::ValueTree readPresetTree (const juce::File& file, bool* readAsXml = nullptr);

// [not the audio thread] Whether a path recorded elsewhere (a host project) may be taken
// as a preset: a regular file whose name ends in `extension` and that reads as a tree.
bool isTrustedPresetFile (const juce::File& file, const juce::String& extension);

// [message thread] Appends a "PARAM" child for each of the processor's ranged parameters
// that the tree's "PARAMS" layout lacks, holding its current value in its own range; an
// entry whose value is not a finite number counts as lacking and takes the current value.
void completeParameterLayout (juce::ValueTree& tree, juce::AudioProcessor& processor);

// [not the audio thread] Writes `tree` to `file` through a temporary file renamed over it;
// false (and `file` untouched) when `tree` is invalid, its stream would pass
// maxPresetFileBytes, or any step fails.
bool writePresetTree (const juce::File& file, const juce::ValueTree& tree);

// [any thread] The tree of one binary value-tree stream, read only when it is safe to;
// an invalid tree otherwise.
juce::ValueTree readTreeFromStreamData (const void* data, size_t numBytes);

// [any thread] The binary value-tree stream of `tree`.
juce::MemoryBlock streamDataOf (const juce::ValueTree& tree);

} // namespace BrixPresetMenu::PresetFileFormat
