// The command line: GNU-style options, read once at start.
#pragma once

#include <cstdio>
#include <string>

// What the command line asks of the program. Options that change behaviour are off by default.
struct TOptions {
  // --save[=DIR]: keep the pictures, in SaveFolder (empty: the user's pictures folder).
  bool Save = false;
  std::string SaveFolder;
  // --resume (with --save): start with the newest picture this machine kept there.
  bool Resume = false;
  // --pages=DIR: the PNG files in DIR take the places of the built-in pages (empty: none).
  std::string PagesFolder;
  int Scale = 0;            // --scale=N: each pixel an N x N block, 1 to 8; 0: fitted to the screen
  bool FullScreen = false;  // --fullscreen: the whole screen, the window centred on it
  bool NoQuit = false;      // --noquit: Escape alone does not quit; Shift+Ctrl+Escape does
  bool AnyButton = false;   // --any-button: the right and middle buttons act as the left one
  bool UndoButtons = false;  // --undo-buttons: undo and redo buttons in place of the info plate
  bool MultiTouch = false;   // --multi-touch: every touch draws a stroke of its own
  bool Keyboard = false;     // --keyboard: the arrow keys move the pointer, Space or Enter press
  bool Sticky = false;       // --sticky: a click starts a stroke and the next one ends it
};

// The outcome of reading the command line: either start with `Options`, or end at once with
// `Status` (0 after --help or --version, 2 for a bad command line, 1 when the answer could not
// be written).
struct TCommandLine {
  bool Start = false;
  int Status = 0;
  TOptions Options;
};

// Reads argv in full before acting on any of it, so extra words after --help are refused too.
// Help and version go to `out`, complaints to `err`.
TCommandLine ReadCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err);
