// Names that tell machines apart, and --resume: the newest picture this machine kept put back
// exactly, the ones that cannot be used passed over, and undo starting from it.
#ifdef __linux__
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "paint/keeper.h"
#include "platform/files.h"
#include "platform/png.h"
#include "tests/fixture.h"
#include "tests/temp_file.h"

namespace {

namespace fs = std::filesystem;

struct Folder : TempFolder {
  Folder() : TempFolder("pk-resume-") {}
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string Text(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
  return s;
}

// A picture of w x h, white but for one pixel of colour `mark` at a place of its own.
std::vector<std::uint32_t> Marked(int mark, int w = 700, int h = 500) {
  std::vector<std::uint32_t> p(std::size_t(w) * h, 0xFFFFFF);
  p[std::size_t(mark * 7919) % p.size()] = std::uint32_t(mark * 0x010203) & 0xFFFFFF;
  return p;
}

void WritePng(const fs::path& file, const std::vector<std::uint32_t>& pixels, int w = 700,
              int h = 500) {
  std::string error;
  const std::vector<unsigned char> png = pk::EncodePng(pixels.data(), w, h, error);
  ASSERT_FALSE(png.empty()) << error;
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

std::vector<std::uint32_t> Pixels(const TBitmap& b) {
  std::vector<std::uint32_t> p(b.Pixels(), b.Pixels() + std::size_t(b.Width()) * b.Height());
  for (std::uint32_t& c : p) c &= 0xFFFFFF;
  return p;
}

TEST(KeptNames, TheHostPartIsLettersDigitsAndHyphensAtMost32) {
  const struct {
    const char* host;
    const char* part;
  } cases[] = {
      {"pc-12", "pc-12"},
      {"PC_01.school.example", "PC01schoolexample"},
      {"\xc5\x81\xc3\xb3"
       "d\xc5\xba-1",
       "d-1"},  // Łódź-1: letters outside ASCII go
      {"", ""},
      {"_._", ""},
      {"a23456789b123456789c123456789d123456789", "a23456789b123456789c123456789d12"},
  };
  for (const auto& c : cases) EXPECT_EQ(TKeeper::HostPart(c.host), c.part) << c.host;
}

TEST(KeptNames, APictureIsNamedByDateTimeAndThisMachine) {
  Folder folder;
  std::FILE* err = TempFile();
  {
    TKeeper keeper(folder.path.string(), err);
    EXPECT_EQ(keeper.Host(), TKeeper::HostPart(pk::HostName()));
    TBitmap picture;
    picture.SetSize(700, 500);
    for (int i = 0; i < 3; ++i) {
      picture.Pixels()[i] = 0;
      keeper.Keep(picture);
      keeper.Wait();
    }
    const std::string host = keeper.Host().empty() ? "" : "_" + keeper.Host();
    const std::regex name(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)" + host + R"((-[2-9])?\.png)");
    const std::vector<std::string> names = folder.Names();
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& n : names) EXPECT_TRUE(std::regex_match(n, name)) << n;
  }
  EXPECT_EQ(Text(err), "");
  std::fclose(err);
}

// The files of a keeping folder, named for this machine's host part `h` ("_pc" or "").
struct Kept {
  const char* name;  // with %s where the host part goes
  int mark;          // the picture (0: a file cut short)
  int w = 700, h = 500;
};

TEST(Resume, TheNewestOfThisMachineIsPutBackAndTheUnusableArePassedOver) {
  Folder folder;
  std::FILE* err = TempFile();
  TKeeper keeper(folder.path.string(), err);
  const std::string h = keeper.Host().empty() ? "" : "_" + keeper.Host();
  const Kept files[] = {
      {"2026-01-01_10-00-00%s.png", 1},
      {"2026-01-01_10-00-00%s-2.png", 2},
      {"2026-01-01_10-00-00%s-10.png", 3},  // the newest usable: 10 comes after 2
      {"2026-01-01_10-00-00%s-9.png", 4},
      {"2026-01-02_23-00-00%s.png", 5, 600, 400},  // not the area's size
      {"2026-01-03_08-00-00%s.png", 0},            // the newest, cut short
      {"2026-01-04_08-00-00_another-machine.png", 6},
      {"2026-01-04_08-00-00%s-01.png", 7},  // not a name the program gives
      {"2026-01-04_08-00-00%s.png.tmp", 8},
      {"drawing%s.png", 9},
  };
  for (const Kept& k : files) {
    char name[96];
    std::snprintf(name, sizeof name, k.name, h.c_str());
    if (k.mark) {
      WritePng(folder.path / name, Marked(k.mark, k.w, k.h), k.w, k.h);
    } else {
      WritePng(folder.path / name, Marked(99));
      fs::resize_file(folder.path / name, fs::file_size(folder.path / name) / 2);
    }
  }
  TBitmap picture;
  ASSERT_TRUE(keeper.Resume(picture, 700, 500));
  EXPECT_EQ(picture.Width(), 700);
  EXPECT_TRUE(Pixels(picture) == Marked(3));
  const std::string said = Text(err);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_NE(said.find("2026-01-03_08-00-00" + h + ".png': cut short"), std::string::npos) << said;
  EXPECT_NE(said.find("2026-01-02_23-00-00" + h + ".png': 600 x 400, not 700 x 500"),
            std::string::npos)
      << said;
  // Put back, it counts as kept: the same picture is not written again.
  picture.Pixels()[0] &= 0xFFFFFF;
  EXPECT_FALSE(keeper.Keep(picture));
  std::fclose(err);
}

TEST(Resume, AnEmptyOrMissingFolderGivesOneLine) {
  Folder folder;
  for (const fs::path& where : {folder.path, folder.path / "missing"}) {
    std::FILE* err = TempFile();
    TKeeper keeper(where.string(), err);
    TBitmap picture;
    picture.SetSize(2, 2, 0x123456);
    EXPECT_FALSE(keeper.Resume(picture, 700, 500));
    EXPECT_EQ(picture.Width(), 2);
    EXPECT_EQ(Text(err), "paint-kettle: no kept picture of this machine to resume in '" +
                             where.string() + "'\n");
    std::fclose(err);
  }
}

TEST_F(FormTest, TheResumedPictureIsWhereUndoStarts) {
  Folder folder;
  std::FILE* err = TempFile();
  // Kept by one run ...
  form->KeepPicturesIn(folder.path.string());
  form->Keeper = std::make_unique<TKeeper>(folder.path.string(), err);
  Click(form->Image3);
  Press(200, 200);
  Drag(500, 300);
  Release(500, 300);
  const std::vector<std::uint32_t> kept = Pixels(form->AA->Image());
  form->KeyDown(VK_ESCAPE, 0);
  form.reset();
  ASSERT_EQ(folder.Names().size(), 1u);
  // ... and put back by the next.
  form = std::make_unique<TFormMain>();
  form->OnCreate(form.get());
  form->KeepPicturesIn(folder.path.string());
  form->Keeper = std::make_unique<TKeeper>(folder.path.string(), err);
  form->Resume = true;
  form->Show();
  form->Update();
  EXPECT_TRUE(Pixels(form->AA->Image()) == kept);
  form->KeyDown('Z', ssCtrl);
  EXPECT_TRUE(Pixels(form->AA->Image()) == kept) << "nothing before it to undo";
  Press(150, 400);
  Drag(600, 420);
  Release(600, 420);
  EXPECT_FALSE(Pixels(form->AA->Image()) == kept);
  form->KeyDown('Z', ssCtrl);
  EXPECT_TRUE(Pixels(form->AA->Image()) == kept);
  // Ended unchanged, it is not kept a second time.
  form->KeyDown(VK_ESCAPE, 0);
  form.reset();
  EXPECT_EQ(folder.Names().size(), 1u);
  EXPECT_EQ(Text(err), "");
  std::fclose(err);
}

#ifdef __linux__
// Two programs on machines of different names keep into one folder at the same time: each in
// a private UTS namespace (as `unshare -u` makes) with a host name of its own. Every picture of
// both is written under its machine's name, and none replaces another.
TEST(KeptNames, TwoMachinesKeepingIntoOneFolderNeverClash) {
  Folder folder;
  const char* hosts[] = {"alpha", "beta-2"};
  constexpr int kPictures = 12;
  std::vector<pid_t> children;
  for (int m = 0; m < 2; ++m) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      char ok = 1;
      if (unshare(CLONE_NEWUTS) != 0 || sethostname(hosts[m], std::strlen(hosts[m])) != 0) ok = 0;
      if (write(ready[1], &ok, 1) != 1 || !ok) _exit(3);
      close(ready[1]);
      std::FILE* err = std::fopen("/dev/null", "w");
      TKeeper keeper(folder.path.string(), err);
      TBitmap picture;
      picture.SetSize(700, 500);
      for (int i = 0; i < kPictures; ++i) {
        const std::vector<std::uint32_t> p = Marked(1 + m * kPictures + i);
        std::copy(p.begin(), p.end(), picture.Pixels());
        keeper.Keep(picture);
        if (!keeper.Wait()) _exit(4);
      }
      _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    const bool said = read(ready[0], &ok, 1) == 1;
    close(ready[0]);
    children.push_back(pid);
    if (!said || !ok) {
      for (pid_t c : children) waitpid(c, nullptr, 0);
      GTEST_SKIP() << "\n*** NOT TESTED: no private UTS namespace here (unshare(CLONE_NEWUTS) "
                      "needs root or CAP_SYS_ADMIN); two machines keeping into one folder were "
                      "not tried ***";
    }
  }
  for (pid_t c : children) {
    int status = 0;
    ASSERT_EQ(waitpid(c, &status, 0), c);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<std::string> names = folder.Names();
  ASSERT_EQ(names.size(), std::size_t(2 * kPictures));
  for (int m = 0; m < 2; ++m) {
    const std::regex name(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_)" + std::string(hosts[m]) +
                          R"((-\d+)?\.png)");
    std::set<std::vector<std::uint32_t>> pictures;
    for (const std::string& n : names) {
      if (!std::regex_match(n, name)) continue;
      TBitmap b;
      std::string error;
      ASSERT_TRUE(pk::ReadPngFile((folder.path / n).string(), b, error)) << n << ": " << error;
      pictures.insert(Pixels(b));
    }
    ASSERT_EQ(pictures.size(), std::size_t(kPictures)) << hosts[m];
    for (int i = 0; i < kPictures; ++i) {
      EXPECT_TRUE(pictures.count(Marked(1 + m * kPictures + i))) << hosts[m] << " " << i;
    }
  }
}
#endif

}  // namespace
