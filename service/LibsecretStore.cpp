// The session keychain's store on the Linux desktop: one item of the Secret Service
// (gnome-keyring, KWallet's bridge) through libsecret. Without a running secret service
// every call fails and says so; nothing is ever written anywhere else.

#include "service/SecretStore.h"

#include <libsecret/secret.h>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// The entry with the null name ends the attribute list. As no flag is set, the schema's name is
// part of every match: with another name, items already stored would no longer be found. The
// description is an attribute too, but only add gives it; the other calls match on service and
// account.
const SecretSchema* sessionSchema()
{
    static const SecretSchema schema {
        "com.korvel.pelorin.Tone3000Session",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "description", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };
    return &schema;
}

// Takes over `error`: copies its code and text, then frees it. Only the local pointer is cleared,
// so a caller must return at once and not touch its own again. A null error gives code -1 and an
// empty message.
SecretStore::Status failure (GError* error)
{
    SecretStore::Status status;
    status.code = error != nullptr ? error->code : -1;
    status.message = error != nullptr ? juce::String::fromUTF8 (error->message) : juce::String();
    g_clear_error (&error);
    return status;
}

SecretStore::Status success()
{
    SecretStore::Status status;
    status.ok = true;
    return status;
}

// The data travels as UTF-8 text: the session JSON is text and the store keeps it so.
std::string textOf (const juce::MemoryBlock& data)
{
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

class LibsecretStore final : public SecretStore
{
public:
    Status find (const juce::String& service, const juce::String& account, juce::MemoryBlock& data) override
    {
        // GLib wants an error pointer to start as null; a set one afterwards is what marks a
        // failure.
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync (sessionSchema(), nullptr, &error, "service", service.toRawUTF8(),
                                                     "account", account.toRawUTF8(), nullptr);

        if (error != nullptr)
            return failure (error);

        // Null without an error means that no item matched, so the error has to be tested first.
        if (secret == nullptr)
        {
            Status status;
            status.notFound = true;
            return status;
        }

        // The secret comes as NUL-terminated text; the block gets its bytes without the NUL. They
        // are copied before secret_password_free wipes and releases the original. `data` is left
        // untouched on the other paths.
        data.replaceAll (secret, strlen (secret));
        secret_password_free (secret);
        return success();
    }

    // Replaces the secret of an existing item, whose label and attributes stay as they were. It
    // never creates one: with no match it reports notFound, and add is the call that stores a new
    // item.
    Status update (const juce::String& service, const juce::String& account, const juce::MemoryBlock& data) override
    {
        GError* error = nullptr;
        auto* attributes = secret_attributes_build (sessionSchema(), "service", service.toRawUTF8(), "account",
                                                    account.toRawUTF8(), nullptr);
        // Unlocking is asked for because a locked item's secret cannot be replaced; the user may
        // be prompted, and the call blocks meanwhile. Without the flag for all matches, the search
        // returns one item at most.
        auto* items = secret_service_search_sync (nullptr, sessionSchema(), attributes,
                                                  static_cast<SecretSearchFlags> (SECRET_SEARCH_UNLOCK), nullptr, &error);
        g_hash_table_unref (attributes);

        if (error != nullptr)
            return failure (error);

        // GLib's empty list is a null pointer, so there is nothing to free on this path.
        if (items == nullptr)
        {
            Status status;
            status.notFound = true;
            return status;
        }

        const auto text = textOf (data);
        // The length is passed, so the text is not measured up to a NUL.
        auto* value = secret_value_new (text.c_str(), (gssize) text.size(), "text/plain");
        const auto updated = secret_item_set_secret_sync (SECRET_ITEM (items->data), value, nullptr, &error);
        secret_value_unref (value);
        // The list holds the reference that keeps the item alive, so it is released only after the
        // secret is set.
        g_list_free_full (items, g_object_unref);

        return updated ? success() : failure (error);
    }

    Status add (const juce::String& service, const juce::String& account, const juce::String& label,
                const juce::String& description, const juce::MemoryBlock& data) override
    {
        GError* error = nullptr;
        // The store call reads up to a NUL, which a MemoryBlock does not end with; the string adds
        // it.
        const auto text = textOf (data);
        const auto stored = secret_password_store_sync (sessionSchema(), SECRET_COLLECTION_DEFAULT, label.toRawUTF8(), text.c_str(),
                                                        nullptr, &error, "service", service.toRawUTF8(), "account",
                                                        account.toRawUTF8(), "description", description.toRawUTF8(), nullptr);
        return stored ? success() : failure (error);
    }

    // Reports nothing: a missing item and a failed call look the same to the caller.
    void remove (const juce::String& service, const juce::String& account) override
    {
        GError* error = nullptr;
        secret_password_clear_sync (sessionSchema(), nullptr, &error, "service", service.toRawUTF8(), "account",
                                    account.toRawUTF8(), nullptr);
        // Still needed though the error is ignored, or it would leak; a null one is accepted.
        g_clear_error (&error);
    }
};

} // namespace

std::unique_ptr<SecretStore> SecretStore::makeSystemStore()
{
    return std::make_unique<LibsecretStore>();
}

} // namespace Karvo::Pelorin::Tone3000
