// A scratch file for a test's output streams, gone when it is closed. std::tmpfile is not used:
// the Windows C library makes its files in the drive's root under names that tests running side
// by side can both take, and then hands back no file at all.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// A new empty folder of one test's own, named from `prefix`, removed with everything in it at
// the end.
struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& prefix) {
    for (unsigned n = std::random_device{}();; ++n) {
      path = std::filesystem::temp_directory_path() / (prefix + std::to_string(n));
      if (std::filesystem::create_directory(path)) break;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

inline std::FILE* TempFile() {
  static std::atomic<unsigned> count{0};
  static const unsigned salt = std::random_device{}();
#ifdef _WIN32
  const long pid = long(_getpid());
#else
  const long pid = long(getpid());
#endif
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("pk-test-" + std::to_string(pid) + "-" +
                                      std::to_string(salt) + "-" + std::to_string(count++));
#ifdef _WIN32
  // "D": the C library deletes the file when it is closed.
  return std::fopen(path.string().c_str(), "w+bD");
#else
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  std::remove(path.c_str());
  return f;
#endif
}
