// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace engine {

/// The bytes of a regular file at fontPath, or nothing when it cannot be read (a FIFO or a folder is no font).
std::string ReadFontBytes(const std::string& fontPath);

}  // namespace engine
