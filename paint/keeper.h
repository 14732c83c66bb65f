// Kept pictures: copies of the drawing written as PNG files into a folder by a thread of their
// own, so that drawing never waits for the disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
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

  // Puts back into `picture` the newest picture this machine kept in the folder: of the files
  // named as this program names them, with this machine's host part, the one of the latest time
  // (and, within a second, of the highest number). One that cannot be decoded, or is not
  // width x height, is passed over with one line, and the one kept before it is tried. When none
  // is left, says so in one line and returns false, `picture` unchanged. The picture put back
  // counts as kept: it is not written again unless it changes.
  bool Resume(TBitmap& picture, int width, int height);

  const std::string& Folder() const { return folder_; }
  // The part of this keeper's names that tells machines apart (see HostPart).
  const std::string& Host() const { return host_; }

  // The host name reduced to ASCII letters, digits and hyphens, at most 32 of them; empty when
  // none are left. Kept pictures are named date_time_HOST (2026-12-18_19-30-05_pc-12), or
  // date_time when it is empty.
  static std::string HostPart(std::string_view hostName);

  // Writer threads still running, counting those left to finish by keepers already gone.
  static int Writers();

 private:
  struct State;
  struct Picture;
  static void Work(std::shared_ptr<State> state);
  static bool Write(State& state, const Picture& p, std::string& error);

  const std::string folder_;
  const std::string host_;
  std::shared_ptr<State> state_;
  bool inline_ = false;  // true where no thread can be started: pictures are written at once
  std::thread worker_;
};
