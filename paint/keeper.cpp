#include "paint/keeper.h"

#include <algorithm>
#include <ctime>
#include <system_error>

#include "platform/files.h"
#include "platform/png.h"

namespace {

// The local date and time as a file name that sorts by time: 2026-12-18_19-30-05.
std::string NameFromNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char name[32];
  if (std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S", &local) == 0) return "picture";
  return name;
}

}  // namespace

TKeeper::TKeeper(std::string folder, std::FILE* err) : folder_(std::move(folder)), err_(err) {}

TKeeper::~TKeeper() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool TKeeper::Keep(const TBitmap& picture) {
  const std::size_t n = std::size_t(picture.Width()) * picture.Height();
  {
    std::lock_guard lock(mutex_);
    if (last_ && !lastLost_ && last_->width == picture.Width() &&
        last_->height == picture.Height() &&
        std::equal(picture.Pixels(), picture.Pixels() + n, last_->pixels.begin())) {
      return false;
    }
  }
  auto copy = std::make_shared<Picture>();
  copy->width = picture.Width();
  copy->height = picture.Height();
  copy->pixels.assign(picture.Pixels(), picture.Pixels() + n);
  copy->name = NameFromNow();
  {
    std::lock_guard lock(mutex_);
    last_ = copy;
    lastLost_ = false;
    queue_.push_back(std::move(copy));
    if (!worker_.joinable() && !inline_) {
      try {
        worker_ = std::thread(&TKeeper::Work, this);
      } catch (const std::system_error&) {
        inline_ = true;  // no threads here: written at once instead
      }
    }
  }
  if (inline_) {
    std::shared_ptr<const Picture> p;
    {
      std::lock_guard lock(mutex_);
      p = std::move(queue_.front());
      queue_.pop_front();
    }
    Write(*p);
    return true;
  }
  wake_.notify_one();
  return true;
}

void TKeeper::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void TKeeper::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to write
    std::shared_ptr<const Picture> p = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    Write(*p);
    lock.lock();
    busy_ = false;
    if (queue_.empty()) done_.notify_all();
  }
}

void TKeeper::Write(const Picture& p) {
  std::string error;
  std::vector<unsigned char> png = pk::EncodePng(p.pixels.data(), p.width, p.height, error);
  if (!png.empty() && !pk::WriteNewFile(folder_, p.name, ".png", png, error).empty()) return;
  {
    std::lock_guard lock(mutex_);
    // The same picture may be handed over again.
    if (last_.get() == &p) lastLost_ = true;
  }
  std::fprintf(err_, "paint-kettle: cannot keep the picture in '%s': %s\n", folder_.c_str(),
               error.c_str());
  std::fflush(err_);
}
