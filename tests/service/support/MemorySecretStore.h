/*
 * Secrets live in a map keyed by service and account, and the store is a thin view of it. A test
 * holds the same MemorySecretItems through a shared_ptr, so the items outlast any one store and
 * can be handed to the next. Lookups answer with a Status that tells found, missing and
 * unavailable apart, and setting the failing flag changes those answers from the next call on.
 */
#pragma once

// A secret store in memory, shared with the test so it can look inside and make the
// store fail.

#include "service/SecretStore.h"

#include <map>
#include <memory>
#include <utility>

namespace servicetest
{

struct MemorySecretItems
{
    struct Item
    {
        juce::MemoryBlock data;
        juce::String label;
        juce::String description;
    };

    std::map<std::pair<juce::String, juce::String>, Item> items;
    bool failing = false; // every call fails as if no secret service ran
    int removals = 0;

    // Empty when there are no items or several, so comparing it with an expected non-empty text
    // also checks that exactly one item is stored.
    juce::String onlyText() const
    {
        return items.size() == 1 ? items.begin()->second.data.toString() : juce::String();
    }
};

class MemorySecretStore final : public Karvo::Pelorin::Tone3000::SecretStore
{
public:
    explicit MemorySecretStore (std::shared_ptr<MemorySecretItems> itemsToUse) : shared (std::move (itemsToUse)) {}

    Status find (const juce::String& service, const juce::String& account, juce::MemoryBlock& data) override
    {
        if (shared->failing)
            return unavailable();

        const auto found = shared->items.find ({ service, account });

        if (found == shared->items.end())
            return notFound();

        // Not an assignment: JUCE's assignment of an empty block hands memcpy a null pointer.
        data.replaceAll (found->second.data.getData(), found->second.data.getSize());
        return ok();
    }

    Status update (const juce::String& service, const juce::String& account, const juce::MemoryBlock& data) override
    {
        if (shared->failing)
            return unavailable();

        const auto found = shared->items.find ({ service, account });

        if (found == shared->items.end())
            return notFound();

        // Only the data changes; the label and description given to add() stay.
        found->second.data = data;
        return ok();
    }

    Status add (const juce::String& service, const juce::String& account, const juce::String& label,
                const juce::String& description, const juce::MemoryBlock& data) override
    {
        if (shared->failing)
            return unavailable();

        // Replaces an item already stored under the same key, so adding twice still leaves one.
        shared->items[{ service, account }] = { data, label, description };
        return ok();
    }

    void remove (const juce::String& service, const juce::String& account) override
    {
        // Counted even when no such item exists, since erasing a missing key does nothing.
        ++shared->removals;
        shared->items.erase ({ service, account });
    }

private:
    static Status ok() { Status s; s.ok = true; return s; }
    static Status notFound() { Status s; s.notFound = true; return s; }
    static Status unavailable() { Status s; s.code = 2; s.message = "The name org.freedesktop.secrets was not provided"; return s; }

    std::shared_ptr<MemorySecretItems> shared;
};

} // namespace servicetest
