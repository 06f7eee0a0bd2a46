#pragma once

// The system's store of secrets, reduced to the operations the session keychain needs on
// one generic-password item named by a service and an account. The plug-in uses the
// desktop's Secret Service (libsecret); tests may put another store in its place.

#include <juce_core/juce_core.h>

#include <memory>

namespace Karvo::Pelorin::Tone3000
{

class SecretStore
{
public:
    struct Status
    {
        bool ok = false;
        bool notFound = false; // no item matched (update, find)
        int code = 0;          // the store's own error code
        juce::String message;  // the store's own error text; never holds the secret
    };

    virtual ~SecretStore() = default;

    // [message thread] The item's data; `notFound` when there is no item.
    virtual Status find (const juce::String& service, const juce::String& account, juce::MemoryBlock& data) = 0;

    // [message thread] Replaces the data of the matching item only; `notFound` when there is none.
    virtual Status update (const juce::String& service, const juce::String& account, const juce::MemoryBlock& data) = 0;

    // [message thread] Creates the item with its label and description.
    virtual Status add (const juce::String& service, const juce::String& account, const juce::String& label,
                        const juce::String& description, const juce::MemoryBlock& data) = 0;

    // [message thread] Deletes the matching item; the outcome is not reported.
    virtual void remove (const juce::String& service, const juce::String& account) = 0;

    // The desktop's Secret Service through libsecret.
    static std::unique_ptr<SecretStore> makeSystemStore();
};

} // namespace Karvo::Pelorin::Tone3000
