#pragma once
// Card resets that an edit asks for while the song plays, kept in order and
// done by the next holder of the audio lock (the audio callback, before its
// next block) instead of under the GUI's own hold: the hold stays short and
// no block renders between the edit and the resets. A reset leaves a card's
// clip players alone, so an edit's later clip-player stops may come before it.

class TSynthCardLink;
class TSynthRackLink;

// Opened and closed with the audio lock held, on the thread that holds it;
// the resets asked for inside go to the next holder when the outermost closes.
class TDeferCardResets {
 public:
  TDeferCardResets();
  ~TDeferCardResets();
  TDeferCardResets(const TDeferCardResets&) = delete;
  TDeferCardResets& operator=(const TDeferCardResets&) = delete;
};

// Around the entry of an edit's end hold while the song plays: resets kept by
// the edit's start and not yet done wait for the end's own, and the next
// holder does them all in order (nothing the end does before touches a
// card's sound), instead of the end hold doing the start's.
class TKeepCardResetsWaiting {
 public:
  TKeepCardResetsWaiting();
  ~TKeepCardResetsWaiting();
  TKeepCardResetsWaiting(const TKeepCardResetsWaiting&) = delete;
  TKeepCardResetsWaiting& operator=(const TKeepCardResetsWaiting&) = delete;
};

// True when the reset was kept for the next holder; false: the caller does it
// now (no deferring scope on this thread, or the kept ones were done to make room).
bool DeferCardReset(TSynthCardLink& card, int channel);
bool DeferResetAllCards(TSynthRackLink& rack);
// Resets kept and not yet done (tests).
int DeferredCardResetCount();
