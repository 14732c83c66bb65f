// The command line: what starts the program, what ends it at once, and every message.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/temp_file.h"

namespace {

// Runs ReadCommandLine inside the test process on lists of words and compares the parsed options,
// the status and the text written to both streams. Read adds the program's name, hands over two
// temporary files and packs the outcome of one call into a single value, with Contents turning
// each file into a string. The tests loop over tables of word lists or check single calls through
// Read. The write-failure test builds its own argument array instead, because it needs an output
// stream that fails.
struct Outcome {
  TCommandLine result;
  std::string out, err;
};

// Takes over the file and closes it, so a handle can be read only once. The rewind is needed
// because the position stands after the last write, and C requires a repositioning or flush
// between writing and reading one stream.
std::string Contents(std::FILE* f) {
  std::string s;
  std::rewind(f);
  // An int keeps EOF apart from all 256 byte values; a char could mistake a byte of 0xFF for the
  // end.
  for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
  std::fclose(f);
  return s;
}

// Takes the words by value because argv needs writable strings that outlive the call.
Outcome Read(std::vector<std::string> words) {
  words.insert(words.begin(), "paint-kettle");
  std::vector<char*> argv;
  // The pointers are taken after the insert, which can move the strings and leave earlier pointers
  // dangling.
  for (std::string& w : words) argv.push_back(w.data());
  // argv ends in a null pointer that argc does not count: {"--scale", "3"} gives argc 3 and four
  // pointers.
  argv.push_back(nullptr);
  std::FILE* out = TempFile();
  std::FILE* err = TempFile();
  Outcome run;
  // This runs many times in one process, so no parsing position may carry over from one call to
  // the next.
  run.result = ReadCommandLine(int(words.size()), argv.data(), out, err);
  run.out = Contents(out);
  run.err = Contents(err);
  return run;
}

constexpr const char* kTry = "Try 'paint-kettle --help' for more information.\n";

TEST(CommandLine, Refusals) {
  const struct {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"--x"}, "paint-kettle: unrecognized option '--x'\n"},
      {{"--frobnicate=1"}, "paint-kettle: unrecognized option '--frobnicate=1'\n"},
      {{"-q"}, "paint-kettle: invalid option -- 'q'\n"},
      {{"picture.png"}, "paint-kettle: extra operand 'picture.png'\n"},
      {{"--help", "more"}, "paint-kettle: extra operand 'more'\n"},
      {{"--", "--help"}, "paint-kettle: extra operand '--help'\n"},
      {{"--version", "--x"}, "paint-kettle: unrecognized option '--x'\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Read(c.words);
    SCOPED_TRACE(c.words[0]);
    EXPECT_FALSE(run.result.Start);
    EXPECT_EQ(run.result.Status, 2);
    // Holds for {"--help", "more"} too: the help may not be printed until the whole line has been
    // accepted.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err + kTry);
  }
}

// A repeated option takes its last value, so 2 then 5 gives 5, and "02" reads as 2. Scale 0 means
// none was given, which works because 0 is refused as a value. Unambiguous beginnings are
// accepted, so a new option starting with "--sc" would break the "--sc=4" case.
TEST(CommandLine, ClassroomOptions) {
  const struct {
    std::vector<std::string> words;
    int scale;
    bool fullScreen, noQuit, anyButton;
  } cases[] = {
      {{}, 0, false, false, false},
      {{"--scale=1"}, 1, false, false, false},
      {{"--scale=8"}, 8, false, false, false},
      {{"--scale", "3"}, 3, false, false, false},
      {{"--scale=02"}, 2, false, false, false},
      {{"--scale=2", "--scale=5"}, 5, false, false, false},
      {{"--fullscreen"}, 0, true, false, false},
      {{"--noquit"}, 0, false, true, false},
      {{"--any-button"}, 0, false, false, true},
      {{"--full", "--any", "--noq", "--sc=4"}, 4, true, true, true},
      {{"--fullscreen", "--scale=2", "--"}, 2, true, false, false},
  };
  for (const auto& c : cases) {
    const Outcome run = Read(c.words);
    // The first case has no words, and indexing an empty vector is undefined.
    SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
    EXPECT_TRUE(run.result.Start);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(run.result.Options.Scale, c.scale);
    EXPECT_EQ(run.result.Options.FullScreen, c.fullScreen);
    EXPECT_EQ(run.result.Options.NoQuit, c.noQuit);
    EXPECT_EQ(run.result.Options.AnyButton, c.anyButton);
  }
}

TEST(CommandLine, AccessOptions) {
  const struct {
    std::vector<std::string> words;
    bool undoButtons, multiTouch, keyboard, sticky;
  } cases[] = {
      {{}, false, false, false, false},
      {{"--undo-buttons"}, true, false, false, false},
      {{"--multi-touch"}, false, true, false, false},
      {{"--keyboard"}, false, false, true, false},
      {{"--sticky"}, false, false, false, true},
      {{"--sticky", "--keyboard", "--multi", "--undo"}, true, true, true, true},
  };
  for (const auto& c : cases) {
    const Outcome run = Read(c.words);
    SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
    EXPECT_TRUE(run.result.Start);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(run.result.Options.UndoButtons, c.undoButtons);
    EXPECT_EQ(run.result.Options.MultiTouch, c.multiTouch);
    EXPECT_EQ(run.result.Options.Keyboard, c.keyboard);
    EXPECT_EQ(run.result.Options.Sticky, c.sticky);
  }
}

// Save and SaveFolder are separate because a bare --save is on with an empty folder. It also
// clears an earlier folder: "--save=a" then "--save" leaves "".
TEST(CommandLine, SaveKeepsPicturesInTheFolderGivenOrTheDefault) {
  const struct {
    std::vector<std::string> words;
    bool save;
    std::string folder;
  } cases[] = {
      {{}, false, ""},
      {{"--save"}, true, ""},
      {{"--save=pictures"}, true, "pictures"},
      {{"--save=/a folder/with spaces"}, true, "/a folder/with spaces"},
      {{"--sa=x", "--noquit"}, true, "x"},
      {{"--save=a", "--save"}, true, ""},
  };
  for (const auto& c : cases) {
    const Outcome run = Read(c.words);
    SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
    EXPECT_TRUE(run.result.Start);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(run.result.Options.Save, c.save);
    EXPECT_EQ(run.result.Options.SaveFolder, c.folder);
  }
  // The folder goes after '=': a word after --save is an operand, and an empty name is refused.
  const Outcome apart = Read({"--save", "pictures"});
  EXPECT_EQ(apart.result.Status, 2);
  EXPECT_EQ(apart.err, std::string("paint-kettle: extra operand 'pictures'\n") + kTry);
  const Outcome empty = Read({"--save="});
  EXPECT_EQ(empty.result.Status, 2);
  EXPECT_EQ(empty.err, std::string("paint-kettle: option '--save=' needs a folder name\n") + kTry);
}

// --pages requires a value, so the next word can supply it, unlike --save. --resume is accepted
// before or after --save, so that dependency can be judged only once all the words are read.
TEST(CommandLine, PagesAndResume) {
  const struct {
    std::vector<std::string> words;
    std::string pages;
    bool resume;
  } cases[] = {
      {{}, "", false},
      {{"--pages=class/pages"}, "class/pages", false},
      {{"--pages", "pages"}, "pages", false},
      {{"--save", "--resume"}, "", true},
      {{"--resume", "--save=x", "--pa=p"}, "p", true},
  };
  for (const auto& c : cases) {
    const Outcome run = Read(c.words);
    SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
    EXPECT_TRUE(run.result.Start);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(run.result.Options.PagesFolder, c.pages);
    EXPECT_EQ(run.result.Options.Resume, c.resume);
  }
  const struct {
    std::vector<std::string> words;
    const char* complaint;
  } refused[] = {
      {{"--resume"}, "option '--resume' needs --save: it starts from the pictures kept there"},
      {{"--pages="}, "option '--pages=' needs a folder name"},
      {{"--pages"}, "option '--pages' requires an argument"},
  };
  for (const auto& r : refused) {
    const Outcome run = Read(r.words);
    EXPECT_EQ(run.result.Status, 2) << r.words[0];
    EXPECT_EQ(run.err, "paint-kettle: " + std::string(r.complaint) + "\n" + kTry) << r.words[0];
  }
}

TEST(CommandLine, BadScalesAreRefused) {
  // The whole value must be digits, not just its start: strtol alone would skip the space in " 2",
  // accept "+2" and read "2.5" as 2. The twenty nines overflow 64 bits and must still be refused,
  // with the text echoed unchanged.
  for (const char* value : {"0", "9", "x", "", "-1", "+2", "2.5", " 2", "2 ", "10", "0x2",
                            "99999999999999999999", "1e1"}) {
    const Outcome run = Read({std::string("--scale=") + value});
    SCOPED_TRACE(value);
    EXPECT_FALSE(run.result.Start);
    EXPECT_EQ(run.result.Status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("paint-kettle: invalid scale '") + value +
                           "': give a whole number from 1 to 8\n" + kTry);
  }
  // With no word following, the value is missing, a different complaint from the empty value in
  // "--scale=".
  const Outcome run = Read({"--scale"});
  EXPECT_EQ(run.result.Status, 2);
  EXPECT_EQ(run.err, std::string("paint-kettle: option '--scale' requires an argument\n") + kTry);
  // Flags take no value.
  const Outcome flag = Read({"--noquit=yes"});
  EXPECT_EQ(flag.result.Status, 2);
  // Only the option's name is looked for, leaving the rest of the wording open.
  EXPECT_NE(flag.err.find("--noquit"), std::string::npos) << flag.err;
}

// The list is kept by hand, so a new option is covered only once it is added here.
TEST(CommandLine, TheHelpNamesEveryOption) {
  const Outcome run = Read({"--help"});
  for (const char* option :
       {"--scale=N", "--fullscreen", "--noquit", "--any-button", "--undo-buttons", "--multi-touch",
        "--keyboard", "--sticky", "Shift+Ctrl+Escape", "--save[=DIR]", "--resume", "--pages=DIR",
        "Ctrl+S", "Ctrl+Z", "Ctrl+Y", "--help", "--version"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

TEST(CommandLine, HelpAndVersionAnswerAndEnd) {
  for (const char* word : {"--help", "-h"}) {
    const Outcome run = Read({word});
    EXPECT_FALSE(run.result.Start);
    EXPECT_EQ(run.result.Status, 0);
    // rfind with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(run.out.rfind("Usage: paint-kettle [OPTION]...\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Report problems"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
  for (const char* word : {"--version", "-V"}) {
    const Outcome run = Read({word});
    EXPECT_EQ(run.result.Status, 0);
    EXPECT_EQ(run.out.rfind("paint-kettle ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("License MIT"), std::string::npos);
  }
}

TEST(CommandLine, NoWordsOrADoubleDashStart) {
  for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{"--"}}) {
    const Outcome run = Read(words);
    EXPECT_TRUE(run.result.Start);
    EXPECT_EQ(run.out + run.err, "");
  }
}

TEST(CommandLine, AFailedWriteOfTheHelpIsAnError) {
  // On Linux, writes to this device fail as if the disk were full.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  std::string help = "--help";
  char* argv[] = {const_cast<char*>("paint-kettle"), help.data(), nullptr};
  std::FILE* err = TempFile();
  // Output to a stream may sit in its buffer, so the failure may appear only on a flush. The
  // status is settled before the fclose below, so ReadCommandLine has to flush and check by
  // itself.
  const TCommandLine result = ReadCommandLine(2, argv, full, err);
  std::fclose(full);
  EXPECT_EQ(result.Status, 1);
  // The reason after the colon comes from the system, so only the beginning is compared.
  EXPECT_EQ(Contents(err).rfind("paint-kettle: write error: ", 0), 0u);
}

}  // namespace
