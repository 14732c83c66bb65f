/*
 * Keeps undo and redo for one picture by comparing it with before_, a copy of its pixels as last
 * committed. Track gathers touched rectangles, Commit turns what really changed there into a step,
 * and Undo and Redo exchange a step's pixels with the picture's. The last undone_ entries of
 * steps_ are those that can be redone.
 */
#include "platform/history.h"

#include <algorithm>

void THistory::Bind(TBitmap* picture) {
  picture_ = picture;
  Reset();
}

bool THistory::Resized() const {
  return picture_ && (picture_->Width() != width_ || picture_->Height() != height_);
}

void THistory::Reset() {
  width_ = picture_ ? picture_->Width() : 0;
  height_ = picture_ ? picture_->Height() : 0;
  before_.clear();
  if (picture_) {
    before_.assign(picture_->Pixels(), picture_->Pixels() + std::size_t(width_) * height_);
  }
  before_.shrink_to_fit();
  pending_ = {};
  steps_.clear();
  undone_ = 0;
  bytes_ = 0;
}

void THistory::Track(const TRect& r) {
  if (Resized()) {
    Reset();
    return;
  }
  pending_ = Union(pending_, r);
}

bool THistory::Commit() {
  if (Resized()) {
    // A new size is a new picture: nothing before it can be put back.
    Reset();
    return false;
  }
  if (!picture_ || pending_.IsEmpty()) return false;
  const raster::Surface before = {before_.data(), width_, height_, width_};
  const raster::Surface now = picture_->Surface();
  Step step;
  step.rect = raster::SaveChanges(before, now, pending_, step.spans);
  // Must follow SaveChanges, which still needs the old pixels.
  raster::Copy(before, pending_, 0, 0, now);
  pending_ = {};
  if (step.rect.IsEmpty()) return false;
  step.spans.shrink_to_fit();

  // A new change ends redo, so the undone steps at the back go first.
  for (; undone_ > 0; --undone_) {
    bytes_ -= Cost(steps_.back());
    steps_.pop_back();
  }
  bytes_ += Cost(step);
  steps_.push_back(std::move(step));
  // The newest step stays even when it alone exceeds the budget.
  while (bytes_ > budget_ && steps_.size() > 1) {
    bytes_ -= Cost(steps_.front());
    steps_.pop_front();
  }
  return true;
}

TRect THistory::Swap(Step& step) {
  const raster::Surface now = picture_->Surface();
  // The swapped pixels may pack to another size, so the cost is counted anew.
  bytes_ -= Cost(step);
  const bool ok = raster::SwapChanges(now, step.spans);
  step.spans.shrink_to_fit();
  bytes_ += Cost(step);
  if (!ok) return {};
  raster::Copy({before_.data(), width_, height_, width_}, step.rect, 0, 0, now);
  return step.rect;
}

TRect THistory::Undo() {
  Commit();
  if (!CanUndo()) return {};
  ++undone_;
  return Swap(steps_[steps_.size() - undone_]);
}

TRect THistory::Redo() {
  Commit();
  if (!CanRedo()) return {};
  // Read before the decrement: with 5 steps and undone_ 2, this is index 3, the step undone last.
  TRect r = Swap(steps_[steps_.size() - undone_]);
  --undone_;
  return r;
}
