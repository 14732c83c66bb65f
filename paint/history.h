// Undo and redo of a picture: each step keeps only the spans of the rows it changed, packed, so a
// stroke or a fill costs a few kilobytes, not a copy of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/graphics.h"

class THistory {
 public:
  // The steps together keep at most about `budget` bytes; the oldest go first. The last step is
  // kept whatever its size.
  explicit THistory(std::size_t budget = kDefaultBudget) : budget_(budget) {}
  THistory(const THistory&) = delete;
  THistory& operator=(const THistory&) = delete;

  static constexpr std::size_t kDefaultBudget = 16u << 20;

  // The picture whose changes are kept, as it is now; without one nothing is kept.
  void Bind(TBitmap* picture);

  // Notes that the rectangle r of the picture has changed. Cheap: called on every move of a
  // stroke. A change of the picture's size starts afresh, without steps.
  void Track(const TRect& r);
  // Ends the change in progress: what changed since the last step becomes one step, and what
  // could be redone is dropped. A change that left every pixel as it was makes no step. Returns
  // whether a step was made.
  bool Commit();
  // Undoes the last step (after ending the change in progress) or redoes the last one undone.
  // Returns the rectangle of the picture that changed: empty when there was nothing to do.
  TRect Undo();
  TRect Redo();

  bool CanUndo() const { return undone_ < steps_.size(); }
  // Counts the changes of the picture that went through here: each step made, undone or redone.
  std::uint64_t Changes() const { return changes_; }
  bool CanRedo() const { return undone_ > 0; }
  std::size_t Steps() const { return steps_.size() - undone_; }
  // What the steps keep, in bytes (the packed picture they start from not counted).
  std::size_t Bytes() const { return bytes_; }
  // What the packed picture the next step is found against takes, in bytes.
  std::size_t PictureBytes() const;

 private:
  struct Step {
    TRect rect;
    std::vector<std::uint32_t> spans;
  };
  static std::size_t Cost(const Step& s) { return sizeof s + s.spans.capacity() * 4; }
  // Starts afresh from the picture as it is, without steps.
  void Reset();
  // Whether the picture's size is no longer the one the steps were made for.
  bool Resized() const;
  // Packs row y of the picture as it is now into rows_.
  void KeepRow(int y);
  // Puts the pixels of step i (counted from the oldest) into the picture and keeps the ones they
  // cover in the step instead.
  TRect Swap(std::size_t i);

  TBitmap* picture_ = nullptr;
  std::size_t budget_;

  // The picture as it was after the last step, each row packed: the changes of the next step
  // are found against it. Packed, a picture of this program's flat colours takes a few hundred
  // kilobytes at most instead of a full copy.
  std::vector<std::vector<std::uint32_t>> rows_;
  std::vector<std::uint32_t> row_;  // one row unpacked
  int width_ = 0, height_ = 0;
  TRect pending_;
  std::deque<Step> steps_;  // oldest first; the last `undone_` are the ones that can be redone
  std::size_t undone_ = 0;
  std::size_t bytes_ = 0;
  // The packed rows of the picture as they were before the last swap, of step swapped_: the
  // other side of that step, so that undoing and redoing one step again and again packs no row
  // after the first time. Nothing else changes the packed picture in between but a new step.
  static constexpr std::size_t kNone = ~std::size_t(0);
  std::size_t swapped_ = kNone;
  std::vector<std::pair<int, std::vector<std::uint32_t>>> otherSide_;
  std::uint64_t changes_ = 0;
};
