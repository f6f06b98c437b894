/*
 * Passes calls through to one hidden struct holding a harness song and the time link on its
 * sequencer.
 */
#include "RealSongLink.h"

#include "sequencer/SeqTestSupport.h"
#include "sequencer/SequencerTimeLink.h"

struct TRealSongLink::TImpl {
  TSongHarness Song;
  // Must follow Song: built from its sequencer, destroyed before it.
  TSequencerTimeLink TimeLink{*Song.Seq};
};

TRealSongLink::TRealSongLink() : Impl_(std::make_unique<TImpl>()) { DeliverPosts(); }
// Defined where TImpl is complete, as unique_ptr's delete requires.
TRealSongLink::~TRealSongLink() = default;
TSongTimeLink& TRealSongLink::Link() { return Impl_->TimeLink; }
void TRealSongLink::SetLoopRange(int32_t start, int32_t end) { Impl_->Song.Seq->SetLoopRange(start, end); }
int32_t TRealSongLink::LoopStart() const { return Impl_->Song.Seq->LoopStart; }
int32_t TRealSongLink::LoopEnd() const { return Impl_->Song.Seq->LoopEnd; }
int32_t TRealSongLink::Tpqn() const { return Impl_->Song.Seq->TPQN; }
void TRealSongLink::DeliverPosts() {
  // Repeats until a pass delivers nothing, so posts queued during delivery run too.
  while (DeliverPostsToGui() > 0) {
  }
}
