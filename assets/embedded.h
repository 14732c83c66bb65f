// The PNG files built into the program, by name without the extension.
#pragma once

#include <cstddef>

namespace pk {

struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace pk
