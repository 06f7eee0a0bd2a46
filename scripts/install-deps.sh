#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Pelorin need.
# JUCE's package brings the libraries of its GUI and audio code (X11, ALSA, freetype, GTK);
# Xvfb and xauth give the plug-in window and the standalone application a display in CI,
# and a font lets JUCE draw text there. The service tests run a stand-in server (python3)
# behind a test certificate authority made with openssl, and keep sessions in gnome-keyring
# on a private D-Bus session. The idle-CPU measurement (measure-idle-cpu.sh) minimises the
# standalone window through a small window manager (twm) with xdotool and reads its state
# with xprop (x11-utils).
# kissfft is the FFT under JUCE's convolution (cmake/Juce.cmake). The sanitizer stage and
# the fuzzing campaigns build with clang 14, whose runtimes (sanitizers, libFuzzer) are in
# libclang-rt-14-dev; llvm-14 brings the symbolizer that names a report's stack frames.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source libeigen3-dev nlohmann-json3-dev libsoxr-dev libsndfile1-dev libpugixml-dev libsecret-1-dev libkissfft-dev
    libflac-dev libvorbis-dev libogg-dev libcurl4-openssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev llvm-14
    libx11-dev xvfb xauth fonts-dejavu-core dbus dbus-x11 gnome-keyring
    python3 openssl
    xdotool twm x11-utils
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
