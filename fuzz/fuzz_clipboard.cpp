// The selection clipboard file, pasted into a small song as the paste
// command does. The first two bytes choose the paste options (repeat type,
// repetitions, overwrite, one track, unlink, offsets, notes only, where);
// the rest is the clipboard file. The song after the paste must write, read
// and write again to the same bytes.
#include "FuzzSupport.h"
#include "arrangement/SelectionClipboard.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/WholeSequence.h"
#include "sequencer/EditCommands.h"
#include "sequencer/Sequencer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t a = in.TakeByte(), b = in.TakeByte();
  TFuzzSong song;
  song.FillSmallSong();
  TSequencer& seq = *song;
  TSelectionClipboard clipboard(TClipboardSong{seq.TrackMaster.get(), &seq.TrackMaster->Patterns, seq.EditGuard.get(),
                                               seq.TempoList.get(), seq.MeterKeys.get(), seq.Markers.get(), nullptr,
                                               [&seq] { return static_cast<int32_t>(seq.TPQN); }});
  clipboard.ClipboardFile = FuzzPath("seqClipboard3.03");
  FuzzWriteFile(clipboard.ClipboardFile, in.Data, in.Size);
  TPasteDialogValues header;  // what the paste dialog shows of the file
  ReadClipboardHeader(clipboard.ClipboardFile, seq.TPQN, header);
  const TClipboardFilter notes = TClipboardFilter::NotesOnly();
  TPasteOptions o;
  o.RepeatType = a % 6;
  o.Repetitions = 1 + (a >> 3 & 3);
  o.Overwrite = a & 0x20;
  o.ToOneTrack = a & 0x40;
  o.Unlink = a & 0x80;
  o.RemoveOffsets = b & 1;
  o.Filter = (b & 2) ? &notes : nullptr;
  o.StartTrack = 1 + (b >> 2 & 1);
  o.To = (b >> 3) * 120;
  o.Spacing = (b & 4) ? 480 : 0;
  try {
    clipboard.PasteFromClipboard(o);
  } catch (const std::exception&) {
  }
  TFuzzBytes first = song.Sequence();
  TFuzzSong again;
  TMemoryStream s(first);
  if (LoadWholeSequence(*again->TrackMaster, *again, s) != static_cast<int64_t>(first.size()))
    FuzzOwnOutputRefused("song after paste", "not all of it was read");
  FuzzExpectSameBytes("song after paste", first, again.Sequence());
  return 0;
}
