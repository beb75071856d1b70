#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tallyrunner {

// Reads a whole file that came with a request (a model, a mapping file) or
// that the frameworks wrote for it: a regular file, opened without blocking
// and not through a symbolic link at its name, of at most maxBytes. A FIFO,
// a device or a link in its place is refused at once. nullopt with the reason.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string* why);

}  // namespace tallyrunner
