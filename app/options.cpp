/*
 * Turns the words of the command line into a TCommandLine with getopt_long: a table gives each
 * long option a code, and one loop stores what each code asks for in TOptions. A complaint goes
 * through Refuse and ends the reading at once, with Start still false. Help and version are only
 * noted in the loop and answered after the last check, so a mistake later on the line wins over
 * them.
 */
#include "app/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/view.h"

#ifndef PAINT_KETTLE_VERSION
// A build that sets this must give a string literal, quotes included, because kVersionText joins
// it to the literals around it.
#define PAINT_KETTLE_VERSION "0"
#endif

namespace {

// Starts each complaint; the help and version texts spell the name out themselves, so a change
// here has to be made there too.
constexpr const char* kName = "paint-kettle";

// The codes getopt_long returns. The options without a short form count up from 256, above any
// character, so they cannot collide with 'h', 'V', ':' or '?'.
enum : int {
  kHelp = 'h',
  kVersion = 'V',
  kSave = 256,
  kResume,
  kPages,
  kScale,
  kFullScreen,
  kNoQuit,
  kAnyButton,
  kUndoButtons,
  kMultiTouch,
  kKeyboard,
  kSticky
};

// With a null flag getopt_long returns the last column, and the row of zeros ends the table. An
// optional argument is taken only when joined by '=': in "--save pictures" the second word is an
// operand and is refused. Unambiguous beginnings such as "--full" match too, so a new option can
// make a shortened one ambiguous.
const option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"save", optional_argument, nullptr, kSave},
    {"resume", no_argument, nullptr, kResume},
    {"pages", required_argument, nullptr, kPages},
    {"scale", required_argument, nullptr, kScale},
    {"fullscreen", no_argument, nullptr, kFullScreen},
    {"noquit", no_argument, nullptr, kNoQuit},
    {"any-button", no_argument, nullptr, kAnyButton},
    {"undo-buttons", no_argument, nullptr, kUndoButtons},
    {"multi-touch", no_argument, nullptr, kMultiTouch},
    {"keyboard", no_argument, nullptr, kKeyboard},
    {"sticky", no_argument, nullptr, kSticky},
    {nullptr, 0, nullptr, 0},
};

// The scale limit and the two minutes are written out by hand and must follow kMaxScale and
// TFormMain::kKeepInterval.
constexpr const char* kHelpText =
    "Usage: paint-kettle [OPTION]...\n"
    "A drawing and colouring program for young children.\n"
    "\n"
    "Draw with the pencil in three widths, rub out with the eraser, pour colour into closed\n"
    "areas with the paint kettle, pick colours from the palette and put down colouring pages\n"
    "from the thumbnails; the blank thumbnail clears the drawing. Escape quits.\n"
    "\n"
    "Ctrl+Z undoes the last stroke, fill, clearing or page; Ctrl+Y or Ctrl+Shift+Z redoes it.\n"
    "\n"
    "Options:\n"
    "      --save[=DIR]  keep every picture as a PNG file in DIR (by default the folder\n"
    "                    'Paint Kettle' in the user's pictures folder): before the drawing is\n"
    "                    cleared or a page is put down, when the program ends, every two\n"
    "                    minutes while the drawing changes, and at once with Ctrl+S;\n"
    "                    each file is named from the date, the time and the\n"
    "                    computer's name\n"
    "      --resume      with --save: start with the newest picture this computer\n"
    "                    kept there\n"
    "      --pages=DIR   the PNG files in DIR, in name order, take the places of\n"
    "                    the five colouring pages; each is fitted into the drawing\n"
    "                    and made black and white\n"
    "      --scale=N     show each pixel as an N x N block, N from 1 to 8; without it\n"
    "                    the largest N that fits the desktop with room to spare, and\n"
    "                    on a screen smaller than 800 x 600 the window reduced to fit\n"
    "      --fullscreen  cover the screen: the window in the middle, enlarged by the\n"
    "                    largest N that fits, or by --scale=N where that fits\n"
    "      --noquit      Escape alone does not quit; Shift+Ctrl+Escape, closing the\n"
    "                    window from the desktop and the signals that end it\n"
    "                    (SIGTERM, SIGINT, SIGHUP, ...) still do (for kiosks)\n"
    "      --any-button  the right and middle buttons act as the left one (for\n"
    "                    whiteboard pens and tablet pens with side buttons)\n"
    "      --undo-buttons\n"
    "                    undo and redo buttons in place of the information picture at\n"
    "                    the bottom right; --fullscreen alone puts them beside the\n"
    "                    frame's lower corners where the screen has room, else there\n"
    "      --multi-touch\n"
    "                    every touch draws a stroke of its own, for several children at\n"
    "                    one board; touches draw nothing while a pen or the mouse is\n"
    "                    pressed and for half a second after\n"
    "      --keyboard    the arrow keys move the pointer (faster while held), Space or\n"
    "                    Enter presses the button and, pressed again, releases it\n"
    "      --sticky      a click starts a stroke and the next click ends it, for\n"
    "                    pointers that cannot hold a button; the kettle fills at a click\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "Environment:\n"
    "  SDL_VIDEODRIVER  the video driver to use (x11, wayland, windows, ...)\n"
    "  PAINT_KETTLE_PRESENTER\n"
    "                   one way to the screen alone (surface, xshm, wayland,\n"
    "                   renderer), for comparing them\n"
    "\n"
    "Report problems at the project's issue tracker.\n";

constexpr const char* kVersionText =
    "paint-kettle " PAINT_KETTLE_VERSION
    "\n"
    "Copyright (C) 2026 The Paint Kettle developers.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The value of --scale: a whole number from 1 to kMaxScale in plain digits; 0 for anything else.
int ReadScale(const char* text) {
  int value = 0;
  if (!*text) return 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    // Checked after every digit, so a long row of digits is refused before it can overflow. With a
    // maximum of 8, "12" gives 1, then 12, and is refused, while "08" gives 0, then 8, and passes.
    if (value > kMaxScale) return 0;
  }
  return value;
}

// A command line refused: the complaint (a printf format and its values after the program's
// name), the hint at --help, and status 2.
[[gnu::format(printf, 2, 3)]] TCommandLine Refuse(std::FILE* err, const char* format, ...) {
  std::fprintf(err, "%s: ", kName);
  std::va_list values;
  va_start(values, format);
  std::vfprintf(err, format, values);
  va_end(values);
  std::fprintf(err, "\nTry '%s --help' for more information.\n", kName);
  // Start keeps its default of false, so main ends with this status before it makes a window.
  TCommandLine result;
  result.Status = 2;
  return result;
}

// Writes text to out; a failed write (a full disk, a closed pipe) is an error, as in every GNU
// program.
int Answer(std::FILE* out, std::FILE* err, const char* text) {
  // Cleared so that the message below cannot report an older error; if it is still 0 after a
  // failure, the reason is given as unknown.
  errno = 0;
  // fputs may only fill the buffer, so a full disk can first show at the flush.
  const bool ok = std::fputs(text, out) >= 0 && std::fflush(out) == 0 && !std::ferror(out);
  if (ok) return 0;
  std::fprintf(err, "%s: write error: %s\n", kName, errno ? std::strerror(errno) : "unknown");
  return 1;
}

}  // namespace

// getopt_long keeps its place in globals, so calls must not overlap. Folder names are copied into
// the result, which does not depend on argv afterwards.
TCommandLine ReadCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err) {
  TCommandLine result;
  bool help = false, version = false;
  // Start afresh on every call: glibc's and MinGW-w64's getopt start over at 0 (at 1, MinGW's
  // would go on inside the word where the last call stopped), others at 1.
#if defined(__GLIBC__) || defined(__MINGW32__)
  optind = 0;
#else
  optind = 1;
#endif
  // Silences getopt's own messages on stderr; Refuse writes them to err instead.
  opterr = 0;
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' instead of '?', so it gets its own
    // message.
    const int c = getopt_long(argc, argv, ":hV", kLongOptions, nullptr);
    if (c == -1) break;
    // After a long option optind is already past it, so this is the word just read, quoted in the
    // complaints below.
    const char* word = argv[optind - 1];
    switch (c) {
      case kHelp:
        help = true;
        break;
      case kVersion:
        version = true;
        break;
      case kSave:
        // Plain "--save" leaves optarg null and means the default folder. An empty name after '='
        // would be stored as the same empty string, so it is refused here.
        if (optarg && !*optarg) {
          return Refuse(err, "option '--save=' needs a folder name");
        }
        result.Options.Save = true;
        result.Options.SaveFolder = optarg ? optarg : "";
        break;
      case kResume:
        result.Options.Resume = true;
        break;
      case kPages:
        // An empty PagesFolder means no folder, so without this check the option would be ignored
        // silently.
        if (!*optarg) return Refuse(err, "option '--pages=' needs a folder name");
        result.Options.PagesFolder = optarg;
        break;
      case kScale:
        result.Options.Scale = ReadScale(optarg);
        // In TOptions a scale of 0 means fitted to the screen, so ReadScale's 0 must be stopped
        // here; "--scale=0" is refused too.
        if (result.Options.Scale == 0) {
          return Refuse(err, "invalid scale '%s': give a whole number from 1 to %d", optarg,
                        kMaxScale);
        }
        break;
      case kFullScreen:
        result.Options.FullScreen = true;
        break;
      case kNoQuit:
        result.Options.NoQuit = true;
        break;
      case kAnyButton:
        result.Options.AnyButton = true;
        break;
      case kUndoButtons:
        result.Options.UndoButtons = true;
        break;
      case kMultiTouch:
        result.Options.MultiTouch = true;
        break;
      case kKeyboard:
        result.Options.Keyboard = true;
        break;
      case kSticky:
        result.Options.Sticky = true;
        break;
      // Reached when the value would be past the last word. In "--scale --keyboard" the second
      // word is taken as the value and refused as a scale.
      case ':':
        return Refuse(err, "option '%s' requires an argument", word);
      default:
        // For a long option given a value it does not take, such as "--sticky=1", glibc puts the
        // option's code in optopt, which is no character to print; the test for "--" sends it to
        // the other message.
        if (optopt && std::strncmp(word, "--", 2) != 0) {
          return Refuse(err, "invalid option -- '%c'", optopt);
        }
        return Refuse(err, "unrecognized option '%s'", word);
    }
  }
  // GNU getopt moves operands behind the options, so the first one left over stands at optind,
  // wherever it was typed.
  if (optind < argc) {
    return Refuse(err, "extra operand '%s'", argv[optind]);
  }
  // Checked after the loop so that the two options may come in either order.
  if (result.Options.Resume && !result.Options.Save) {
    return Refuse(err, "option '--resume' needs --save: it starts from the pictures kept there");
  }
  // Help wins when both are asked for, and Start stays false either way.
  if (help) {
    result.Status = Answer(out, err, kHelpText);
  } else if (version) {
    result.Status = Answer(out, err, kVersionText);
  } else {
    result.Start = true;
  }
  return result;
}
