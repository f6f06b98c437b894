#pragma once
// The snap resolution dialogs the snap commands of the arrangement and the
// song windows open, and the note values their lists offer. Each launcher
// answers true for OK with a resolution of 1..32767 ticks; on Cancel the
// caller's value is left as it was. The program installs the Qt dialogs;
// tests answer from queued values. GUI thread; the launchers block.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The range a snap resolution is held in (ticks).
constexpr int32_t kMinSnapTicks = 1;
constexpr int32_t kMaxSnapTicks = 32767;

class TSnapDialogs {
 public:
  virtual ~TSnapDialogs() = default;
  // The snap dialog: starts at `initial`, answers the chosen resolution; tpqn is the song's.
  virtual bool ExecSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) = 0;
  // The same dialog titled "Resolution": one value in and out.
  virtual bool ExecSnapRangeDlg(int32_t& resolution, int32_t tpqn) = 0;
  // The snap dialog of the selection and clip-start commands (its list also names bars and beats).
  virtual bool ExecSeqSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) = 0;
};

// Answers from queued values, front first (with none queued: Cancel), and records every call.
class TQueuedSnapDialogs : public TSnapDialogs {
 public:
  struct TCall {
    std::string Launcher;
    int32_t Initial, Tpqn;
  };
  void Queue(int32_t resolution, bool ok = true) { Answers_.push_back({resolution, ok}); }
  std::vector<TCall> Calls;

  bool ExecSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) override {
    return Take("Snap", initial, resolution, tpqn);
  }
  bool ExecSnapRangeDlg(int32_t& resolution, int32_t tpqn) override {
    return Take("SnapRange", resolution, resolution, tpqn);
  }
  bool ExecSeqSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) override {
    return Take("SeqSnap", initial, resolution, tpqn);
  }

 private:
  bool Take(const char* name, int32_t initial, int32_t& resolution, int32_t tpqn) {
    Calls.push_back({name, initial, tpqn});
    if (Answers_.empty()) return false;
    const auto [value, ok] = Answers_.front();
    Answers_.pop_front();
    if (ok) resolution = value;
    return ok;
  }
  std::deque<std::pair<int32_t, bool>> Answers_;
};

// The installed dialogs; until a host installs its own every launcher answers Cancel.
TSnapDialogs& SnapDialogs();
void SetSnapDialogs(TSnapDialogs* dialogs);

// The note values of the snap lists, longest first: their names and their
// length in ticks (4 x TPQN divided by the value's divisor, truncated).
constexpr int kSnapNoteValueCount = 9;
const char* SnapNoteValueName(int index);
int32_t SnapNoteValueTicks(int index, int32_t tpqn);
// A resolution times percent / 100, rounded half to even and held in the snap range.
int32_t ScaleSnapTicks(int32_t ticks, int32_t percent);
