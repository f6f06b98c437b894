// Standard MIDI Files and RMI through the program's import into the song
// (the first byte's bit 0 names the file .rmi). An imported song is exported,
// imported and exported again: both exports must be the same bytes.
#include "FuzzSupport.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  const std::string file = FuzzPath((mode & 1) ? "in.rmi" : "in.mid");
  FuzzWriteFile(file, in.Data, in.Size);
  const std::string out1 = FuzzPath("out1.mid"), out2 = FuzzPath("out2.mid");
  {
    TFuzzSong song;
    try {
      ImportMidiIntoSequencer(file, *song);
    } catch (const std::exception&) {
      return 0;
    }
    ExportSequencerMidi(*song, out1);
  }
  TFuzzSong again;
  ImportMidiIntoSequencer(out1, *again);
  ExportSequencerMidi(*again, out2);
  FuzzExpectSameBytes("MIDI file export", FuzzReadFile(out1), FuzzReadFile(out2));
  return 0;
}
