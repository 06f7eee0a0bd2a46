#!/bin/sh
# Runs the secret-store tests with a private session bus and an unlocked gnome-keyring in a
# home of their own (outside the temporary folders, as every test's home), so they never
# touch the user's keyring and never wait for a password prompt.
# Usage: run_keychain_tests.sh <service_keychain_test executable> <pelorin_private_home_tool>
set -eu
executable="$1"
home_tool="$2"
home=$("$home_tool" create $$)
trap '"$home_tool" remove "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"

# No session bus at all: the store must fail and say so.
DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" "$executable" --gtest_filter='NoSecretService.*'

# A private bus with a keyring unlocked by a throw-away password; the restart test runs its
# two phases in two processes.
dbus-run-session -- sh -ec '
    printf "pelorin-test-keyring" | gnome-keyring-daemon --unlock --components=secrets > /dev/null
    "$1" --gtest_filter="SessionKeychainTest.*:SessionRestart.signInSavesTheSession"
    "$1" --gtest_filter="SessionRestart.secondProcessRestoresItAndSignOutRemovesIt"
' sh "$executable"
