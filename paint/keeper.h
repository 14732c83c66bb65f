// Kept pictures: copies of the drawing written as PNG files into a folder by a thread of their
// own, so that drawing never waits for the disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/graphics.h"

class TKeeper {
 public:
  // Keeps pictures in `folder`; complaints go to `err`, one line for each picture not kept. The
  // temporary files that writes of earlier runs left in the folder are removed first.
  TKeeper(std::string folder, std::FILE* err);
  // Waits as Wait does; a write still going on after that is left to finish by itself.
  ~TKeeper();
  TKeeper(const TKeeper&) = delete;
  TKeeper& operator=(const TKeeper&) = delete;

  // Hands a copy of the picture to the writer, unless a picture with the same pixels was kept in
  // this run or is on its way. At most one picture is being written and one waits: a newer one
  // takes the waiting one's place, so that however quickly pictures come, at most two copies are
  // held. Returns whether it handed the picture over.
  bool Keep(const TBitmap& picture);
  // Returns true once the picture being written and the one waiting are written or have failed.
  // When that takes longer than EndLimit, it gives up on them with one line naming them and
  // returns false.
  bool Wait();
  std::chrono::milliseconds EndLimit{5000};

  const std::string& Folder() const { return folder_; }

  // Writer threads still running, counting those left to finish by keepers already gone.
  static int Writers();

 private:
  struct State;
  struct Picture;
  static void Work(std::shared_ptr<State> state);
  static bool Write(State& state, const Picture& p, std::string& error);

  const std::string folder_;
  std::shared_ptr<State> state_;
  bool inline_ = false;  // true where no thread can be started: pictures are written at once
  std::thread worker_;
};
