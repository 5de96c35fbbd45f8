// Files the program hands to its user (a screenshot, a results table, a chart): written to a
// temporary name beside the file, flushed to disk and checked, then renamed over it, so that the
// file is there whole or not changed at all and a full disk is an error rather than half a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace th {

// False, with `error` naming the file and why, when it could not be written whole. A file that
// exists and is not a regular one (a device, a pipe: /dev/stdout) is written in place, with each
// write and the close checked.
bool writeOutputFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

}  // namespace th
