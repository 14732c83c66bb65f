#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <io.h>
#include <process.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on
#else
#include <dirent.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace pk {

namespace {

// Temporary files are named this, then the process number, a dash, a number and ".tmp".
constexpr char kTemporaryPrefix[] = ".paint-kettle-";

// The temporary files this process is writing now, which RemoveTemporaryFiles leaves alone.
// Never destroyed: a keeper's writer left to finish a slow write may still register and drop its
// name while the program's static objects are being destroyed at its exit.
std::mutex& writingMutex = *new std::mutex;
std::set<std::string>& writingNow = *new std::set<std::string>;
struct Writing {
  explicit Writing(std::string path) : path_(std::move(path)) {
    std::lock_guard lock(writingMutex);
    writingNow.insert(path_);
  }
  ~Writing() {
    std::lock_guard lock(writingMutex);
    writingNow.erase(path_);
  }
  const std::string path_;
};
bool WritingNow(const std::string& path) {
  std::lock_guard lock(writingMutex);
  return writingNow.count(path) > 0;
}

#if defined(_WIN32)
ssize_t PlainWrite(int fd, const void* data, std::size_t size) {
  return _write(fd, data, unsigned(size));
}
#else
ssize_t PlainWrite(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
#endif

std::string ErrorText(int e) {
  return std::strerror(e);
}

// Writes all of data to fd and flushes it to the disk; errno tells why not.
bool WriteAll(int fd, const std::vector<unsigned char>& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = WriteHook(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += std::size_t(n);
  }
#if defined(_WIN32)
  return _commit(fd) == 0;
#else
  return fsync(fd) == 0;
#endif
}

#if defined(_WIN32)

long long ProcessNumber() {
  return _getpid();
}

// A new, empty file at `path`, opened for writing; errno EEXIST when the name is taken.
int OpenNew(const std::string& path) {
  return _wopen(WideOf(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                _S_IREAD | _S_IWRITE);
}

// Gives the temporary file its name unless that name is taken (errno EEXIST then): the move
// never replaces a file, and is on the disk when it returns.
bool TakeName(const std::string& temporary, const std::string& path) {
  if (MoveFileExW(WideOf(temporary).c_str(), WideOf(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_ACCESS_DENIED:  // also where a folder has the name
      errno = GetFileAttributesW(WideOf(path).c_str()) != INVALID_FILE_ATTRIBUTES ? EEXIST : EACCES;
      break;
    case ERROR_DISK_FULL:
      errno = ENOSPC;
      break;
    default:
      errno = EIO;
  }
  return false;
}

void SyncFolder(const std::string&) {}

void Remove(const std::string& path) {
  _wremove(WideOf(path).c_str());
}

#else

long long ProcessNumber() {
  return getpid();
}

// A new, empty file at `path`, opened for writing; errno EEXIST when the name is taken. Made with
// the permissions the user's umask gives new files, as the picture should have them.
int OpenNew(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Gives the temporary file its name unless that name is taken (errno EEXIST then).
bool TakeName(const std::string& temporary, const std::string& path) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A second link fails when the name is taken; then the temporary one goes.
  if (link(temporary.c_str(), path.c_str()) == 0) {
    unlink(temporary.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // A file system without links: hold the name with an empty file of our own, then replace it.
  const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
  if (fd < 0) return false;
  close(fd);
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  const int e = errno;
  unlink(path.c_str());
  errno = e;
  return false;
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void Remove(const std::string& path) {
  std::remove(path.c_str());
}

#endif

#if !defined(_WIN32)
// A folder's name without the slashes at its end.
std::string Trimmed(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}
#endif

void Close(int fd) {
#if defined(_WIN32)
  _close(fd);
#else
  close(fd);
#endif
}

// A new, empty temporary file in the folder, opened for writing, its name in `path` and in
// `writing` before the file exists, so that no keeper's start in this process takes it for a
// leftover in between.
int MakeTemporary(const std::string& folder, std::string& path, std::optional<Writing>& writing) {
  static std::atomic<unsigned> counter{0};
  for (int i = 0; i < 100; ++i) {
    path = folder + "/" + kTemporaryPrefix + std::to_string(ProcessNumber()) + "-" +
           std::to_string(++counter) + ".tmp";
    writing.emplace(path);
    const int fd = OpenNew(path);
    if (fd >= 0) return fd;
    const int e = errno;
    writing.reset();
    errno = e;
    if (e != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

WriteFunction WriteHook = PlainWrite;

#if defined(_WIN32)
std::wstring WideOf(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8Of(const wchar_t* wide) {
  if (!wide || !*wide) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string utf8(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8.data(), n, nullptr, nullptr);
  utf8.pop_back();  // the closing zero
  return utf8;
}

std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(WideOf(path));
}

std::string Utf8Of(const std::filesystem::path& path) {
  return Utf8Of(path.c_str());
}

std::FILE* OpenForReading(const std::string& path) {
  const std::wstring wide = WideOf(path);
  if (wide.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return _wfopen(wide.c_str(), L"rb");
}
#else
std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(path);
}

std::string Utf8Of(const std::filesystem::path& path) {
  return path.string();
}

std::FILE* OpenForReading(const std::string& path) {
  return std::fopen(path.c_str(), "rb");
}
#endif

std::string WriteNewFile(const std::string& folder, const std::string& stem, const std::string& ext,
                         const std::vector<unsigned char>& data, std::string& error, int* number) {
  std::error_code ec;
  std::filesystem::create_directories(PathOf(folder), ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  std::string temporary;
  std::optional<Writing> writing;
  const int fd = MakeTemporary(folder, temporary, writing);
  if (fd < 0) {
    error = ErrorText(errno);
    return {};
  }
  if (!WriteAll(fd, data)) {
    error = ErrorText(errno);
    Close(fd);
    Remove(temporary);
    return {};
  }
  Close(fd);
  for (int n = number ? std::max(*number, 1) : 1; n < INT_MAX; ++n) {
    std::string path = folder + "/" + stem;
    if (n > 1) path.append(1, '-').append(std::to_string(n));
    path += ext;
    if (TakeName(temporary, path)) {
      SyncFolder(folder);
      if (number) *number = n;
      return path;
    }
    if (errno != EEXIST) break;
  }
  error = ErrorText(errno);
  Remove(temporary);
  return {};
}

namespace {

// The process number in a temporary file's name `.paint-kettle-PID-N.tmp`, or 0 when the name
// is not exactly one of those.
long long TemporaryFileProcess(const char* name) {
  const auto number = [](const char*& p, long long& n) {
    if (*p < '1' || *p > '9') return false;
    for (n = 0; *p >= '0' && *p <= '9'; ++p) {
      if (n > (LLONG_MAX - 9) / 10) return false;
      n = n * 10 + (*p - '0');
    }
    return true;
  };
  const char* p = name;
  long long pid = 0, n = 0;
  if (std::strncmp(p, kTemporaryPrefix, std::strlen(kTemporaryPrefix)) != 0) return 0;
  p += std::strlen(kTemporaryPrefix);
  if (!number(p, pid) || *p++ != '-' || !number(p, n) || std::strcmp(p, ".tmp") != 0) return 0;
  return pid;
}

}  // namespace

#if defined(_WIN32)
void RemoveTemporaryFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const long long self = _getpid();
  for (fs::directory_iterator i(PathOf(folder), ec), end; !ec && i != end; i.increment(ec)) {
    const std::string name = Utf8Of(i->path().filename());
    const long long pid = TemporaryFileProcess(name.c_str());
    if (pid <= 0 || pid > 0xFFFFFFFFll) continue;
    if (pid == self && WritingNow(folder + "/" + name)) continue;
    if (pid != self) {
      // Another program's write in progress, even of another user, stays.
      if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid))) {
        const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
        CloseHandle(h);
        if (running) continue;
      } else if (GetLastError() != ERROR_INVALID_PARAMETER) {
        continue;  // there, but not ours to look at
      }
    }
    // A plain file only: a link is a name of its own, never followed.
    std::error_code e;
    if (i->symlink_status(e).type() != fs::file_type::regular || e) continue;
    fs::remove(i->path(), e);
  }
}
#else
void RemoveTemporaryFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const int fd = dirfd(dir);
  while (const dirent* e = readdir(dir)) {
    const long long number = TemporaryFileProcess(e->d_name);
    const pid_t pid = pid_t(number);
    if (number <= 0 || pid != number) continue;
    // Another program's write in progress, even of another user, stays.
    if (pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH)) continue;
    if (pid == getpid() && WritingNow(folder + "/" + e->d_name)) continue;
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    unlinkat(fd, e->d_name, 0);  // a name, never what a link points to
  }
  closedir(dir);
}
#endif

#if !defined(_WIN32)
namespace {

// What `xdg-user-dir PICTURES` prints, run directly (without a shell) and given at most
// `seconds`: past that it is killed and its answer is empty, as when it fails or is missing.
std::string AskForPicturesFolder(int seconds) {
  int out[2];
  if (pipe(out) != 0) return {};
  fcntl(out[0], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  // It starts with the signals as a program that has just been started has them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe;
  sigemptyset(&none);
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char name[] = "xdg-user-dir", which[] = "PICTURES";
  char* argv[] = {name, which, nullptr};
  pid_t pid;
  const bool started = posix_spawnp(&pid, name, &actions, &attributes, argv, environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (!started) {
    close(out[0]);
    return {};
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  const auto left = [&end] {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return int(std::max<long long>(ms, 0));
  };
  std::string answer;
  bool whole = false;  // read to its end
  for (char buffer[512]; answer.size() <= 4096;) {
    pollfd p = {out[0], POLLIN, 0};
    const int ready = poll(&p, 1, left());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      whole = n == 0;
      break;
    }
    answer.append(buffer, std::size_t(n));
  }
  close(out[0]);
  int status = 0;
  pid_t done = 0;
  while (whole && (done = waitpid(pid, &status, WNOHANG)) == 0 && left() > 0) {
    usleep(5000);
  }
  if (done != pid) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
  }
  if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer;
}

}  // namespace
#endif

std::string HostName() {
#if defined(_WIN32)
  wchar_t name[256];
  DWORD size = DWORD(std::size(name));
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
  return Utf8Of(name);
#else
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
#endif
}

std::string PicturesFolder() {
#if defined(_WIN32)
  // Where the system keeps it, moved elsewhere (into OneDrive, onto a server) or not.
  wchar_t* known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known))) {
    std::string folder = Utf8Of(known);
    CoTaskMemFree(known);
    if (!folder.empty()) return folder;
  }
  if (const wchar_t* p = _wgetenv(L"USERPROFILE"); p && *p) return Utf8Of(p) + "\\Pictures";
  return ".\\Pictures";
#else
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) home = h;
  if (const passwd* pw = getpwuid(getuid()); home.empty() && pw && pw->pw_dir) home = pw->pw_dir;
  // Only an absolute folder will do, and not the root; and it answers with the home folder
  // itself when no pictures folder is set.
  const std::string answer = Trimmed(AskForPicturesFolder(2));
  const std::filesystem::path folder = std::filesystem::path(answer).lexically_normal();
  if (!answer.empty() && answer[0] == '/' && answer.find('\n') == std::string::npos &&
      folder != "/" && folder != std::filesystem::path(Trimmed(home)).lexically_normal()) {
    return answer;
  }
  if (home.empty()) return "./Pictures";
  home = Trimmed(home);
  return (home == "/" ? std::string() : home) + "/Pictures";
#endif
}

}  // namespace pk
