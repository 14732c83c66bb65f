// The command line: what starts the program, what ends it at once, and every message.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Outcome {
  TCommandLine result;
  std::string out, err;
};

std::string Contents(std::FILE* f) {
  std::string s;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
  std::fclose(f);
  return s;
}

Outcome Read(std::vector<std::string> words) {
  words.insert(words.begin(), "paint-kettle");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Outcome run;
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
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err + kTry);
  }
}

TEST(CommandLine, HelpAndVersionAnswerAndEnd) {
  for (const char* word : {"--help", "-h"}) {
    const Outcome run = Read({word});
    EXPECT_FALSE(run.result.Start);
    EXPECT_EQ(run.result.Status, 0);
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
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  std::string help = "--help";
  char* argv[] = {const_cast<char*>("paint-kettle"), help.data(), nullptr};
  std::FILE* err = std::tmpfile();
  const TCommandLine result = ReadCommandLine(2, argv, full, err);
  std::fclose(full);
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(Contents(err).rfind("paint-kettle: write error: ", 0), 0u);
}

}  // namespace
