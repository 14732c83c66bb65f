// Kept pictures: what each trigger writes (decoded back), what is not written, safe names, and
// folders and disks that fail.
#include <sys/stat.h>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/pictures.h"
#include "paint/keeper.h"
#include "platform/files.h"
#include "platform/png.h"
#include "tests/fixture.h"
#include "tests/temp_file.h"

namespace {

namespace fs = std::filesystem;

// Lists regular files at every depth, so a picture in a subfolder counts and a directory does not.
// The paths are sorted because directory iteration has no fixed order.
struct Folder : TempFolder {
  Folder() : TempFolder("pk-keep-") {}
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(path)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

// A file that cannot be opened reads as empty, with no error of its own; the comparison or
// decoding that follows is what fails.
std::vector<unsigned char> Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A PNG decoded as the program decodes its pictures, into pixels laid out 0x00BBGGRR.
bool DecodePng(const std::vector<unsigned char>& png, std::vector<std::uint32_t>& px, int& w,
               int& h) {
  TBitmap b;
  if (!pk::DecodePng(png.data(), png.size(), b)) return false;
  w = b.Width();
  h = b.Height();
  px.resize(std::size_t(w) * h);
  // The top byte is masked off, so comparisons see only the three colour bytes.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = b.Pixels()[i] & 0xFFFFFF;
  return true;
}

// A failed decode is recorded but does not stop the test: the caller gets an empty vector, and w
// and h stay as they were passed in.
std::vector<std::uint32_t> Decoded(const fs::path& p, int& w, int& h) {
  std::vector<std::uint32_t> px;
  EXPECT_TRUE(DecodePng(Read(p), px, w, h)) << p;
  return px;
}

// Drives the program's form with a keeper that writes into a folder of the test's own and reports
// into a temporary file, so that both the pictures and the messages can be checked.
class Keep : public FormTest {
 public:
  void SetUp() override {
    FormTest::SetUp();
    err = TempFile();
    form->Keeper = std::make_unique<TKeeper>((folder.path / "Paint Kettle").string(), err);
  }
  void TearDown() override {
    // The form goes first because it owns the keeper, and the keeper was handed err; closing the
    // file earlier would leave it a dead stream.
    form.reset();
    std::fclose(err);
  }
  // Waits for the writes under way, then reads the messages from the start. A second call
  // therefore returns the earlier lines again along with the new ones.
  std::string Errors() {
    form->Keeper->Wait();
    std::string s;
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;) s += char(c);
    return s;
  }
  // A copy of the pixels, so it still holds the drawing after a trigger has cleared or replaced
  // the area.
  std::vector<std::uint32_t> Area() {
    const TBitmap& b = form->AA->Image();
    return {b.Pixels(), b.Pixels() + b.Width() * b.Height()};
  }
  std::vector<fs::path> Written() {
    form->Keeper->Wait();
    return folder.Files();
  }
  // The one file written since the last call holds exactly these pixels.
  void ExpectKept(const std::vector<std::uint32_t>& pixels) {
    // A path counts as added only if it was not yet in seen, and it is put there at once, so the
    // next call looks at later files only.
    std::vector<fs::path> added;
    for (const fs::path& f : Written()) {
      if (seen.insert(f).second) added.push_back(f);
    }
    // Inside a helper, ASSERT leaves only the helper: the calling test goes on after a failure
    // here.
    ASSERT_EQ(added.size(), 1u);
    int w = 0, h = 0;
    const std::vector<std::uint32_t> got = Decoded(added[0], w, h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500);
    // Compared as a plain truth value, so a failure names the file instead of printing pixels.
    EXPECT_TRUE(got == pixels) << added[0];
  }
  std::set<fs::path> seen;
  // One stroke in the shape of a V, from (200, y) down to (400, y + 50) and up to (600, y), in
  // window coordinates. Different values of y give different pictures, which matters because a
  // picture already kept is not written again.
  void Scribble(int y) {
    Press(200, y);
    Drag(400, y + 50);
    Drag(600, y);
    Release(600, y);
  }
  Folder folder;
  std::FILE* err = nullptr;
};

TEST_F(Keep, EachTriggerWritesOneFileWithTheAreasPixels) {
  const struct {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to; the fixture comes in as
    // the argument instead.
    void (*trigger)(Keep&);
  } triggers[] = {
      {"clearing", [](Keep& t) { t.Click(t.form->ImageCLR); }},
      {"a page", [](Keep& t) { t.Click(t.form->Image2); }},
      {"Ctrl+S", [](Keep& t) { t.form->KeyDown('S', ssCtrl); }},
      {"two minutes",
       [](Keep& t) {
         // One minute on, the files must still be only those already seen; at 121 seconds the
         // picture is due. The times are passed in, so the test does not really wait.
         t.form->RunTimers(std::chrono::steady_clock::now() + std::chrono::minutes(1));
         EXPECT_EQ(t.Written().size(), t.seen.size()) << "kept after one minute";
         t.form->RunTimers(std::chrono::steady_clock::now() + std::chrono::seconds(121));
       }},
      {"the end", [](Keep& t) { t.form->KeyDown(VK_ESCAPE, 0); }},
  };
  form->KeepPicturesIn((folder.path / "Paint Kettle").string());
  // Set after KeepPicturesIn, so that the keeper used in the loop reports to err, where Errors()
  // looks.
  form->Keeper = std::make_unique<TKeeper>((folder.path / "Paint Kettle").string(), err);
  std::size_t files = 0;
  for (const auto& t : triggers) {
    SCOPED_TRACE(t.name);
    // Starts each round from an empty area. The picture cleared away here was kept in the round
    // before, so this must add no file, or the count below would be one too high.
    Click(form->ImageCLR);
    // files is raised only further down, so the five rounds draw at y = 100, 140, 180, 220 and
    // 260, each a picture not kept before.
    Scribble(100 + 40 * int(files));
    const std::vector<std::uint32_t> drawn = Area();
    t.trigger(*this);
    ASSERT_EQ(Written().size(), ++files);
    ExpectKept(drawn);
  }
  EXPECT_EQ(Errors(), "");
  // The test never makes this subfolder itself, so finding the file in it shows that the keeper
  // did.
  EXPECT_EQ(folder.Files().front().parent_path().filename(), "Paint Kettle");
}

TEST_F(Keep, NothingIsWrittenTwiceNorBlankNorAnUncolouredPage) {
  form->KeyDown('S', ssCtrl);  // blank
  Click(form->ImageCLR);       // blank
  Click(form->Image1);         // blank, then a page
  Click(form->Image3);         // a page nobody coloured, then another
  form->KeyDown('S', ssCtrl);
  EXPECT_TRUE(Written().empty());
  Scribble(100);
  form->KeyDown('S', ssCtrl);
  form->KeyDown('S', ssCtrl);  // the same again
  Click(form->ImageCLR);       // the same picture, before clearing
  Click(form->ImageCLR);       // blank
  // The picture returns by another road than drawing, and must still be known as one already kept:
  // the count stays at 1.
  form->KeyDown('Z', ssCtrl);  // undoing the clearing: the kept picture again
  form->KeyDown('S', ssCtrl);
  EXPECT_EQ(Written().size(), 1u);
  Scribble(300);
  form->KeyDown('S', ssCtrl);
  EXPECT_EQ(Written().size(), 2u);
  EXPECT_EQ(Errors(), "");
}

// Each request differs from the one just before it, so remembering only the last picture would not
// do: the 1000 requests would then give up to 1000 files instead of 2.
TEST_F(Keep, AlternatingUndoRedoAndKeepWritesEachPictureOnce) {
  Scribble(100);
  const std::vector<std::uint32_t> one = Area();
  Scribble(300);
  const std::vector<std::uint32_t> two = Area();
  for (int i = 0; i < 500; ++i) {
    form->KeyDown('Z', ssCtrl);
    form->KeyDown('S', ssCtrl);
    form->KeyDown('Y', ssCtrl);
    form->KeyDown('S', ssCtrl);
  }
  ASSERT_EQ(Written().size(), 2u);
  // A set, as the order of the file names need not matter. Two files with the same pixels would
  // shrink it to one entry and fail the comparison.
  std::set<std::vector<std::uint32_t>> pictures;
  for (const fs::path& f : Written()) {
    int w = 0, h = 0;
    pictures.insert(Decoded(f, w, h));
  }
  EXPECT_EQ(pictures, (std::set<std::vector<std::uint32_t>>{one, two}));
  EXPECT_EQ(Errors(), "");
}

// A disk that holds every write until the test lets it go.
std::mutex heldMutex;
// Signals both ways: a write tells the test that it has arrived, and the test tells the writes
// that they may go on.
std::condition_variable heldChanged;
bool holding = false;
int held = 0;  // writes waiting
pk::WriteFunction HeldPlainWrite = nullptr;
// Runs on the writing side. With holding false the wait returns at once and the write passes
// straight through; the lock is dropped before the real write, so the disk is never waited for
// under the mutex.
ssize_t HeldWrite(int fd, const void* data, std::size_t size) {
  {
    std::unique_lock lock(heldMutex);
    ++held;
    heldChanged.notify_all();
    heldChanged.wait(lock, [] { return !holding; });
    --held;
  }
  return HeldPlainWrite(fd, data, size);
}

TEST_F(Keep, TheEndWaitsForAStuckDiskOnlySoLongThenNamesWhatWasNotKept) {
  HeldPlainWrite = pk::WriteHook;
  pk::WriteHook = HeldWrite;
  // Set without the lock, which is possible only because nothing has been kept yet and so no write
  // can be looking at it.
  holding = true;
  form->Keeper->EndLimit = std::chrono::milliseconds(300);
  Scribble(100);
  form->KeyDown('S', ssCtrl);  // written, and held
  {
    std::unique_lock lock(heldMutex);
    // The first picture must have reached the disk before the second is kept; otherwise which one
    // is being written and which is waiting would depend on timing.
    heldChanged.wait(lock, [] { return held == 1; });
  }
  Scribble(200);
  form->KeyDown('S', ssCtrl);  // waiting
  Scribble(300);
  const std::vector<std::uint32_t> last = Area();
  form->KeyDown(VK_ESCAPE, 0);  // the end: the last picture takes the waiting one's place
  EXPECT_TRUE(form->Closed());
  std::string e;
  // Read directly and not through Errors(), which would first call Wait() on the keeper while the
  // write is still held.
  std::rewind(err);
  for (int c; (c = std::fgetc(err)) != EOF;) e += char(c);
  // rfind with position 0 can match only at the very start, so this asks whether the message
  // begins with these words.
  EXPECT_EQ(e.rfind("paint-kettle: cannot keep the picture in '", 0), 0u) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
  EXPECT_NE(e.find("not kept: the picture of 20"), std::string::npos) << e;
  EXPECT_NE(e.find(" being written, the one of 20"), std::string::npos) << e;
  EXPECT_NE(e.find(" waiting\n"), std::string::npos) << e;
  {
    std::lock_guard lock(heldMutex);
    // Changed under the mutex, so a write cannot miss it between testing the condition and going
    // to sleep.
    holding = false;
  }
  heldChanged.notify_all();
  // The picture being written still comes out whole; the waiting one was dropped.
  form.reset();
  while (TKeeper::Writers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Put back only when no writer is left, since one still running could be about to call through
  // the hook.
  pk::WriteHook = HeldPlainWrite;
  // Three pictures were drawn, but at most the one being written may appear. The extension check
  // below catches a temporary file left behind.
  EXPECT_LE(folder.Files().size(), 1u);
  for (const fs::path& f : folder.Files()) EXPECT_EQ(f.extension(), ".png") << f;
}

// Keeper is null here, and keeping by key, clearing and closing must all cope with that. The
// folder is read directly because Written() would go through the missing keeper.
TEST_F(Keep, WithoutAKeeperNothingIsWritten) {
  form->Keeper.reset();
  Scribble(100);
  form->KeyDown('S', ssCtrl);
  Click(form->ImageCLR);
  form->KeyDown(VK_ESCAPE, 0);
  EXPECT_TRUE(folder.Files().empty());
}

TEST_F(Keep, AFolderThatCannotBeMadeGivesOneLineAndDrawingGoesOn) {
  std::ofstream(folder.path / "file") << "a file, not a folder";
  // The parent in this path is a regular file, so the folder cannot be made, whoever runs the
  // test.
  form->Keeper = std::make_unique<TKeeper>((folder.path / "file" / "Paint Kettle").string(), err);
  Scribble(100);
  form->KeyDown('S', ssCtrl);
  const std::string e = Errors();
  EXPECT_EQ(e.rfind("paint-kettle: cannot keep the picture in '", 0), 0u) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
  EXPECT_EQ(folder.Files().size(), 1u);  // the file, nothing more
  // Still drawing; the same picture is tried again, as it was not kept.
  Scribble(300);
  // The stroke's first point, (200, 300) in the window, is turned into the area's own coordinates
  // by taking off the area's offset, then into an index at 700 pixels a row.
  EXPECT_EQ(Area()[size_t(300 - kAreaY) * 700 + (200 - kAreaX)], clNavy);
  form->KeyDown('S', ssCtrl);
  const std::string twice = Errors();
  // Two lines in all, one for each attempt, as Errors() reads from the start again.
  EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 2) << twice;
}

TEST_F(Keep, AReadOnlyFolderGivesOneLineAndNoFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder's read-only mark does not stop files being made in it";
#else
  if (geteuid() == 0) {
    GTEST_SKIP() << "running as root, whom permissions do not stop; the real-window test "
                    "checks a read-only mount instead";
  }
#endif
  const fs::path ro = folder.path / "ro";
  fs::create_directory(ro);
  // Read and search without write: the folder can be listed and entered, but no file can be made
  // in it.
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  form->Keeper = std::make_unique<TKeeper>(ro.string(), err);
  Scribble(100);
  form->KeyDown('S', ssCtrl);
  const std::string e = Errors();
  EXPECT_NE(e.find("Permission denied"), std::string::npos) << e;
  // Reached even if the check above fails, as EXPECT lets the test go on, so the folder does not
  // stay read-only.
  fs::permissions(ro, fs::perms::owner_all);
  EXPECT_TRUE(folder.Files().empty());
}

// A disk that fills up after `room` bytes.
std::size_t room = 0;
pk::WriteFunction PlainWrite = nullptr;  // the program's own, kept while the test's stands in
// Fails as a real disk does: with room for 100 bytes, a longer write returns 100, and only the
// next call gives -1. The caller has to carry on after a short write to meet the error. errno is
// set because the message checked below is made from it.
ssize_t FillingWrite(int fd, const void* data, std::size_t size) {
  if (room == 0) {
    errno = ENOSPC;
    return -1;
  }
  const std::size_t n = std::min(size, room);
  room -= n;
  return PlainWrite(fd, data, n);
}

TEST_F(Keep, AFullDiskGivesOneLineAndLeavesNoPartialFile) {
  PlainWrite = pk::WriteHook;
  Scribble(100);
  // No room makes the very first write fail; 100 bytes make it fail part way, when a begun file
  // has to be removed.
  for (std::size_t r : {std::size_t(0), std::size_t(100)}) {
    room = r;
    pk::WriteHook = FillingWrite;
    form->KeyDown('S', ssCtrl);
    // Errors() waits for the writing to end, so the hook can be changed back on the next line.
    const std::string e = Errors();
    pk::WriteHook = PlainWrite;
    EXPECT_NE(e.find("No space left on device"), std::string::npos) << e;
    EXPECT_TRUE(folder.Files().empty()) << "room for " << r << " bytes";
    std::fclose(err);
    err = TempFile();
    form->Keeper = std::make_unique<TKeeper>((folder.path / "Paint Kettle").string(), err);
  }
  // With room again the same picture is kept.
  form->KeyDown('S', ssCtrl);
  EXPECT_EQ(Written().size(), 1u);
}

TEST(NewFile, AKeeperRemovesOnlyTheTemporaryFilesOfEndedRuns) {
  Folder folder, outside;
  const std::string gone = "2147483646";  // beyond any process number the system gives
#ifdef _WIN32
  const std::string self = std::to_string(_getpid());
#else
  const std::string self = std::to_string(getpid());
#endif
  // Files that must go: one of a process that no longer exists, and one with this process's own
  // number that it is not writing, as a run before it with the same number could leave.
  const std::vector<std::string> removed = {".paint-kettle-" + gone + "-3.tmp",
                                            ".paint-kettle-" + self + "-12.tmp"};
  // Near misses that must stay: an added extension, a missing count, a missing process number, a
  // leading zero, something before the dot, and a finished picture.
  std::vector<std::string> files = {".paint-kettle-" + gone + "-3.tmp.png",
                                    ".paint-kettle-" + gone + "-.tmp",
                                    ".paint-kettle--3.tmp",
                                    ".paint-kettle-0" + gone + "-3.tmp",
                                    "x.paint-kettle-" + gone + "-3.tmp",
                                    "2026-12-18_19-30-05.png"};
#ifndef _WIN32
  files.push_back(".paint-kettle-1-2.tmp");             // a program still running
  files.push_back(".paint-kettle-" + gone + "-3.TMP");  // another name only where case counts
#endif
  for (const std::string& f : removed) std::ofstream(folder.path / f) << "part of a picture";
  for (const std::string& f : files) std::ofstream(folder.path / f) << "someone's";
  std::ofstream(outside.path / "precious") << "not ours";
  const std::string link = ".paint-kettle-" + gone + "-4.tmp";
  std::error_code noLinks;  // Windows makes links only for some users
  // The name fits the pattern, so only being a link spares it. Neither the link nor the file it
  // points to may be removed.
  fs::create_symlink(outside.path / "precious", folder.path / link, noLinks);
  const std::string dir = ".paint-kettle-" + gone + "-5.tmp";
  // A directory whose name fits the pattern must stay too, with what is in it.
  fs::create_directory(folder.path / dir);
  std::ofstream(folder.path / dir / "inside") << "kept";

  std::FILE* err = TempFile();
  { TKeeper keeper(folder.path.string(), err); }
  std::fclose(err);
  for (const std::string& f : removed) EXPECT_FALSE(fs::exists(folder.path / f)) << f;
  for (const std::string& f : files) EXPECT_TRUE(fs::exists(folder.path / f)) << f;
  if (!noLinks) {
    EXPECT_TRUE(fs::is_symlink(folder.path / link));
  }
  EXPECT_TRUE(fs::exists(outside.path / "precious"));
  EXPECT_TRUE(fs::exists(folder.path / dir / "inside"));
}

#ifndef _WIN32
// The pictures folder with a stand-in for xdg-user-dir, a shell script, first on PATH.
struct PicturesFolderWith {
  Folder bin, home;
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  explicit PicturesFolderWith(const std::string& script) {
    const fs::path tool = bin.path / "xdg-user-dir";
    std::ofstream(tool) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(tool, fs::perms::owner_all);
    setenv("PATH", (bin.path.string() + ":" + path).c_str(), 1);
    setenv("HOME", home.path.c_str(), 1);
  }
  ~PicturesFolderWith() {
    setenv("PATH", path.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
  }
};

TEST(PicturesFolder, OnlyAnAbsoluteFolderOtherThanTheRootOrHomeIsTaken) {
  const struct {
    const char* script;
    const char* folder;  // "" for ~/Pictures
  } cases[] = {
      {"echo /srv/pictures/", "/srv/pictures"},
      {"echo /", ""},
      {"echo ///", ""},
      {"echo /./..", ""},
      {"echo pictures", ""},
      {"echo", ""},
      {"echo \"$HOME/\"", ""},
      {"echo /srv/pictures; exit 1", ""},
      {"kill -9 $$", ""},
  };
  for (const auto& c : cases) {
    PicturesFolderWith tool(c.script);
    // An empty folder in the table means the fallback. The cases cover a trailing slash, which is
    // dropped, "/./..", which is absolute yet comes down to the root, and a tool that prints a
    // good path but ends with an error.
    const std::string expected = *c.folder ? c.folder : tool.home.path.string() + "/Pictures";
    EXPECT_EQ(pk::PicturesFolder(), expected) << c.script;
  }
}

TEST(PicturesFolder, AToolThatHangsIsGivenTwoSeconds) {
  // One that hangs without a word, and one whose child still holds its output.
  for (const char* script : {"exec sleep 30", "sleep 30 2>/dev/null; echo /srv/late"}) {
    // With exec the sleep takes the shell's place, so ending that one process ends it all. In the
    // second script sleep is a child that keeps the output open even after the shell is gone, so
    // reading to the end of the output would last the full 30 seconds.
    PicturesFolderWith tool(script);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pk::PicturesFolder(), tool.home.path.string() + "/Pictures") << script;
    // Ten seconds leaves a slow machine some slack above the two allowed, yet stays well below the
    // 30 of the scripts.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << script;
  }
}
#endif

TEST(NewFile, AKeeperLeavesAWriteInProgressOfItsOwnProgramAlone) {
  Folder folder;
  std::FILE* err = TempFile();
  HeldPlainWrite = pk::WriteHook;
  pk::WriteHook = HeldWrite;
  holding = true;
  TBitmap picture;
  picture.SetSize(70, 50);
  {
    TKeeper writer(folder.path.string(), err);
    // The picture is never drawn on, yet one file is expected: the keeper itself does not turn
    // away a blank picture.
    writer.Keep(picture);
    {
      std::unique_lock lock(heldMutex);
      // A write has been given an open file by now, so the temporary file exists when the second
      // keeper starts its search.
      heldChanged.wait(lock, [] { return held == 1; });
    }
    { TKeeper second(folder.path.string(), err); }  // its start looks for files left behind
    {
      std::lock_guard lock(heldMutex);
      holding = false;
    }
    heldChanged.notify_all();
    EXPECT_TRUE(writer.Wait());
  }
  pk::WriteHook = HeldPlainWrite;
  // Had the second keeper removed the temporary file, the finished picture would be missing here.
  EXPECT_EQ(folder.Files().size(), 1u);
  std::rewind(err);
  EXPECT_EQ(std::fgetc(err), EOF) << "nothing said";
  std::fclose(err);
}

TEST(NewFile, ATakenNameIsNeverReplaced) {
  Folder folder;
  const std::string dir = folder.path.string();
  std::ofstream(folder.path / "picture.png") << "older";
  std::string error;
  EXPECT_EQ(pk::WriteNewFile(dir, "picture", ".png", {1, 2, 3}, error), dir + "/picture-2.png");
  EXPECT_EQ(pk::WriteNewFile(dir, "picture", ".png", {4, 5}, error), dir + "/picture-3.png");
  EXPECT_EQ(Read(folder.path / "picture.png"),
            (std::vector<unsigned char>{'o', 'l', 'd', 'e', 'r'}));
  EXPECT_EQ(Read(folder.path / "picture-2.png"), (std::vector<unsigned char>{1, 2, 3}));
  EXPECT_EQ(folder.Files().size(), 3u);  // no temporary file left
}

TEST(NewFile, NamesNeverRunOut) {
  Folder folder;
  const std::string dir = folder.path.string();
  std::ofstream(folder.path / "p.png") << "taken";
  // With p.png this takes 1200 names, so the first free one is p-1201.
  for (int n = 2; n <= 1200; ++n) {
    std::ofstream(folder.path / ("p-" + std::to_string(n) + ".png")) << "taken";
  }
  std::string error;
  EXPECT_EQ(pk::WriteNewFile(dir, "p", ".png", {1}, error), dir + "/p-1201.png") << error;
  // From a number on, as the keeper goes on from the last name it took.
  int number = 1100;
  // The search starts at 1100, passes the taken names up to 1201 and stops at 1202, which is
  // handed back through number. Starting from 1500, a free name, it takes that one and leaves the
  // number as it is.
  EXPECT_EQ(pk::WriteNewFile(dir, "p", ".png", {2}, error, &number), dir + "/p-1202.png");
  EXPECT_EQ(number, 1202);
  number = 1500;
  EXPECT_EQ(pk::WriteNewFile(dir, "p", ".png", {3}, error, &number), dir + "/p-1500.png");
  EXPECT_EQ(number, 1500);
  // The 1200 files made at first and the three written since.
  EXPECT_EQ(folder.Files().size(), 1203u);
}

// Folder names outside any one code page: each is made under its own name (not one the code
// page came nearest to), and the file written into it reads back whole by its UTF-8 path.
TEST(NewFile, FoldersNamedInAnyScriptKeepTheirNamesAndReadBack) {
  Folder folder;
  // Holds a zero and a 255, so treating the data as text or as a C string would show.
  const std::vector<unsigned char> data = {0x89, 'P', 'N', 'G', 0, 255};
  const std::set<std::string> names = {"Zo\u00eb", "\u0141\u00f3d\u017a",
                                       "\u041c\u0430\u0448\u0430", "\u753b\u753b"};
  for (const std::string& name : names) {
    std::string error;
    const std::string path =
        pk::WriteNewFile(pk::Utf8Of(folder.path) + "/" + name, "picture", ".png", data, error);
    ASSERT_FALSE(path.empty()) << name << ": " << error;
    std::FILE* f = pk::OpenForReading(path);
    ASSERT_NE(f, nullptr) << path;
    std::vector<unsigned char> back(16);
    // The buffer is longer than the six bytes written, so extra bytes in the file would show as
    // well as missing ones.
    back.resize(std::fread(back.data(), 1, back.size(), f));
    std::fclose(f);
    EXPECT_EQ(back, data) << path;
  }
  std::set<std::string> made;
  for (const auto& entry : fs::directory_iterator(folder.path)) {
    made.insert(pk::Utf8Of(entry.path().filename()));
  }
  EXPECT_EQ(made, names);
  EXPECT_EQ(pk::OpenForReading(pk::Utf8Of(folder.path) + "/none.png"), nullptr);
}

TEST(NewFile, TakesThePermissionsTheUmaskGives) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows file has no permissions for its group and others to take";
#endif
  Folder folder;
  const mode_t old = umask(027);
  std::string error;
  const std::string path = pk::WriteNewFile(folder.path.string(), "p", ".png", {1}, error);
  // The umask belongs to the whole process, so it is put back before the check. A new file's 0666
  // less 027 leaves 0640: the owner reads and writes, the group reads.
  umask(old);
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(NewFile, PngRoundTripKeepsEveryPixel) {
  std::vector<std::uint32_t> px(37 * 11);
  // The multiplier is odd, so all 407 values differ even in their low 24 bits (i = 1 gives
  // 0x3779B1), and a pixel that is moved or has its colours swapped shows.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
  // The quick encoding may differ in its bytes, but must decode to the same pixels.
  for (const bool quick : {false, true}) {
    std::string error;
    const std::vector<unsigned char> png = pk::EncodePng(px.data(), 37, 11, error, quick);
    ASSERT_FALSE(png.empty()) << error;
    std::vector<std::uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(DecodePng(png, back, w, h)) << quick;
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 11);
    EXPECT_EQ(back, px) << quick;
  }
}

}  // namespace
