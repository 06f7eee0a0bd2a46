// The session in the desktop's Secret Service (gnome-keyring under dbus-run-session, see
// run_keychain_tests.sh), a session that outlives its process, and what happens when no
// secret service runs. Run only through that script: a bare keyring would ask for a
// password on the display.

#include "support/ControllerTestBase.h"

#include "service/SessionKeychain.h"

#include <libsecret/secret.h>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

const juce::String completePath = "/broker/api/v1/tone3000/oauth/complete";

// The real store: nothing is replaced.
class RealStoreTest : public servicetest::ServiceTestBase
{
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        SessionKeychain::setStoreForTesting (nullptr);
    }

    std::unique_ptr<SecretStore> store = SecretStore::makeSystemStore();
};

using SessionKeychainTest = RealStoreTest;

// The label of the one item with our service and account, as the desktop shows it.
juce::String itemLabel()
{
    auto* attributes = g_hash_table_new (g_str_hash, g_str_equal);
    const auto service = SessionKeychain::serviceName().toStdString();
    const auto account = SessionKeychain::accountName().toStdString();
    g_hash_table_insert (attributes, (gpointer) "service", (gpointer) service.c_str());
    g_hash_table_insert (attributes, (gpointer) "account", (gpointer) account.c_str());
    auto* items = secret_service_search_sync (nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
    g_hash_table_unref (attributes);

    juce::String label;

    if (items != nullptr && items->next == nullptr)
    {
        auto* text = secret_item_get_label (SECRET_ITEM (items->data));
        label = juce::String::fromUTF8 (text);
        g_free (text);
    }

    g_list_free_full (items, g_object_unref);
    return label;
}

TEST_F (SessionKeychainTest, savesUpdatesLoadsAndRemoves)
{
    SessionKeychain::remove();
    OAuthSession loaded;
    EXPECT_FALSE (SessionKeychain::load (loaded));

    const auto first = SessionKeychain::save ({ "a1", "r1", 1234 });
    EXPECT_TRUE (first.saved);
    EXPECT_EQ (first.storeName, "Keychain");
    ASSERT_TRUE (SessionKeychain::load (loaded));
    EXPECT_EQ (loaded.accessToken, "a1");
    EXPECT_EQ (loaded.expiresAtMilliseconds, 1234);

    EXPECT_EQ (itemLabel(), "Pelorin TONE3000 Login");

    EXPECT_TRUE (SessionKeychain::save ({ "", "r2", 0 }).saved); // an update, with only a refresh token
    EXPECT_EQ (itemLabel(), "Pelorin TONE3000 Login");            // still one item, its label kept
    ASSERT_TRUE (SessionKeychain::load (loaded));
    EXPECT_EQ (loaded.accessToken, "");
    EXPECT_EQ (loaded.refreshToken, "r2");

    const auto empty = SessionKeychain::save ({});
    EXPECT_FALSE (empty.saved);
    EXPECT_EQ (empty.failureMessage, "TONE3000 did not return a persistable session.");
    EXPECT_TRUE (SessionKeychain::load (loaded)); // left as it was

    SessionKeychain::remove();
    EXPECT_FALSE (SessionKeychain::load (loaded));
}

TEST_F (SessionKeychainTest, readsOlderAndOddItems)
{
    struct Case
    {
        const char* text;
        bool loads;
        const char* refresh;
        std::int64_t expiry;
    };

    const Case cases[] = {
        { "bare-refresh-token", true, "bare-refresh-token", 0 },
        { R"({"accessToken": "a", "refreshToken": "r", "expiresAtMilliseconds": -5})", true, "r", 0 },
        { R"({"accessToken": "a", "refreshToken": "r", "expiresAtMilliseconds": "soon"})", true, "r", 0 },
        { R"({"accessToken": "a", "refreshToken": "r", "expiresAtMilliseconds": 1e300})", true, "r", std::numeric_limits<std::int64_t>::max() },
        { R"({"accessToken": "", "refreshToken": ""})", false, "", 0 },
        { R"({"other": 1})", false, "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        SessionKeychain::remove();
        const juce::MemoryBlock data (c.text, strlen (c.text));
        ASSERT_TRUE (store->add (SessionKeychain::serviceName(), SessionKeychain::accountName(), "l", "d", data).ok);

        OAuthSession loaded { "untouched", "untouched", 7 };
        EXPECT_EQ (SessionKeychain::load (loaded), c.loads);
        EXPECT_EQ (loaded.refreshToken, c.refresh);
        EXPECT_EQ (loaded.expiresAtMilliseconds, c.expiry);
    }

    SessionKeychain::remove();
}

// Phase one of two processes: a full sign-in leaves the session in the store.
class SessionRestart : public servicetest::ControllerTestBase
{
protected:
    void SetUp() override
    {
        ControllerTestBase::SetUp();
        SessionKeychain::setStoreForTesting (nullptr);
    }
};

TEST_F (SessionRestart, signInSavesTheSession)
{
    SessionKeychain::remove();
    controller->beginLogin();
    ASSERT_TRUE (waitForMessage ("Complete TONE3000 sign-in in your browser."));
    clock->advanceBy (1000);
    ASSERT_TRUE (waitForMessage ("Signed in to TONE3000."));

    OAuthSession stored;
    ASSERT_TRUE (SessionKeychain::load (stored));
    EXPECT_EQ (stored.accessToken, "access-1");
    EXPECT_EQ (stored.refreshToken, "refresh-1");
}

// Phase two, in a new process (and with a new stand-in): the stored session signs in.
TEST_F (SessionRestart, secondProcessRestoresItAndSignOutRemovesIt)
{
    server().acceptTokens ({ "access-1" }, { "refresh-1" });
    controller->restoreSessionFromKeychain();
    ASSERT_TRUE (waitForMessage ("Signed in to TONE3000."));
    EXPECT_EQ (server().requests ("/api/v1/user")[0]["headers"]["authorization"].toString(), "Bearer access-1");
    EXPECT_TRUE (server().requests (completePath).isEmpty()); // no browser sign-in to report

    controller->signOut();
    OAuthSession stored;
    EXPECT_FALSE (SessionKeychain::load (stored));
}

// Without any secret service (no session bus at all).
using NoSecretService = SessionRestart;

TEST_F (NoSecretService, theSessionIsNotSavedAndTheUserIsTold)
{
    const auto result = SessionKeychain::save ({ "a", "r", 0 });
    EXPECT_FALSE (result.saved);
    EXPECT_EQ (result.storeName, "Keychain");
    EXPECT_TRUE (result.failureMessage.isNotEmpty());
    EXPECT_FALSE (result.failureMessage.contains ("\"r\""));

    controller->beginLogin();
    ASSERT_TRUE (waitForMessage ("Complete TONE3000 sign-in in your browser."));
    clock->advanceBy (1000);
    ASSERT_TRUE (waitForMessage ("Signed in, but your sign-in could not be saved for next time."));

    // Nothing went to a file in the user's folders instead.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (const auto& file : home.findChildFiles (juce::File::findFiles, true))
        EXPECT_FALSE (file.loadFileAsString().contains ("access-1")) << file.getFullPathName();
}

} // namespace
