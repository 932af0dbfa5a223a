// The names of the safe file replacement's temporary files, shared by its system-specific parts:
// "<prefix>.<12 hex digits>.tmp", the prefix from temporaryNamePrefix().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

inline constexpr std::size_t kTemporaryRandomLength = 12;
inline constexpr std::string_view kTemporaryEnd = ".tmp";

// A fresh temporary name for the prefix, with a random part.
std::string temporaryName(const std::string& prefix);

// Whether a file name is a temporary name of that prefix.
bool isTemporaryName(const std::string& name, const std::string& prefix);

}  // namespace qx
