#pragma once
// A real song behind a song link, for the controls' tests. Kept in its own
// unit: the song's headers and the look's headers both name the font styles.

#include <cstdint>
#include <memory>

#include "ui/SongTimeLink.h"

class TRealSongLink {
 public:
  TRealSongLink();
  ~TRealSongLink();
  TSongTimeLink& Link();
  void SetLoopRange(int32_t start, int32_t end);
  int32_t LoopStart() const;
  int32_t LoopEnd() const;
  int32_t Tpqn() const;
  // Runs what the song handed to the GUI thread.
  void DeliverPosts();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};
