#include "paint/keeper.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <vector>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <pthread.h>

#include <csignal>
#endif

#include "platform/files.h"
#include "platform/png.h"
#include "platform/raster/raster.h"

namespace {

// The name of a picture kept now, without its extension: the local date and time, so that the
// names sort by time, and the machine's host part, so that machines keeping into one folder never
// take each other's names (2026-12-18_19-30-05_pc-12). Pictures kept within one second are told
// apart by the number the writer adds.
std::string PictureName(const std::string& host) {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char name[32];
  if (std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S", &local) == 0) return "picture";
  return host.empty() ? std::string(name) : name + ("_" + host);
}

// Whether `name` is one that PictureName and the writer's number give with this host part; then
// `stamp` is its date and time and `number` its number (1 when it has none).
bool KeptName(std::string_view name, std::string_view host, std::string_view& stamp,
              long long& number) {
  constexpr std::string_view pattern = "0000-00-00_00-00-00";
  if (name.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (pattern[i] == '0' ? !digit : name[i] != pattern[i]) return false;
  }
  stamp = name.substr(0, pattern.size());
  std::string_view rest = name.substr(pattern.size());
  if (!host.empty()) {
    if (rest.size() < host.size() + 1 || rest[0] != '_' || rest.substr(1, host.size()) != host) {
      return false;
    }
    rest.remove_prefix(host.size() + 1);
  }
  if (rest.size() < 4 || rest.substr(rest.size() - 4) != ".png") return false;
  rest.remove_suffix(4);
  number = 1;
  if (rest.empty()) return true;
  // -2, -3, ...: digits without a leading zero.
  if (rest.size() < 2 || rest.size() > 12 || rest[0] != '-' || rest[1] == '0') return false;
  number = 0;
  for (const char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number >= 2;
}

// What tells a picture from the others kept: its pixels' fingerprint and its size.
std::uint64_t FingerprintOf(const TBitmap& picture) {
  const int w = picture.Width(), h = picture.Height();
  return raster::Fingerprint(picture.Pixels(), std::size_t(w) * h) ^
         (std::uint64_t(w) << 32 | std::uint32_t(h));
}

std::atomic<int> writers{0};

}  // namespace

struct TKeeper::Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint64_t fingerprint = 0;
  std::string name;
};

// What the keeper shares with its writer, which may outlive it.
struct TKeeper::State {
  State(std::string f, std::FILE* e) : folder(std::move(f)), err(e) {}
  const std::string folder;
  std::FILE* const err;

  std::mutex mutex;
  std::condition_variable wake, done;
  std::unique_ptr<Picture> writing, waiting;
  std::unordered_set<std::uint64_t> kept;  // the fingerprints of the pictures written
  bool stop = false;
  bool givenUp = false;  // the picture being written is given up on: its end goes unreported

  // Only the writer's: the last name written and the number to try next for it.
  std::string stem;
  int next = 1;
};

std::string TKeeper::HostPart(std::string_view hostName) {
  std::string part;
  for (const char c : hostName) {
    const bool kept =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (kept && part.size() < 32) part += c;
  }
  return part;
}

TKeeper::TKeeper(std::string folder, std::FILE* err)
    : folder_(folder),
      host_(HostPart(pk::HostName())),
      state_(std::make_shared<State>(std::move(folder), err)) {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  // The writer takes no signals, so that they reach the event loop.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
#endif
  try {
    ++writers;
    worker_ = std::thread(&TKeeper::Work, state_);
  } catch (const std::system_error&) {
    --writers;
    inline_ = true;
  }
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
  if (inline_) pk::RemoveTemporaryFiles(folder_);
}

TKeeper::~TKeeper() {
  Wait();
  bool busy;
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
    busy = state_->writing != nullptr;
  }
  state_->wake.notify_all();
  if (!worker_.joinable()) return;
  if (busy) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

int TKeeper::Writers() {
  return writers;
}

bool TKeeper::Keep(const TBitmap& picture) {
  const int w = picture.Width(), h = picture.Height();
  const std::size_t n = std::size_t(w) * h;
  const std::uint64_t fingerprint = FingerprintOf(picture);
  State& s = *state_;
  std::unique_ptr<Picture> p;
  {
    std::lock_guard lock(s.mutex);
    if (s.kept.count(fingerprint) || (s.writing && s.writing->fingerprint == fingerprint) ||
        (s.waiting && s.waiting->fingerprint == fingerprint)) {
      return false;
    }
    p = std::move(s.waiting);  // replaced by this one; its memory is used again
  }
  if (!p) p = std::make_unique<Picture>();
  p->width = w;
  p->height = h;
  p->pixels.assign(picture.Pixels(), picture.Pixels() + n);
  p->fingerprint = fingerprint;
  p->name = PictureName(host_);
  if (inline_) {
    std::string error;
    if (Write(s, *p, error)) {
      s.kept.insert(fingerprint);
    } else {
      std::fprintf(s.err, "paint-kettle: cannot keep the picture in '%s': %s\n", folder_.c_str(),
                   error.c_str());
      std::fflush(s.err);
    }
    return true;
  }
  {
    std::lock_guard lock(s.mutex);
    s.waiting = std::move(p);
  }
  s.wake.notify_one();
  return true;
}

bool TKeeper::Wait() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  const auto finished = [&s] { return (!s.writing || s.givenUp) && !s.waiting; };
  if (s.done.wait_for(lock, EndLimit, finished)) return true;
  std::string what;
  if (s.writing && !s.givenUp) what = "the picture of " + s.writing->name + " being written";
  if (s.waiting) {
    what += what.empty() ? "the picture of " : ", the one of ";
    what += s.waiting->name + " waiting";
  }
  std::fprintf(s.err,
               "paint-kettle: cannot keep the picture in '%s': the disk did not finish within "
               "%lld ms; not kept: %s\n",
               folder_.c_str(), static_cast<long long>(EndLimit.count()), what.c_str());
  std::fflush(s.err);
  s.waiting.reset();
  s.givenUp = true;
  return false;
}

void TKeeper::Work(std::shared_ptr<State> state) {
  State& s = *state;
  pk::RemoveTemporaryFiles(s.folder);
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&s] { return s.stop || s.waiting; });
    if (!s.waiting) break;  // stopping, and nothing left to write
    s.writing = std::move(s.waiting);
    s.givenUp = false;
    lock.unlock();
    std::string error;
    const bool ok = Write(s, *s.writing, error);
    lock.lock();
    if (ok) {
      s.kept.insert(s.writing->fingerprint);
    } else if (!s.givenUp) {
      std::fprintf(s.err, "paint-kettle: cannot keep the picture in '%s': %s\n", s.folder.c_str(),
                   error.c_str());
      std::fflush(s.err);
    }
    s.writing.reset();
    s.done.notify_all();
  }
  --writers;
}

bool TKeeper::Write(State& s, const Picture& p, std::string& error) {
  const std::vector<unsigned char> png = pk::EncodePng(p.pixels.data(), p.width, p.height, error);
  if (png.empty()) return false;
  // Within one second the names go on from the last one taken, each tried once.
  int number = p.name == s.stem ? s.next : 1;
  if (pk::WriteNewFile(s.folder, p.name, ".png", png, error, &number).empty()) return false;
  s.stem = p.name;
  s.next = number + 1;
  return true;
}

bool TKeeper::Resume(TBitmap& picture, int width, int height) {
  State& s = *state_;
  struct Kept {
    std::string stamp;
    long long number;
    std::string name;
  };
  std::vector<Kept> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(pk::PathOf(folder_), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = pk::Utf8Of(it->path().filename());
    std::string_view stamp;
    long long number = 0;
    if (KeptName(name, host_, stamp, number)) found.push_back({std::string(stamp), number, name});
  }
  // The newest first.
  std::sort(found.begin(), found.end(), [](const Kept& a, const Kept& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
  });
  for (const Kept& k : found) {
    const std::string path = folder_ + "/" + k.name;
    TBitmap read;
    std::string error;
    if (pk::ReadPngFile(path, read, error) && (read.Width() != width || read.Height() != height)) {
      error = std::to_string(read.Width()) + " x " + std::to_string(read.Height()) + ", not " +
              std::to_string(width) + " x " + std::to_string(height);
    }
    if (!error.empty()) {
      std::fprintf(s.err,
                   "paint-kettle: cannot resume the picture '%s': %s; trying the one before\n",
                   path.c_str(), error.c_str());
      continue;
    }
    raster::OverWhite(read.Surface());
    {
      std::lock_guard lock(s.mutex);
      s.kept.insert(FingerprintOf(read));
    }
    picture.Take(read);
    std::fflush(s.err);
    return true;
  }
  std::fprintf(s.err, "paint-kettle: no kept picture of this machine to resume in '%s'\n",
               folder_.c_str());
  std::fflush(s.err);
  return false;
}
