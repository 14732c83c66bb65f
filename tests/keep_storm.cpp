// A storm of kept pictures on a slow disk: memory stays at two copies of the picture however
// many come, the end waits for those two only, and the newest picture is always kept. A program
// of its own, as it counts every byte the program's heap holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <set>
#include <thread>

#include "paint/keeper.h"
#include "platform/files.h"
#include "platform/png.h"
#include "tests/temp_file.h"

namespace {

std::atomic<std::size_t> heap{0};  // bytes held through operator new

}  // namespace

// Every block carries its size in front of it, so that the bytes held can be counted.
void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  heap += n;
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  void* block = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) - 16);
  heap -= *static_cast<std::size_t*>(block);
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

namespace fs = std::filesystem;

pk::WriteFunction plainWrite = nullptr;
ssize_t SlowWrite(int fd, const void* data, std::size_t size) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return plainWrite(fd, data, size);
}

TEST(KeepStorm, TenThousandKeepsOnASlowDiskHoldTwoCopiesAndKeepTheLast) {
  fs::path folder;
  for (unsigned n = std::random_device{}();; ++n) {
    folder = fs::temp_directory_path() / ("pk-storm-" + std::to_string(n));
    if (fs::create_directory(folder)) break;
  }
  std::FILE* err = TempFile();
  plainWrite = pk::WriteHook;
  pk::WriteHook = SlowWrite;
  TBitmap picture;
  picture.SetSize(700, 500);
  const std::size_t copy = 700 * 500 * 4;
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kKeeps = 1000;  // the sanitizers make each keep ten times dearer
#else
  constexpr int kKeeps = 10000;
#endif
  {
    TKeeper keeper(folder.string(), err);
    const std::size_t before = heap;
    std::size_t most = 0;
    for (int i = 0; i < kKeeps; ++i) {
      picture.Pixels()[0] = std::uint32_t(i);  // each picture its own
      ASSERT_TRUE(keeper.Keep(picture));
      most = std::max(most, heap - before);
      // Two copies, and a little for the PNG being made.
      ASSERT_LT(heap - before, 2 * copy + copy / 4) << "after " << i + 1 << " keeps";
    }
    EXPECT_TRUE(keeper.Wait());
    std::printf("most held beyond the start: %.2f MB (one copy %.2f MB)\n", most / 1e6, copy / 1e6);
  }
  pk::WriteHook = plainWrite;
  std::set<std::uint32_t> kept;
  for (const auto& e : fs::directory_iterator(folder)) {
    ASSERT_EQ(e.path().extension(), ".png") << e.path();
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<unsigned char> png{std::istreambuf_iterator<char>(in), {}};
    TBitmap b;
    ASSERT_TRUE(pk::DecodePng(png.data(), png.size(), b)) << e.path();
    EXPECT_TRUE(kept.insert(b.Pixels()[0] & 0xFFFFFF).second) << "written twice: " << e.path();
  }
  EXPECT_GE(kept.size(), 2u);
  EXPECT_LT(kept.size(), std::size_t(kKeeps));
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(*kept.rbegin(), std::uint32_t(kKeeps - 1)) << "the newest picture is kept";
  std::rewind(err);
  EXPECT_EQ(std::fgetc(err), EOF) << "nothing said";
  std::fclose(err);
  fs::remove_all(folder);
}

}  // namespace
