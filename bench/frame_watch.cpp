// frame_watch: how long a program takes from exec to its first complete frame on the screen.
//
//   frame_watch X Y W H STABLE_MS KEEP.ppm PROGRAM [ARGS...]
//
// Reads the W x H screen region at X, Y (where the program's window will be) through MIT-SHM as
// fast as the X server answers, from just before it forks and execs the program. The frame is
// complete once the region has stopped changing for STABLE_MS; the time reported is that of the
// first reading that showed it. Then the region is kept in KEEP.ppm and the program gets SIGTERM.
// Prints: "first_change_us complete_us previous_reading_us readings mean_reading_us status".
// A stand-alone measuring tool: it includes none of the program's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

long long NowUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

// The region through shared memory: the server copies it straight into our buffer.
XImage* image;
XShmSegmentInfo shm;
int width, height;

std::uint64_t ReadScreen(Display* d, Window root, int x, int y, const char* keep) {
  if (!XShmGetImage(d, root, image, x, y, AllPlanes)) std::exit(3);
  std::uint64_t h = 1469598103934665603ULL;
  for (int r = 0; r < height; ++r) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        image->data + static_cast<std::size_t>(r) * image->bytes_per_line);
    for (int i = 0; i < width; ++i) h = (h ^ row[i]) * 1099511628211ULL;
  }
  if (keep) {
    std::FILE* f = std::fopen(keep, "wb");
    if (!f) std::exit(3);
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) {
        const unsigned long p = XGetPixel(image, c, r);
        std::fputc(static_cast<int>(p >> 16 & 255), f);
        std::fputc(static_cast<int>(p >> 8 & 255), f);
        std::fputc(static_cast<int>(p & 255), f);
      }
    std::fclose(f);
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: frame_watch X Y W H STABLE_MS KEEP.ppm PROGRAM [ARGS...]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), stable_ms = std::atoi(argv[5]);
  width = std::atoi(argv[3]);
  height = std::atoi(argv[4]);
  const char* keep = argv[6];
  Display* d = XOpenDisplay(nullptr);
  if (!d || width <= 0 || height <= 0) return 3;
  const Window root = DefaultRootWindow(d);
  const int screen = DefaultScreen(d);
  image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr,
                          &shm, width, height);
  if (!image || image->bits_per_pixel != 32) {
    std::fprintf(stderr, "frame_watch: needs a screen of 32 bits a pixel\n");
    return 3;
  }
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                     IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  if (!XShmAttach(d, &shm)) return 3;
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  const std::uint64_t empty = ReadScreen(d, root, x, y, nullptr);
  const long long t0 = NowUs();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[7], argv + 7);
    _exit(127);
  }
  std::uint64_t last = empty;
  long long first_change = -1, changed_at = -1, before_change = -1, prev = t0, t = t0;
  long readings = 0;
  for (;;) {
    const std::uint64_t h = ReadScreen(d, root, x, y, nullptr);
    t = NowUs();
    ++readings;
    if (h != last) {
      if (first_change < 0) first_change = t;
      changed_at = t;
      before_change = prev;
      last = h;
    }
    prev = t;
    if (changed_at >= 0 && t - changed_at > stable_ms * 1000LL) break;
    if (t - t0 > 20000000LL) break;
  }
  ReadScreen(d, root, x, y, keep);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::printf("%lld %lld %lld %ld %lld %d\n", first_change < 0 ? -1 : first_change - t0,
              changed_at < 0 ? -1 : changed_at - t0, before_change - t0, readings,
              (t - t0) / (readings ? readings : 1),
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  XCloseDisplay(d);
  return changed_at < 0;
}
