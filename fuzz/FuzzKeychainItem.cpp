// The data of the signed-in session's item in the system's secret store, as another
// version, another program or a damaged keyring may leave it: read as the browser reads it
// when it first shows. The store is one in memory holding the input as the item's data,
// in a block of exactly its size, so a read past its end is seen.

#include "FuzzTarget.h"

#include "service/SessionKeychain.h"

#include "tests/service/support/MemorySecretStore.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;

    static const auto items = [] {
        auto made = std::make_shared<servicetest::MemorySecretItems>();
        tone3000::SessionKeychain::setStoreForTesting (std::make_unique<servicetest::MemorySecretStore> (made));
        return made;
    }();
    static const std::pair<juce::String, juce::String> item { tone3000::SessionKeychain::serviceName(),
                                                             tone3000::SessionKeychain::accountName() };
    items->items[item].data = juce::MemoryBlock (data, size);

    // A session the read must either leave as it is or replace.
    const tone3000::OAuthSession before { "earlier access", "earlier refresh", 1 };
    auto session = before;
    const bool loaded = tone3000::SessionKeychain::load (session);

    const bool unread = size == 0 || data[0] == 0;
    const bool untouched = session.accessToken == before.accessToken && session.refreshToken == before.refreshToken
                           && session.expiresAtMilliseconds == before.expiresAtMilliseconds;
    if ((unread && (loaded || ! untouched)) || (! unread && loaded != session.exists()) || session.expiresAtMilliseconds < 0)
    {
        std::fprintf (stderr, "the item read as %s, with a session that %s\n", loaded ? "a session" : "none",
                      untouched ? "was left as it was" : "was replaced");
        std::abort();
    }

    return 0;
}
