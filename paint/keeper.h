// Kept pictures: copies of the drawing written as PNG files into a folder by a thread of their
// own, so that drawing never waits for the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics.h"

class TKeeper {
 public:
  // Keeps pictures in `folder`; complaints go to `err`, one line for each picture not kept.
  TKeeper(std::string folder, std::FILE* err);
  // Waits for every picture handed over to be written.
  ~TKeeper();
  TKeeper(const TKeeper&) = delete;
  TKeeper& operator=(const TKeeper&) = delete;

  // Hands a copy of the picture to the writer, named from the local date and time, unless it is
  // the same as the last one handed over (and that one was not lost). Returns whether it did.
  bool Keep(const TBitmap& picture);
  // Returns once every picture handed over is written or has failed.
  void Wait();

  const std::string& Folder() const { return folder_; }

 private:
  struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::string name;
  };
  void Work();
  void Write(const Picture& p);

  const std::string folder_;
  std::FILE* const err_;
  std::shared_ptr<const Picture> last_;  // the last picture handed over

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::shared_ptr<const Picture>> queue_;
  bool busy_ = false, stop_ = false, lastLost_ = false;
  bool inline_ = false;  // true where no thread can be started
  std::thread worker_;
};
