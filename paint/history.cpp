/*
 * Finds what edits changed in a picture by comparing it with a packed copy of its rows, and swaps
 * those changes in and out. Track gathers a rectangle, Commit compares the rows inside it and
 * turns the differences into a step, and Undo and Redo commit first, then go through Swap. The
 * packed rows have to follow the picture after a step or a swap, since the next comparison starts
 * from them.
 */
#include "paint/history.h"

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
  rows_.assign(std::size_t(height_), {});
  rows_.shrink_to_fit();
  row_.assign(std::size_t(width_), 0);
  for (int y = 0; y < height_; ++y) KeepRow(y);
  pending_ = {};
  steps_.clear();
  undone_ = 0;
  bytes_ = 0;
  swapped_ = kNone;
  otherSide_.clear();
}

std::size_t THistory::PictureBytes() const {
  std::size_t n = rows_.capacity() * sizeof rows_[0] + row_.capacity() * 4;
  for (const auto& row : rows_) n += row.capacity() * 4;
  for (const auto& row : otherSide_) n += sizeof row + row.second.capacity() * 4;
  return n;
}

void THistory::KeepRow(int y) {
  std::vector<std::uint32_t>& row = rows_[std::size_t(y)];
  row.clear();
  raster::PackPixels(picture_->Surface().Row(y), width_, row);
  row.shrink_to_fit();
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
  const raster::Surface now = picture_->Surface();
  // A tracked rectangle may reach past the picture; clipping it keeps y a valid index into rows_.
  const TRect r = Intersect(pending_, now.Bounds());
  pending_ = {};
  Step step;
  for (int y = r.Top; y < r.Bottom; ++y) {
    const std::vector<std::uint32_t>& packed = rows_[std::size_t(y)];
    raster::UnpackPixels(packed.data(), packed.data() + packed.size(), row_.data(), width_);
    const TRect changed =
        raster::SaveRowChanges(row_.data(), now.Row(y), y, r.Left, r.Right, step.spans);
    if (changed.IsEmpty()) continue;
    step.rect = Union(step.rect, changed);
    KeepRow(y);
  }
  if (step.rect.IsEmpty()) return false;
  step.spans.shrink_to_fit();
  swapped_ = kNone;  // the packed picture has changed

  // The undone steps sit at the back and no longer fit the changed picture, so they go before the
  // new step is pushed.
  for (; undone_ > 0; --undone_) {
    bytes_ -= Cost(steps_.back());
    steps_.pop_back();
  }
  bytes_ += Cost(step);
  steps_.push_back(std::move(step));
  ++changes_;
  while (bytes_ > budget_ && steps_.size() > 1) {
    bytes_ -= Cost(steps_.front());
    steps_.pop_front();
  }
  return true;
}

TRect THistory::Swap(std::size_t i) {
  Step& step = steps_[i];
  // The exchange can change the spans' capacity, so the old cost comes off before it and the new
  // one goes on after.
  bytes_ -= Cost(step);
  const bool ok = raster::SwapChanges(picture_->Surface(), step.spans);
  step.spans.shrink_to_fit();
  bytes_ += Cost(step);
  if (!ok) {
    swapped_ = kNone;
    return {};
  }
  if (swapped_ == i) {
    // The same step back again: its rows as they were before the last swap are the ones now.
    for (auto& [y, packed] : otherSide_) rows_[std::size_t(y)].swap(packed);
  } else {
    otherSide_.clear();
    for (int y = step.rect.Top; y < step.rect.Bottom; ++y) {
      otherSide_.emplace_back(y, std::move(rows_[std::size_t(y)]));
      KeepRow(y);
    }
    swapped_ = i;
  }
  ++changes_;
  return step.rect;
}

TRect THistory::Undo() {
  Commit();
  if (!CanUndo()) return {};
  ++undone_;
  return Swap(steps_.size() - undone_);
}

TRect THistory::Redo() {
  Commit();
  if (!CanRedo()) return {};
  // The index is taken before undone_ drops: after one Undo of 3 steps, 3 - 1 = 2 is the step just
  // swapped, so Swap reuses the rows in otherSide_.
  TRect r = Swap(steps_.size() - undone_);
  --undone_;
  return r;
}
