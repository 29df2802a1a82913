#pragma once
// Paths that come from a show name files the way the system the show was
// made on did: without regard to letter case. Relocated media paths even
// have their folder part lower-cased. Every such path goes through
// ResolveShowPath before it is opened or tested, so that it reaches the
// file whatever the case of its folders and name on this file system.
#include <string>
#include <string_view>

namespace diascope::platform {

// The path of an existing file or folder that `path` names when letters are
// compared without regard to case (ASCII letters), walking the path one
// part at a time from its start. A part that exists exactly as written is
// taken as it is; otherwise the first entry of the folder in sorted order
// that matches without regard to case. When some part matches nothing, the
// path is returned unchanged, so that opening it fails as it would have.
std::string ResolveShowPath(std::string_view path);

}  // namespace diascope::platform
