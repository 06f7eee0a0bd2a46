#pragma once

// The temporary folder the test process was started with, before PrivateTempDirectory.cpp
// pointed TMPDIR at a folder of its own below it.

#include <string>

namespace testfolders
{

// [any thread] TMPDIR as the process found it ("/tmp" when unset or empty). The first call
// reads it; PrivateTempDirectory makes that call before it changes TMPDIR, so every later
// caller, whichever static object runs first, sees the folder the process started with.
const std::string& systemTemporaryFolder();

} // namespace testfolders
