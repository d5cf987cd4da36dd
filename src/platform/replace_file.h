// Replacing a file in one step, so that a reader sees either its old content or its new one,
// and a crash or a full disk never leaves half of either.

#pragma once

#include <string>

// Makes the content of source durable, then renames it over target (which may be missing).
// A link at the target's name is itself replaced, never what it points at. On Windows a target
// that is a regular file passes its access list and attributes on, and a reader that holds it
// open for a moment is waited for; on POSIX the source keeps its own permission bits. False
// when the system refuses; the target is then as it was. A backslash in a path separates
// folders like a slash.
bool qvxOsReplaceFile(const std::string& source, const std::string& target);
