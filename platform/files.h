// Files: safe writing of a new file, opening a file for reading, and the user's pictures
// folder. Every path here is UTF-8, on every system: on Windows it is turned into the wide name
// the system takes, so that names outside the system's code page (Łódź, Маша, 画画) work too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

// Opens the file at `path` for reading, in binary; nullptr, with errno set, when it cannot.
// Close it with std::fclose.
std::FILE* OpenForReading(const std::string& path);

// `path` as the file system library takes it (std::filesystem::path from a char string would be
// read in the code page on Windows).
std::filesystem::path PathOf(const std::string& path);
// The UTF-8 name of a std::filesystem::path.
std::string Utf8Of(const std::filesystem::path& path);

#if defined(_WIN32)
// UTF-8 and the wide strings of Windows' own calls; a string that is not valid UTF-8 (or UTF-16)
// gives an empty one.
std::wstring WideOf(const std::string& utf8);
std::string Utf8Of(const wchar_t* wide);
#endif

// The machine's host name as the system gives it (UTF-8); empty when it has none.
std::string HostName();

// The user's pictures folder: on Windows the system's Pictures folder (where it has been moved
// to, too), in the user's profile where the system cannot say; elsewhere what
// `xdg-user-dir PICTURES` prints (run directly, without a shell, and killed after 2 s), when that
// is an absolute folder other than the root, else ~/Pictures (also when it names the home folder
// itself, its answer when no pictures folder is set).
std::string PicturesFolder();

}  // namespace pk
