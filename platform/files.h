// Files: safe writing of a new file, and the user's pictures folder.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pk {

// Writes `data` as a new file in `folder` (made first if it is missing), named stem + ext, or
// stem-2 + ext, stem-3 + ext, ... when that name is taken: an existing file is never replaced,
// and the numbers never run out. `number`, when given, is the first of them to try (1 for stem +
// ext itself) and is set to the one taken, so that many files of one stem try each name once.
// The data goes into a temporary file in the same folder, is flushed to the disk and only then
// takes its name, so a file of that name is always whole. Returns the path written; on failure
// an empty string, `error` set and no file left behind.
std::string WriteNewFile(const std::string& folder, const std::string& stem, const std::string& ext,
                         const std::vector<unsigned char>& data, std::string& error,
                         int* number = nullptr);

// Removes from `folder` the temporary files that WriteNewFile left there when its process ended
// in the middle of a write: plain files named as it names them, of processes no longer running
// (or of this one's number, before it has written any). Links and anything else stay.
void RemoveTemporaryFiles(const std::string& folder);

// What WriteNewFile writes with; tests put a failing one here.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
extern WriteFunction WriteHook;

// The user's pictures folder: what `xdg-user-dir PICTURES` prints (run directly, without a
// shell), else ~/Pictures (also when it names the home folder itself, its answer when no
// pictures folder is set).
std::string PicturesFolder();

}  // namespace pk
