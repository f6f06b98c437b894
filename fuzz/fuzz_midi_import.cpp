// Standard MIDI Files and RMI through the program's import into the song
// (the first byte's bit 0 names the file .rmi). An imported song is exported
// and imported again twice: the second and third exports must be the same
// bytes. (The first may differ: overlapping notes of one key pair their note
// offs one way on import, which the export then writes as it stands.)
// The imported song's voice need (what a render gives its General MIDI card)
// is counted from the same events.
#include <cstdlib>

#include "FuzzSupport.h"
#include "rack/MidiImportToCards.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"

namespace {

void ImportExport(const std::string& in, const std::string& out, bool countVoices = false) {
  TFuzzSong song;
  ImportMidiIntoSequencer(in, *song);
  if (countVoices) {
    const int32_t need = SongVoiceNeed(*song);
    if (need < kSongVoicesFloor || need > kSongVoicesCeiling) std::abort();  // outside the card's range
  }
  ExportSequencerMidi(*song, out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  const std::string file = FuzzPath((mode & 1) ? "in.rmi" : "in.mid");
  FuzzWriteFile(file, in.Data, in.Size);
  const std::string out1 = FuzzPath("out1.mid"), out2 = FuzzPath("out2.mid"), out3 = FuzzPath("out3.mid");
  try {
    ImportExport(file, out1, true);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    ImportExport(out1, out2);
    ImportExport(out2, out3);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused("MIDI file export", e.what());
  }
  FuzzExpectSameBytes("MIDI file export", FuzzReadFile(out2), FuzzReadFile(out3));
  return 0;
}
