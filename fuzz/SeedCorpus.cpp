// zarvo-fuzz-seeds OUTDIR: writes the small seed files of every fuzz target
// (OUTDIR/<target>/<name>) from a small song made in code and from the MIDI
// fixtures of tests/data. Run once when a format changes; the seeds are kept.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>

#include "cards/registry/CardRegistry.h"
#include "FuzzDesignCard.h"
#include "FuzzCards.h"
#include "FuzzSeqCard.h"
#include "FuzzInstrument.h"
#include "FuzzPluginInfo.h"
#include "FuzzSupport.h"
#include "FuzzVstCard.h"
#include "app/AudioImages.h"
#include "arrangement/EditGuard.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/SelectionClipboard.h"
#include "sequencer/PresetFiles.h"
#include "arrangement/TrackMaster.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "rack/SynthStream.h"
#include "audio/PeakFile.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "plugin/PluginScan.h"
#include "base/UndoManager.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "dsp/envelopes/ValueMap.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignFile.h"
#include "designer/OneSampleDelay.h"
#include "designer/SPSwitches.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "song/InstrFile.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/PortMapFile.h"
#include "song/SequencerTrack.h"
#include "song/SysXBanks.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "sequencer/EditGuardSnapshots.h"
#include "song/xsStreamUtils.h"
#include "plugin/ParamCtrlMap.h"
#include "plugin/PluginImage.h"
#include "plugin/DSPPluginX.h"
#include "cards/instruments/Mireval.h"
#include "cards/instruments/MusicThrummer.h"
#include "cards/base/InstrumentCardBase.h"
#include "cards/universal/UniversalSynth.h"
#include "rack/CpuUsage.h"
#include "rack/MidiKeyboard.h"
#include "rack/RackClick.h"
#include "rack/SynthDiagnostics.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SoundFontList.h"
#include "audio/WaveFormat.h"
#include "rack/StreamToDiskSettings.h"
#include "ui/DeltaColors.h"
#include "ui/SeqTheme.h"
#include "sequencer/ClipComposer.h"
#include "synthesis/StepComposer.h"
#include "ui/SkinThemes.h"
// The small banks the sampler tests build in code.
#include "../tests/sampler/DLSFixtures.h"
#include "../tests/sampler/LegacyBankFixtures.h"
#include "../tests/sampler/SoundFontFixtures.h"

namespace fs = std::filesystem;

namespace {

// Root folder for the whole run. main sets it once from argv[1] before the first seed function
// runs; Put reads it for the path gOut/target/name, so a Put before that assignment would write
// relative to the current folder.
fs::path gOut;

// The one way seeds reach the disk. It creates the target's folder on demand, prepends the mode
// byte when withMode is true, then appends the payload: mode 3 with payload 01 02 gives the file
// 03 01 02. Target and name alone make the path, so two seeds of one target need different names.
void Put(const std::string& target, const std::string& name, uint8_t mode, const TFuzzBytes& bytes, bool withMode = true) {
  fs::create_directories(gOut / target);
  TFuzzBytes out;
  if (withMode) out.push_back(mode);
  out.insert(out.end(), bytes.begin(), bytes.end());
  FuzzWriteFile((gOut / target / name).string(), out);
}
// The 0 passed as mode is never written, because withMode is false. It suits targets that take the
// payload from byte 0, and payloads that already carry their own leading selector, such as the
// plug-in cache seed in TextSeeds.
void PutRaw(const std::string& target, const std::string& name, const TFuzzBytes& bytes) { Put(target, name, 0, bytes, false); }
// Copies by length, so zero bytes inside the string survive. The binary encoders that return
// std::string depend on this.
TFuzzBytes Text(const std::string& s) { return TFuzzBytes(s.begin(), s.end()); }

// Works for each type that has a SaveToStream taking a stream. The argument is a non-const
// reference, so savers that are not const can be used, but a temporary can't be passed.
template <class T>
TFuzzBytes Saved(T& obj) {
  TMemoryStream m;
  obj.SaveToStream(m);
  return m.Bytes();
}

// An RMI file around a plain MIDI file.
TFuzzBytes Rmi(const TFuzzBytes& smf) {
  // Appends a 32-bit value with its lowest byte first, the order RIFF uses: 114 becomes 72 00 00
  // 00 in hex.
  auto le = [](TFuzzBytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  TFuzzBytes out = Text("RIFF");
  // The RIFF size leaves out its own 8-byte header and counts the form type (4), the data chunk's
  // header (8), the MIDI bytes and the pad. For 101 MIDI bytes that is 4 + 8 + 101 + 1 = 114, in a
  // file of 122 bytes.
  le(out, static_cast<uint32_t>(4 + 8 + smf.size() + (smf.size() & 1)));
  // Form type and chunk id stand next to each other with no size between them, so one string
  // covers both.
  for (uint8_t c : Text("RMIDdata")) out.push_back(c);
  // The chunk's own size is the true length without the pad, 101 in the example above, while the
  // RIFF size does count the pad.
  le(out, static_cast<uint32_t>(smf.size()));
  out.insert(out.end(), smf.begin(), smf.end());
  // RIFF chunks start on even offsets, so an odd payload is followed by one zero byte.
  if (smf.size() & 1) out.push_back(0);
  return out;
}

// One small song serves the whole function and is changed along the way: a bank is added, clips
// are selected, info texts are set. A block therefore sees the changes of those above it, and
// moving blocks can change the bytes of the seeds. testData must hold midi/format0.mid and
// midi/twotracks.mid.
void SongSeeds(const fs::path& testData) {
  TFuzzSong song;
  song.FillSmallSong();
  TSequencer& seq = *song;
  TTrackMaster& m = *seq.TrackMaster;
  // Added before the first save, so the whole sequence and the later sysex chunk are both written
  // from a song that has a bank.
  auto* bank = new TSysXBank;
  bank->Name = "GM on";
  bank->Data = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  seq.SysXBanks->Add(bank);

  // Whole sequence, empty and small.
  {
    TFuzzSong empty;
    // Written from its own song object, because the shared one is already filled.
    PutRaw("fuzz_whole_sequence", "empty", empty.Sequence());
  }
  PutRaw("fuzz_whole_sequence", "small", song.Sequence());

  // Song chunks.
  TSequencerTrack* track = seq.Tracks->GetTrack(0);
  // FillSmallSong has to leave at least one track with one clip, as neither pointer is checked.
  // The same clip is used again below for the clip file and for undo kind 0.
  TTrackClip* clip = track->ClipList.GetClip(0);
  // The mode byte differs for each kind of chunk in this group, from 0 for events to 9 for the
  // frozen tracks. A kind's number has to stay in step with the fuzz target, or the bytes are read
  // as another kind.
  Put("fuzz_song_chunks", "events", 0, Saved(*clip->Pattern));
  Put("fuzz_song_chunks", "patterns", 1, Saved(m.Patterns));
  // The cast makes Saved work on the TTrackFolder part of the track master, so SaveToStream is
  // looked up in that class.
  Put("fuzz_song_chunks", "folder", 2, Saved(static_cast<TTrackFolder&>(m)));
  Put("fuzz_song_chunks", "clips", 3, Saved(track->ClipList));
  {
    TMemoryStream f;
    clip->WriteClipFile(f);
    Put("fuzz_song_chunks", "clipfile", 4, f.Bytes());
  }
  Put("fuzz_song_chunks", "tempo", 5, Saved(*seq.TempoList));
  Put("fuzz_song_chunks", "meter", 6, Saved(*seq.MeterKeys));
  Put("fuzz_song_chunks", "markers", 7, Saved(*seq.Markers));
  Put("fuzz_song_chunks", "sysex", 8, Saved(*seq.SysXBanks));
  {
    TOfflineTracks store;
    TOfflineTrack* t = store.AddTrack();
    t->AddClip(TRenderResultEntry{"/w/frozen1.wav", 0, 960, 0.5f});
    Put("fuzz_song_chunks", "frozen", 9, Saved(store));
  }

  // Project files: the small song and the MIDI fixtures, raw and as bodies.
  auto project = [&](TSequencer& s, const std::string& name) {
    // Turns one sequencer into three seeds: the saved file as it is, and its unpacked body under
    // two mode bytes. The body forms let changes to the input reach the song data without first
    // having to survive decompression.
    TSongFileData kept;
    const std::string file = FuzzPath(name + ".cmc");
    SaveSequencerProject(s, kept, file, false);
    TFuzzBytes bytes = FuzzReadFile(file);
    Put("fuzz_project_file", name, 0, bytes);
    std::vector<uint8_t> body;
    size_t length = 0;
    // The packed data starts at offset 17 of the saved file. A change to the length of the file
    // header has to be followed here.
    DecompressBuffer(bytes.data() + 17, bytes.size() - 17, body, length);
    // The unpacked length comes back separately from the buffer, so the buffer is trimmed to it
    // before use; bytes behind that length are not part of the song.
    body.resize(length);
    // Bytes 8 to 11 of the file header travel in front of the body, as they lie outside the packed
    // part. A body seed is thus one mode byte, these four bytes and the plain body.
    TFuzzBytes wrapped(bytes.begin() + 8, bytes.begin() + 12);
    wrapped.insert(wrapped.end(), body.begin(), body.end());
    Put("fuzz_project_file", name + "-body", 1, wrapped);
    // Same payload as the seed before it; only the leading byte differs, 3 instead of 1.
    Put("fuzz_project_file", name + "-body-cmw", 3, wrapped);
  };
  project(seq, "small");

  // A fixture gives five seeds: one for each of the two MIDI targets, and three project seeds from
  // the sequencer it was imported into.
  for (const char* name : {"format0", "twotracks"}) {
    TFuzzBytes smf = FuzzReadFile((testData / "midi" / (std::string(name) + ".mid")).string());
    Put("fuzz_midi_import", name, 0, smf);
    Put("fuzz_midi_data", name, 0, smf);
    // A fresh song for each fixture, so nothing of the previous import ends up in the next project
    // file.
    TFuzzSong imported;
    ImportMidiIntoSequencer((testData / "midi" / (std::string(name) + ".mid")).string(), *imported);
    project(*imported, name);
  }
  {
    TFuzzBytes smf = FuzzReadFile((testData / "midi" / "format0.mid").string());
    Put("fuzz_midi_import", "format0-rmi", 1, Rmi(smf));
    Put("fuzz_midi_data", "format0-rmi", 1, Rmi(smf));
    TFuzzBytes riff = {1, 0, 0x09};  // two descents: RIFF "RMID", then chunk "data"
    TFuzzBytes file = Rmi(smf);
    riff.insert(riff.end(), file.begin(), file.end());
    // The first descent byte goes in as the mode and the rest as payload, which restores the
    // order: the file begins 01 00 09 and then "RIFF". Passing the whole array as payload would
    // put the 01 in twice.
    Put("fuzz_riff_stream", "rmi", riff[0], TFuzzBytes(riff.begin() + 1, riff.end()));
  }
  {
    const std::string out = FuzzPath("small.mid");
    // This MIDI file comes from the program's own exporter, so the import targets get its output
    // as well as the fixtures.
    ExportSequencerMidi(seq, out);
    Put("fuzz_midi_import", "small", 0, FuzzReadFile(out));
    Put("fuzz_midi_data", "small", 0, FuzzReadFile(out));
  }

  // Undo work files: a snapshot of each kind the host writes.
  for (int16_t kind : {int16_t{0}, int16_t{6}, int16_t{34}, int16_t{46}, int16_t{9}}) {
    TMemoryStream s;
    // The kind comes first as two bytes and the snapshot follows, so a reader can tell from the
    // start of the file what it holds.
    WriteInt16(s, kind);
    // The host works on the shared song, and kind 0 is the one case that needs a clip named; the
    // other kinds are written from the host alone.
    TSequencerEditHost host(seq);
    if (kind == 0)
      host.WriteClipSnapshot(s, clip);
    else
      host.WriteSnapshot(s, kind);
    PutRaw("fuzz_undo_files", "kind" + std::to_string(kind), s.Bytes());
  }

  // Clipboard: a copy of the clips and one with tempo, meter and marker blocks.
  {
    // The clipboard is given plain pointers into the song, whose smart pointers keep ownership, so
    // it must not outlive the song. The lambda reads TPQN at the time of the call through a
    // reference to seq.
    TSelectionClipboard clipboard(TClipboardSong{&m, &m.Patterns, seq.EditGuard.get(), seq.TempoList.get(),
                                                 seq.MeterKeys.get(), seq.Markers.get(), nullptr,
                                                 [&seq] { return static_cast<int32_t>(seq.TPQN); }});
    // Set before CopySelection, because the copy is picked up from this file a few lines below.
    clipboard.ClipboardFile = FuzzPath("seqClipboard3.03");
    // Marks the clips of all tracks as selected before the copy is made. The flags are not cleared
    // again, so the song stays selected for the rest of this function.
    for (int k = 0; k < seq.Tracks->Count(); ++k)
      for (int i = 0; i < seq.Tracks->GetTrack(k)->ClipList.Count(); ++i) seq.Tracks->GetTrack(k)->ClipList.GetClip(i)->SetSelected(true);
    clipboard.CopySelection(0, 960, 1, false);
    // This byte is part of the payload and Put adds another in front, so the file begins 02 02 and
    // then the clipboard file. The "extras" seed begins 83 0A in the same way.
    TFuzzBytes clips = {0x02};
    TFuzzBytes file = FuzzReadFile(clipboard.ClipboardFile);
    clips.insert(clips.end(), file.begin(), file.end());
    Put("fuzz_clipboard", "clips", 0x02, clips);
    TMemoryStream s;
    TClipboardFilter extras;
    // The filter is passed by address below, so it has to stay alive until CopyRangeToStream
    // returns.
    extras.Tempo = extras.Meter = extras.Markers = true;
    clipboard.CopyRangeToStream(s, 0, 1920, {.WithExtras = true, .Caption = "Copy", .Filter = &extras});
    TFuzzBytes withMode = {0x0A};
    // The two ends of the range come from two calls of Bytes(), so Bytes() has to return a
    // reference to the stream's buffer. A copy would give iterators into two different vectors.
    // Other seed functions rely on the same thing.
    withMode.insert(withMode.end(), s.Bytes().begin(), s.Bytes().end());
    Put("fuzz_clipboard", "extras", 0x83, withMode);
  }

  // Per-feature settings files, written by their writers.
  seq.ConfigFolder = FuzzPath("Config");
  fs::create_directories(seq.ConfigFolder);
  // Switched on before SaveEditParams, so the settings are saved with remembering enabled.
  seq.RememberEditParams = true;
  seq.SaveMetronome();
  seq.SaveEditParams();
  seq.SaveDefaultProjectSettings(seq.ProjectSettings);
  // The texts must be in place before SaveAuthorDefaults writes the author file.
  seq.InfoTexts[0] = "A title";
  seq.InfoTexts[1] = "An author";
  seq.SaveAuthorDefaults();
  // Modes 1 to 4 are the four files made here. Modes 0 and 5 of the same target are written by
  // TextSeeds, so a new kind needs a number that neither function uses.
  Put("fuzz_settings_files", "metronome", 1, FuzzReadFile(seq.ConfigFile("envXMetronome.env")));
  Put("fuzz_settings_files", "editparams", 2, FuzzReadFile(seq.ConfigFile("envSongEditparams.env")));
  Put("fuzz_settings_files", "projsettings", 3, FuzzReadFile(seq.ConfigFile("envProjSettings.env")));
  Put("fuzz_settings_files", "author", 4, FuzzReadFile(seq.ConfigFile("envAuthor.env")));
}

// Seeds for the line-based text formats. Some texts are typed here and some come from the
// program's own writers, so both hand-edited and generated shapes are covered.
void TextSeeds() {
  // Mixes the shapes a value can take: decimal, $10, 0x2, a fraction and a word for a truth value.
  // A comment, a blank line and a line without an equals sign are there for the paths that skip
  // lines.
  const std::string ini =
      "[SEQX]\r\nSAFELOOP=1\r\nMINLOOPQN=$10\r\n; a comment\r\n\r\n[MIDI]\r\nGBANKSELECTMETHOD=0x2\r\n"
      "[Directories]\r\nSONGDIR=/home/u/Songs/\r\nFLOAT=1.5\r\nBOOL=true\r\nbad line\r\n";
  PutRaw("fuzz_ini_file", "settings", Text(ini));
  Put("fuzz_settings_files", "global", 0, Text(ini));
  // Holds an empty line in the middle, and the last line ends in a bare line feed while the others
  // end in carriage return and line feed.
  Put("fuzz_settings_files", "textlist", 5, Text("/home/u/Songs/a.cmc\r\n\r\n/home/u/b.mid\n"));

  // The default map is written to disk, opened again as an INI file and given one more entry. The
  // result feeds the INI target only; the port map target gets the short text typed below.
  TPortMapFile map(FuzzPath("envPortMap.env"));
  map.WriteDefaultFile();
  TIniFile portMap(map.FileName);
  portMap.WriteString("PORTMAP", "10/1", "Drum Kit");
  std::string text = portMap.SaveToText();
  // Keep the seed small: the header and a few lines.
  PutRaw("fuzz_port_map", "map", Text("[PORTMAP]\r\n1/1=General Midi\r\n10/1=Drum Kit\r\n16/16=Synth X\r\n"));
  // At most 400 characters are kept. substr stops at the end of a shorter text, and the cut may
  // fall in the middle of a line.
  PutRaw("fuzz_ini_file", "portmap", Text(text.substr(0, 400)));

  TVSTDllInfo pli;
  pli.IsVST = pli.IsSynth = true;
  pli.Name = "Organ";
  // 1234 is 0x04D2, so it is stored as D2 04 00 00. The same number is given to FuzzPluginIdentity
  // on the next line, and the two have to change together for the cache text to match the plug-in
  // size.
  TFuzzBytes cache = {0, 0xD2, 0x04, 0, 0};  // kind 0, plug-in size 1234
  const TFuzzBytes cacheText = Text(WritePluginInfoText(pli, FuzzPluginIdentity(1234)));
  cache.insert(cache.end(), cacheText.begin(), cacheText.end());
  // Written without a mode byte because the array already begins with kind 0. The "answer" seed
  // gets its kind 1 from Put, so both files have the kind in the first byte.
  PutRaw("fuzz_plugin_info", "cache", cache);
  TPluginProbeAnswer answer;
  answer.Loaded = answer.IsVST = true;
  answer.Name = "Echo";
  Put("fuzz_plugin_info", "answer", 1, Text(FormatProbeAnswer(answer)));

  TInstrFile instr;
  const std::string empty = FuzzPath("empty.ins");
  instr.WriteEmptyFile(empty);
  PutRaw("fuzz_instr_file", "skeleton", FuzzReadFile(empty));
  // The definition at the end refers to the earlier lists by name: "Synth Bank 0", "Kit" and
  // "Std". Renaming a list without its references would leave nothing for the lookups to find.
  PutRaw("fuzz_instr_file", "synth",
         Text("; ------\r\n\r\n.Patch Names\r\n\r\n[Synth Bank 0]\r\n0=Piano\r\n1=Organ\r\n\r\n; ------\r\n\r\n"
              ".Note Names\r\n\r\n[Kit]\r\n36=Kick\r\n38=Snare\r\n\r\n; ------\r\n\r\n.Controller Names\r\n\r\n"
              "[Std]\r\n7=Volume\r\n\r\n; ------\r\n\r\n.Instrument Definitions\r\n\r\n[Synth X]\r\n"
              "Patch[0]=Synth Bank 0\r\nPatch[*]=Synth Bank 0\r\nKey[*,0]=Kit\r\nDrum[*,*]=1\r\n"
              "Control=Std\r\nBankSelMethod=2\r\n\r\n"));
}

void ControllerMapSeeds() {
  auto bytes = [](const TParamCtrlMap& map) {
    TMemoryStream s;
    map.WriteToStream(s);
    return s.Bytes();
  };
  TParamCtrlMap map;
  // Saved before any mapping is added, which gives the smallest map the writer makes.
  PutRaw("fuzz_controller_map", "fresh", bytes(map));
  // The edits are bracketed by BeginUpdate and EndUpdate, and the map is saved only after the
  // closing call.
  map.BeginUpdate();
  // The returned mapping is used at once without a check, so the arguments have to be ones
  // AddMapping accepts. The same holds for the other chained calls in this block.
  map.AddMapping(176, 0, 12, 5)->MapAsInteger = 1;
  TParamCtrl* t = map.AddMapping(176, 1, 74, 5);
  t->CurveKind = 6;
  t->Speed = 999;
  map.AddMapping(176, 2, 118, 118);
  map.AddMappingEx(176, 3, 0, 1, 20);
  // GetMappings takes the first and the last number of AddMapping. The first two mappings were
  // both added with 176 and 5, so this one label belongs to the pair.
  map.GetMappings(176, 5)->Label = "Sweep";
  map.AddMapping(20, 0, 11, 3);
  // 300 needs more than one byte (0x012C), so this entry exercises parameter numbers above 255.
  map.AddMapping(21, 0, 10, 300)->DisplayMark = 1;
  map.GetMappings(21, 300)->Label = "Three hundred";
  map.AddMapping(208, 1, 128, 0);
  map.AddMapping(160, 1, 129, 0);
  map.AddMapping(224, 1, 130, 0);
  map.GetMappings(224, 0)->Label = "Bend";
  map.EndUpdate();
  PutRaw("fuzz_controller_map", "everykind", bytes(map));
  // Built field by field instead of through TParamCtrlMap, so the seed keeps the old layout when
  // WriteToStream changes. The widths matter: the fields add up to 51 bytes, and one of the wrong
  // size would shift all that follow.
  TMemoryStream v1;
  v1.WriteBuffer("PcMp", 4);
  WriteInt16(v1, 1);
  WriteInt32(v1, 1);
  WriteInt32(v1, 3);
  WriteByte(v1, 0);
  WriteInt32(v1, 10);
  WriteByte(v1, 1);
  WriteInt32(v1, 0);
  WriteByte(v1, 255);
  for (int i = 0; i < 2; ++i) WriteInt32(v1, 0);
  for (int i = 0; i < 3; ++i) WriteByte(v1, 0);
  for (int i = 0; i < 3; ++i) WriteInt32(v1, 0);
  for (int i = 0; i < 3; ++i) WriteByte(v1, 0);
  PutRaw("fuzz_controller_map", "version1", v1.Bytes());
}

// Envelope and value map files: a default one and a drawn one of each.
void EnvelopeSeeds() {
  TMultiPointEnvelopeData plain;
  Put("fuzz_envelope_files", "mnv-default", 0, Saved(plain));
  TMultiPointEnvelopeData drawn;
  drawn.AddPoint(120, 0.25f);
  drawn.AddPoint(480, 0.75f);
  // Points are addressed by index, so both AddPoint calls have to come before the toggles.
  drawn.ToggleDecayPoint(1);
  drawn.ToggleSustainPoint(3);
  drawn.SetCaption("Seed");
  drawn.SetEnvMode(1);
  Put("fuzz_envelope_files", "mnv-drawn", 0, Saved(drawn));
  // The wave is written with mode 2 although its seed name starts like the envelopes, which use 0.
  // Value maps use 1 and the harmonics map 3.
  TMPOscWaveData wave;
  wave.AddPoint(64, 0.0f);
  Put("fuzz_envelope_files", "mnv-wave", 2, Saved(wave));
  TValueMap map;
  Put("fuzz_envelope_files", "map-default", 1, Saved(map));
  // The same map object is used again, so the default seed had to be saved before this change.
  map.ApplyShape(4, 1);
  map.Interpolate = 1;
  Put("fuzz_envelope_files", "map-ramp", 1, Saved(map));
  THarmonicsValueMap harmonics;
  harmonics.HarmonicMode = 3;
  Put("fuzz_envelope_files", "map-harmonics", 3, Saved(harmonics));
}

// Program and bank files of a plain card in both forms, a legacy bank, sub-preset files and the card chunk.
void ProgramSeeds() {
  // Runs a writer on a fresh stream and returns what it wrote, so the savers below, each with its
  // own arguments, fit on one line.
  auto bytes = [](auto&& write) {
    TMemoryStream s;
    write(s);
    return s.Bytes();
  };
  // One card for each way of storing a bank. ProgramCount and ChunkBanks are set before
  // Initialize, which has to see them when it sets up the programs.
  for (bool chunk : {true, false}) {
    TDSPPLuginX card;
    card.ProgramCount = 4;
    card.ChunkBanks = chunk;
    card.Initialize();
    card.AddSubPresetGroup(1, "One");
    card.AddSubPresetGroupParam(1, 0);
    card.AddSubPresetGroupParam(1, 1);
    // The two values belong to the two parameters registered just above, in that order: 0.5 for
    // parameter 0 and 0.25 for parameter 1.
    card.FindSubPresetGroup(1)->SubPresets = {{"Half", {0.5f, 0.25f}}};
    card.Programs[0].Name = "First";
    // C3 A9 is the UTF-8 form of an accented e, so one program name has more bytes than letters.
    card.Programs[2].Name = "Caf\xc3\xa9";
    const std::string form = chunk ? "chunk" : "params";
    Put("fuzz_program_files", "fxb-" + form, 0, bytes([&](TStream& s) { card.SaveBank(s); }));
    Put("fuzz_program_files", "fxp-" + form, 1, bytes([&](TStream& s) { card.SaveProgramFile(s); }));
    Put("fuzz_program_files", "state-" + form, 5, bytes([&](TStream& s) { card.SavePluginChunk(s); }));
    // The list and the sub-preset files are written once, from the chunk card. That pass yields
    // six seeds and the other one three.
    if (!chunk) continue;
    Put("fuzz_program_files", "list", 6, bytes([&](TStream& s) { card.SaveProgram(s, false); }));
    const TSubPresetGroup& g = *card.FindSubPresetGroup(1);
    Put("fuzz_program_files", "spi", 3, bytes([&](TStream& s) { WriteSubPresetRecord(s, 1, g.SubPresets[0]); }));
    Put("fuzz_program_files", "spf", 4, bytes([&](TStream& s) { WriteSubPresetGroupRecord(s, g); }));
  }
  TMemoryStream pch;
  // The tag is 20 characters and is written without the terminating zero.
  pch.WriteBuffer("KVRMSCPRnewstyle2.00", 20);
  // A fixed field of 65 bytes: the length, then the letters, with the rest zero from the
  // initializer. The length byte has to match the letters behind it.
  uint8_t name[65] = {4, 'C', 'a', 'r', 'd'};
  pch.WriteBuffer(name, 65);
  // Two presets with six values each, matching the loops below. A preset takes 129 + 6 * 4 = 153
  // bytes, so the whole seed payload is 20 + 65 + 8 + 306 = 399 bytes.
  WriteInt32(pch, 2);
  WriteInt32(pch, 6);
  for (int p = 0; p < 2; ++p) {
    uint8_t preset[129] = {3, 'P', 'r', static_cast<uint8_t>('0' + p)};
    pch.WriteBuffer(preset, 129);
    // The values tell preset and position apart: preset 1 holds 1, 11, 21, 31, 41, 51.
    for (int v = 0; v < 6; ++v) WriteInt32(pch, v * 10 + p);
  }
  Put("fuzz_program_files", "pch", 2, pch.Bytes());
  // Built-in instrument cards' chunks, one per card, every own value moved.
  for (uint8_t k = 0; k < kFuzzChunkCardCount; ++k) {
    std::unique_ptr<TDSPPLuginX> c = MakeFuzzChunkCard(kFuzzChunkCards[k]);
    // A card that can't be made gives no seed and the loop goes on, while k keeps its place in the
    // table for the others.
    if (!c) continue;
    // Parameters 0 to 9 are left alone. The others get values from 0.30 to 0.70 that repeat every
    // nine: parameter 10 gets 0.35, 17 gets 0.70 and 18 is back at 0.30.
    for (int32_t i = 10; i < c->ParamCount(); ++i) c->SetParamNormalized(i, 0.3 + 0.05 * (i % 9));
    // Braces make a vector holding the single value k; parentheses would make k zero bytes. The
    // file is then 07, the card's index, and the chunk, so the table order is part of the seed
    // format.
    TFuzzBytes b{k};
    const TFuzzBytes chunk = bytes([&](TStream& s) { c->SavePluginChunk(s); });
    b.insert(b.end(), chunk.begin(), chunk.end());
    Put("fuzz_program_files", std::string("card-") + kFuzzChunkCards[k], 7, b);
  }
}

// The tuner block of an instrument program: alone, behind other data, cut, absent.
void InstrumentProgramSeeds() {
  TMemoryStream block;
  WriteTunerBlock(block, TTunerBlock{69, 2});
  Put("fuzz_instrument_program", "block", 0, block.Bytes());
  // Three filler bytes move the block to offset 3, for a reader that has to find it behind other
  // data.
  TFuzzBytes behind = {1, 2, 3};
  behind.insert(behind.end(), block.Bytes().begin(), block.Bytes().end());
  Put("fuzz_instrument_program", "after-data", 3, behind);
  // Keeps the first 9 bytes, so the block starts properly and then ends early. The block must be
  // at least that long.
  Put("fuzz_instrument_program", "cut", 0, TFuzzBytes(block.Bytes().begin(), block.Bytes().begin() + 9));
  // Starts with the tag of a controller map, so there is data but no tuner block to find.
  Put("fuzz_instrument_program", "no-block", 0, TFuzzBytes{'P', 'c', 'M', 'p', 1, 0});
  TFuzzInstrument card;
  card.TunerNote = 69;
  card.TunerShape = 2;
  card.SetProgramName(1, "Tuned");
  TMemoryStream list;
  card.SaveProgram(list, false);
  Put("fuzz_instrument_program", "program-list", 0, list.Bytes());
}

// Audio files: WAVE in each stored format (the compressed ones written through
// the codec layer) and a small MP3 of silent frames behind ID3 tags.
// The rack's settings files and the default click.
void RackSeeds() {
  TSynthDiagSettings diag;
  SetDefaultDiagSettings(diag);
  const std::string diagFile = FuzzPath("envSynthDiags.env");
  WriteDiagSettings(diagFile, diag);
  PutRaw("fuzz_synth_diags", "defaults", FuzzReadFile(diagFile));
  // A header followed by five bytes, for the path where the file ends inside the settings.
  PutRaw("fuzz_synth_diags", "short", Text("KVRMSPRS3.03\x01\x02\x03\x04\x05"));
  PutRaw("fuzz_scope_settings", "stored",
         Text("[SCOPE]\nSCALE=250\nFFTSIZE=2048\nFPS=12\nTYPE=1\nFRQSCALE=70\nEQBANDS=48\nDOFADING=1\n"
              "LEFT=10\nTOP=20\nWIDTH=400\nHEIGHT=300\n"));
  // Values at or past the edges: zero bands, zero frames per second and a negative width. The keys
  // left out have to come from defaults.
  PutRaw("fuzz_scope_settings", "outside", Text("[SCOPE]\nFFTSIZE=16384\nEQBANDS=0\nFPS=0\nWIDTH=-1\n"));
  TStreamToDiskSettings stream;
  stream.FileName = "/tmp/stream.wav";
  Put("fuzz_stream_to_disk", "settings", 0, Text(StreamSettingsBytes(stream)));
  TWaveFormatEx pcm;
  MakePCMWaveFormat(2, 44100, 16, pcm);
  TWaveHeader header;
  // The header announces 8 data bytes, two frames of 16-bit stereo. The resize below adds exactly
  // 8, and the two numbers have to stay equal.
  MakeWaveHeader(pcm, header, 8);
  TFuzzBytes wave(header.begin(), header.end());
  wave.resize(wave.size() + 8, 1);
  Put("fuzz_stream_to_disk", "append-wave", 1, wave);
  TPCKeyMap map;
  SetDefaultPCKeyMap(map);
  const std::string mapFile = FuzzPath("DSKEYBOARDMAP.KBM");
  SavePCKeyMap(mapFile, map);
  PutRaw("fuzz_key_map", "defaults", FuzzReadFile(mapFile));
  // Replaces the first four bytes with the count 12 and cuts the record to 28, which leaves 24
  // bytes behind the count. The explicit length 4 is needed because a plain C string would end at
  // the first zero and insert one byte only.
  PutRaw("fuzz_key_map", "count12", Text(EncodePCKeyMap(map).replace(0, 4, std::string("\x0c\0\0\0", 4)).substr(0, 28)));
  PutRaw("fuzz_click_file", "default", Text(DefaultClickWave()));
  PutRaw("fuzz_cpu_settings", "period50", Text(EncodeCpuSettings(50)));
  // Next to 50, a period far larger; the two seeds after it have the wrong length instead, two
  // bytes and a record with text behind it.
  PutRaw("fuzz_cpu_settings", "period40000", Text(EncodeCpuSettings(40000)));
  PutRaw("fuzz_cpu_settings", "short", Text(EncodeCpuSettings(1000).substr(0, 2)));
  PutRaw("fuzz_cpu_settings", "long", Text(EncodeCpuSettings(500) + "trailing"));
}

void AudioSeeds() {
  // Has to run before sf_open below, since the files are written through the codec layer.
  InitCodecLibraries();
  const struct {
    const char* Name;
    int32_t Format;
    int Channels, Rate;
  } waves[] = {{"pcm16", sndfile::SF_FORMAT_WAV | sndfile::SF_FORMAT_PCM_16, 2, 44100},
               {"float", sndfile::SF_FORMAT_WAV | sndfile::SF_FORMAT_FLOAT, 1, 22050},
               {"ima-adpcm", sndfile::SF_FORMAT_WAV | sndfile::SF_FORMAT_IMA_ADPCM, 2, 22050},
               {"ms-adpcm", sndfile::SF_FORMAT_WAV | sndfile::SF_FORMAT_MS_ADPCM, 1, 22050},
               {"ulaw", sndfile::SF_FORMAT_WAV | sndfile::SF_FORMAT_ULAW, 1, 8000},
               {"alaw", sndfile::SF_FORMAT_WAV | sndfile::SF_FORMAT_ALAW, 1, 8000},
               {"gsm", sndfile::SF_FORMAT_WAV | sndfile::SF_FORMAT_GSM610, 1, 8000}};
  for (const auto& w : waves) {
    const std::string path = FuzzPath(std::string(w.Name) + ".wav");
    sndfile::SF_INFO info;
    info.channels = w.Channels;
    info.samplerate = w.Rate;
    info.format = w.Format;
    // The settings in info decide the format of the new file, so they are filled in before the
    // call.
    sndfile::SNDFILE* f = sndfile::sf_open(path.c_str(), sndfile::SFM_WRITE, &info);
    // A format that can't be opened for writing is skipped without a message, so the set of seeds
    // depends on the codecs present on the machine.
    if (!f) continue;
    // 640 frames for each format: 640 samples for mono and 1280 for stereo.
    std::vector<float> samples(static_cast<size_t>(640 * w.Channels));
    // i runs over interleaved samples, so in a stereo file left and right are neighbouring steps
    // of one sine. The peak of 0.5 stays clear of clipping.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
    // sf_write_float counts single samples, not frames, so the full vector size is right for
    // stereo too.
    sndfile::sf_write_float(f, samples.data(), static_cast<int64_t>(samples.size()));
    // Closing finishes the header and writes what is still buffered. Reading the file earlier
    // could give an incomplete one.
    sndfile::sf_close(f);
    const TFuzzBytes bytes = FuzzReadFile(path);
    // One encoded file feeds eight seeds across six targets. Where a target reads a mode byte, the
    // seed name says what the mode asks for.
    Put("fuzz_wave_file", std::string(w.Name) + "-16", 0, bytes);
    Put("fuzz_wave_file", std::string(w.Name) + "-32", 1, bytes);
    PutRaw("fuzz_click_file", w.Name, bytes);
    PutRaw("fuzz_wave_frames", w.Name, bytes);
    Put("fuzz_wave_edit", std::string(w.Name) + "-insert", 0, bytes);
    Put("fuzz_wave_edit", std::string(w.Name) + "-direct-mix", 5, bytes);
    Put("fuzz_sample_import", std::string(w.Name) + "-plain", 0, bytes);
    Put("fuzz_sample_import", std::string(w.Name) + "-normalized-new-id", 3, bytes);
  }
  // An ID3v2 header of 10 bytes whose size field says 20. That size leaves out the header, so
  // exactly 20 bytes have to follow.
  TFuzzBytes mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  mp3.resize(mp3.size() + 20, 0);
  for (int frame = 0; frame < 6; ++frame) {
    // The header of an MPEG-1 Layer III frame at 128 kbit/s and 44100 Hz without padding. Such a
    // frame is 144 * 128000 / 44100 = 417 bytes long, so 413 zero bytes follow the 4 header bytes.
    // With another length the next header would not be where a decoder looks for it.
    const uint8_t head[4] = {0xFF, 0xFB, 0x90, 0x64};
    mp3.insert(mp3.end(), head, head + 4);
    mp3.resize(mp3.size() + 413, 0);
  }
  // An ID3v1 tag is always the last 128 bytes of a file, so it is appended after the frames. "TAG"
  // and the ten letters of the title make the 13 bytes copied, and the last byte is the genre.
  TFuzzBytes tag(128, 0);
  std::memcpy(tag.data(), "TAGSeed title", 13);
  tag[127] = 17;
  mp3.insert(mp3.end(), tag.begin(), tag.end());
  PutRaw("fuzz_mp3_file", "silent-frames", mp3);
  for (int preset : {0, 9, 13, 21, 25}) {
    TAudioFormat format;
    format.ApplyPreset(preset);
    PutRaw("fuzz_export_format", "preset-" + std::to_string(preset), format.Bytes());
  }
  // No frames at all, a short file and a longer one, so the peak file is also made from empty
  // audio.
  for (uint64_t frames : {uint64_t{0}, uint64_t{300}, uint64_t{40000}}) {
    std::vector<int16_t> ramp(frames * 2);
    // A saw over the full 16-bit range: sample 0 is -32768, sample 1 is -32731, and at sample 1772
    // it starts again near the bottom. The subtraction is done in unsigned arithmetic and the cast
    // brings the value back into range.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>((i * 37) % 65536 - 32768);
    TWaveFormatEx stereo16;
    MakePCMWaveFormat(2, 44100, 16, stereo16);
    TPeakData peaks;
    // BuildPeaks reads the audio through this callback. Offsets and sizes are in bytes, a request
    // past the end returns 0, and one that crosses the end is shortened: with 300 frames (1200
    // bytes), 500 bytes asked at offset 1000 give 200.
    BuildPeaks(peaks, [&](uint64_t offset, void* buffer, size_t bytes) -> size_t {
      const size_t have = ramp.size() * 2;
      if (offset >= have) return 0;
      const size_t n = std::min<size_t>(bytes, have - offset);
      std::memcpy(buffer, reinterpret_cast<const uint8_t*>(ramp.data()) + offset, n);
      return n;
    }, stereo16, frames);
    const std::string file = EncodePeakFile(peaks, MakePeakHead(frames, 44100, 46000.5));
    PutRaw("fuzz_peak_file", "frames-" + std::to_string(frames), TFuzzBytes(file.begin(), file.end()));
  }
}

// Synth streams: a master with two cards and their wires; an old record without editor place or MIDI wires.
void SynthStreamSeeds() {
  std::vector<TSynthCardState> rack(3);
  rack[0].ModuleName = "MASTERFX.DLL";
  rack[0].CardId = 1;
  // A wire is listed at both ends with the same numbers: this input is the output of card 3, and
  // the input of card 3 is the output of card 2. The signal thus runs from card 2 through 3 to 1,
  // and changing one end alone would break the pair.
  rack[0].AudioIn = {{0, 3, 0, 1, 127}};
  rack[1].ModuleName = "SomeSynth.dll";
  rack[1].CardId = 2;
  rack[1].Caption = "Lead";
  rack[1].AudioOut = {{0, 2, 0, 3, 127}};
  rack[1].ModuleFiles = {"C:\\Sounds\\lead.sf2"};
  rack[1].Properties.push_back({"Midi Channel", "", 1, 3, 0.0, 0, ""});
  rack[1].Chunk.assign(64, 7);
  rack[2].CardId = 3;
  rack[2].ModuleName = "Fx.dll";
  rack[2].AudioIn = {{0, 2, 0, 3, 127}};
  rack[2].AudioOut = {{0, 3, 0, 1, 127}};
  const TFuzzBytes bytes = SynthStreamBytes(rack);
  PutRaw("fuzz_synth_stream", "rack", bytes);
  // Typed byte by byte, as SynthStreamBytes is used for the current layout only. The lengths in
  // the resize below are part of that old layout.
  TFuzzBytes old = {1, 0, 2, 0, 1, 'x', 2, 0, 0, 0};
  old.resize(old.size() + 12 + 4 + 28 + 4, 0);  // flag, panel, empty version (1.52), reserved, nothing to skip
  old.insert(old.end(), {2, 0, 1, 'm', 1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  PutRaw("fuzz_synth_stream", "old", old);
}

}  // namespace

// Designs of the core's processors: sums, a delay loop, nested custom processors, presets, a skin.
void DesignSeeds() {
  TSPList top;
  top.SetTopLevel(true);
  // Creates a processor of the given type in a list and returns the object that CreateProcessor
  // leaves in info. The list keeps it, so callers only borrow the pointer. The caption follows the
  // id, P7 for 7.
  auto add = [](TSPList& l, int32_t code, int32_t id) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.Id = id;
    info.Caption = "P" + std::to_string(id);
    l.CreateProcessor(info);
    return info.Processor;
  };
  top.Author = "seed";
  top.Info = "a design";
  top.SetVoiceCount(3);
  auto* out = add(top, 1, 1);
  auto* in = add(top, 2, 2);
  // The cast is not checked, so type code 170 has to be the one that makes this class. The same
  // applies to the container, fader, switch and picture casts in this function.
  auto* delay = static_cast<TSPOneSampleDelay*>(add(top, 170, 3));
  delay->SetInitialValueText("0.5");
  auto* box = static_cast<TSignalProcessorContainer*>(add(top, 25, 4));
  // A custom processor has its own list, and the one inside it has another. The ids keep counting
  // from 5 to 9 across the nested lists, so none occurs twice in the design.
  TSPList& a = *box->InnerList;
  auto* ci = add(a, 4, 5);
  auto* co = add(a, 3, 6);
  auto* inner = static_cast<TSignalProcessorContainer*>(add(a, 25, 7));
  auto* ico = add(*inner->InnerList, 3, 8);
  auto* id = add(*inner->InnerList, 170, 9);
  ico->ConnectInput(0, 0, id);
  co->ConnectInput(0, 0, ci);
  // The first argument is the input that receives, the last the processor that feeds it. The
  // signal goes from the input through the delay and the box to output channel 0, while channel 1
  // gets the input directly.
  delay->ConnectInput(0, 0, in);
  box->ConnectInput(0, 0, delay);
  out->ConnectInput(0, 0, box);
  out->ConnectInput(1, 0, in);
  TMemoryStream record;
  WriteTag(record, "PcCk");
  WriteInt16(record, 2);
  // Length 4 for the four letters of "Soft". The preset entry below carries the same name, so both
  // have to be changed together.
  WriteInt32(record, 4);
  record.WriteBuffer("Soft", 4);
  WriteInt32(record, 3);
  WriteInt32(record, 0);
  WriteInt32(record, static_cast<int32_t>(0x80000000u));
  top.Presets.push_back({"Soft", record.Bytes()});
  top.SkinBlock = {'S', 'P', 'T', 'T', 1, 2, 3};
  top.HasSkinBlock = true;
  TMemoryStream file, stream, module;
  // Both forms of the whole design are written before the custom processor is taken out of the
  // list below.
  WriteDesignFile(file, top);
  WriteDesign(stream, top);
  Put("fuzz_design_file", "design", 0, file.Bytes());
  Put("fuzz_design_file", "stream", 2, stream.Bytes());
  TSPList holder;
  // Index 3 is the custom processor, the fourth one added to top. It is moved into a list of its
  // own and given that list as owner. The empty slot left in top is then erased, and top is not
  // written again.
  holder.Processors.push_back(std::move(top.Processors[3]));
  holder.Processors.back()->SetOwner(nullptr, &holder);
  top.Processors.erase(top.Processors.begin() + 3);
  WriteModuleFile(module, holder);
  Put("fuzz_design_file", "module", 1, module.Bytes());
  // The source and filter modules with own data, wired to the output.
  TSPList modules;
  modules.SetTopLevel(true);
  auto* mout = add(modules, 1, 1);
  int32_t nextId = 2;
  for (int32_t code : {93, 122, 174, 100, 13, 53, 106, 109, 77, 78, 99, 167, 168}) {
    // The id advances for each code, made or not, so the codes get fixed ids from 2 to 14. Those
    // without an output stay in the design unwired.
    TSPBase* p = add(modules, code, nextId++);
    if (p && p->OutputCount() > 0) mout->ConnectInput(0, 0, p);
  }
  TMemoryStream withModules;
  WriteDesignFile(withModules, modules);
  Put("fuzz_design_file", "source-modules", 0, withModules.Bytes());
  TSPList empty;
  empty.SetTopLevel(true);
  TMemoryStream bare;
  WriteDesignFile(bare, empty);
  Put("fuzz_design_file", "empty", 0, bare.Bytes());
  // Envelope, delay, reverb, section-envelope and set-delay modules with own data, wired past input 16.
  TSPList fx;
  fx.SetTopLevel(true);
  auto* fxOut = add(fx, 1, 1);
  int32_t next = 2;
  TSPBase* last = nullptr;
  for (int32_t code : {65, 166, 10, 12, 95, 102, 86, 88, 91, 150, 156, 157}) {
    TSPBase* p = add(fx, code, next++);
    // Feeds a module from the one before it. One without inputs is not fed but still becomes the
    // source for the next, so the chain continues from there.
    if (last && p->InputCount() > 0) p->ConnectInput(0, 0, last);
    last = p;
  }
  auto* sections = add(fx, 173, next++);
  TMemoryStream counts;
  WriteInt32(counts, 4);
  WriteInt32(counts, 3);
  // Back to the start, because the stream stands behind the two counts after writing and a load
  // from there would find no data.
  counts.SetPosition(0);
  sections->LoadFromStream(counts, "2.10");
  // Input 20 is connected only after the counts have been loaded into the module.
  sections->ConnectInput(20, 0, last);
  fxOut->ConnectInput(0, 0, sections);
  TMemoryStream fxFile;
  WriteDesignFile(fxFile, fx);
  Put("fuzz_design_file", "envelope-effects", 0, fxFile.Bytes());
  // One of every maths, note, controller, host-value, voice and utility module, with own data.
  TSPList mods;
  mods.SetTopLevel(true);
  // These modules are only placed, not wired. The ids run from 100 to 125 for the 26 codes, and
  // the design has no output module.
  int32_t mathId = 100;
  for (int32_t code : {27, 28, 30, 31, 38, 54, 55, 56, 57, 58, 59, 60, 61, 66, 69, 70, 79, 81, 87, 90, 94, 105, 115,
                       128, 148, 169})
    add(mods, code, mathId++);
  TMemoryStream modsFile;
  WriteDesignFile(modsFile, mods);
  Put("fuzz_design_file", "math-and-control", 0, modsFile.Bytes());
  // A front panel: every kind of panel control, a preset, an own skin and a picture.
  TSPList panel;
  panel.SetTopLevel(true);
  auto* pout = add(panel, 1, 1);
  auto* fader = static_cast<TSPFader*>(add(panel, 26, 2));
  fader->SetMaxText("10");
  fader->Values = {0.25f};
  auto* sw = static_cast<TSPSwitch*>(add(panel, 29, 3));
  sw->ConnectInput(0, 0, fader);
  pout->ConnectInput(0, 0, sw);
  add(panel, 89, 4);
  add(panel, 50, 5);
  add(panel, 51, 6);
  add(panel, 52, 7);
  auto* picture = static_cast<TSPPicture*>(add(panel, 141, 8));
  // Only the opening bytes of a bitmap. The picture block is stored with its name, but there is no
  // image in it to decode.
  picture->SetPicture(TPictureData{std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0}}, "logo.bmp");
  auto* meter = add(panel, 149, 9);
  meter->ConnectInput(0, 0, fader);
  // Saved after all controls have been added and wired, so the preset is taken from the finished
  // panel.
  panel.SavePreset(-1, "Full", false);
  auto skin = std::make_unique<TSPTheme>();
  skin->SetName("Own");
  skin->Knobs.Add()->SetName("Knob");
  skin->Surfaces.Add()->SetName("Plate");
  // Ownership of the skin passes to the panel here, so the name and the styles have to be set
  // before this line.
  panel.SetOwnSkin(std::move(skin));
  TMemoryStream panelFile;
  WriteDesignFile(panelFile, panel);
  Put("fuzz_design_file", "panel", 0, panelFile.Bytes());
}

void SamplerSeeds() {
  const TFuzzBytes sf2 = sf2test::SmallBank().Bytes();
  PutRaw("fuzz_soundfont2", "small-bank", sf2);
  // Modulators in the global, a local and a preset zone.
  sf2test::TSfBuilder modulated = sf2test::SmallBank();
  // The outer braces are zones and the inner ones the modulators of a zone, so both instrument
  // zones get two. The preset below has one zone with one.
  modulated.Instruments[0].Mods = {{{0x0502, 48, 480, 0, 0}, {0x0502, 8, -1200, 0, 0}},
                                   {{0x0203, 17, 300, 0x0002, 2}, {0x0003, 38, 600, 0, 0}}};
  modulated.Presets[0].Mods = {{{0x0D02, 9, -470, 0x0102, 0}}};
  PutRaw("fuzz_soundfont2", "modulators", modulated.Bytes());
  TSamplerBank bank;
  TMemoryStream in(sf2);
  // The bank is written back only if something was loaded from it. The seed then shows how the
  // program's own writer lays out the same sounds.
  if (bank.LoadFromStream(in, "small.sf2") > 0) {
    TMemoryStream out;
    bank.SaveToStream(out, "small.sf2");
    PutRaw("fuzz_soundfont2", "small-bank-written", out.Bytes());
  }
  PutRaw("fuzz_dls", "small-collection", dlstest::SmallCollection());
  // version is a std::string, so the test against "1.51" below compares text. With one digit, a
  // point and two digits this matches the numeric order: true for 1.50, 1.49, 1.03 and 1.00, false
  // for 1.75 and 1.51.
  for (const std::string version : {"1.75", "1.51", "1.50", "1.49", "1.03", "1.00"})
    PutRaw("fuzz_legacy_bank", "version-" + version,
           legacytest::LegacyFile(version, legacytest::Body(legacytest::TwoSamples(), legacytest::TwoInstruments(),
                                                            version < "1.51")));
  TSoundFonts list;
  for (int slot : {3, 200}) {
    auto e = std::make_unique<TSoundFontBank>();
    e->SlotIndex = static_cast<int16_t>(slot);
    e->FileName = "/usr/share/sounds/sf2/Bank" + std::to_string(slot) + ".sf2";
    e->BankName = "Bank " + std::to_string(slot);
    e->FileSize = 1000 * slot;
    e->Reserved[5] = 7;
    list.PutEntry(std::move(e));
  }
  TMemoryStream block;
  list.SaveToStream(block);
  Put("fuzz_soundfont_list", "project-block", 0, block.Bytes());
  TMemoryStream defaults;
  defaults.WriteBuffer("DEFSFONT", 8);
  // The count has to match the single entry written below it.
  WriteInt32(defaults, 1);
  WriteInt16(defaults, 0);
  WriteInt32(defaults, 5969780);
  WriteShortStrToStream(defaults, "/usr/share/sounds/sf2/TimGM6mb.sf2");
  WriteShortStrToStream(defaults, "TimGM6mb");
  Put("fuzz_soundfont_list", "default-list", 1, defaults.Bytes());
  // The list dialog's named presets (two records, 0 and 2 bank entries) and its settings.
  TMemoryStream presets;
  // Two records follow. A record is a 65-byte name field, a 16-bit count and four bytes for each
  // bank, so the file is 4 + 67 + 75 = 146 bytes. A name can have at most 64 letters.
  WriteInt32(presets, 2);
  for (const auto& [name, banks] : {std::pair<std::string, int>{"Strings", 0}, {"Pianos", 2}}) {
    char record[65] = {};
    record[0] = static_cast<char>(name.size());
    std::memcpy(record + 1, name.data(), name.size());
    presets.WriteBuffer(record, sizeof record);
    WriteInt16(presets, static_cast<int16_t>(banks));
    for (int b = 0; b < banks; ++b) WriteInt32(presets, 1000 + b);
  }
  PutRaw("fuzz_soundfont_preset_file", "two-records", presets.Bytes());
  TMemoryStream settings;
  // Four 16-bit widths, then a fixed folder field of 256 bytes with the length in front: 264 bytes
  // in all, however short the path is.
  for (int16_t width : {90, 90, 40, 150}) WriteInt16(settings, width);
  char folder[256] = {};
  const std::string path = "/usr/share/sounds/sf2";
  folder[0] = static_cast<char>(path.size());
  std::memcpy(folder + 1, path.data(), path.size());
  settings.WriteBuffer(folder, sizeof folder);
  PutRaw("fuzz_soundfont_dialog_settings", "folder", settings.Bytes());
}

// A small own bank file: one stereo sample, an instrument with a global zone,
// a melodic and a drum preset.
void SamplerBankSeeds() {
  TSamplerBank bank;
  bank.FileName = "seed.mf2";
  // Called before the bank name is set, so a default name can't replace "Seed".
  bank.SetDefaults();
  bank.BankName = "Seed";
  TSBSample* s = bank.Samples.Add();
  s->Header.Length = 64;
  s->Header.SampleId = 1;
  s->Header.Scale = kUnitySampleScale;
  s->Header.LoopEnd = 31;
  s->Header.LoopType = 1;
  s->SetName("Sine");
  s->SetFormat(2, 22050);
  // Comes after length and format have been set, and before the loop that writes into Data.
  s->AllocateData();
  // Writes 64 values, the same number as Header.Length, so the two have to change together. The
  // peak of 20000 leaves room below the 16-bit limit.
  for (uint32_t i = 0; i < 64; ++i) s->Data[i] = static_cast<int16_t>(std::sin(i * 0.2) * 20000);
  TSBInstrument* ins = bank.Instruments.Add();
  ins->Name = "Inst";
  // The global zone is added first and becomes index 0, so the zone of the sample is index 1. The
  // Get(1) further down depends on this order.
  ins->AddZone()->IsGlobal = true;
  ins->AddZoneForSample(s);
  for (int16_t midiBank : {0, 128}) {
    TSBPreset* p = bank.Presets.Add();
    p->Name = "Preset";
    p->MidiBank = midiBank;
    p->AddZone()->SetInstrument(ins);
  }
  // These bytes are used three times: as the bank seed and as two playback seeds. The mode ends up
  // in the playback names in decimal, so 0x47 and 0xAF give small-bank-71 and small-bank-175.
  TMemoryStream out;
  bank.WriteMF2(out);
  PutRaw("fuzz_mf2x_bank", "small-bank", out.Bytes());
  // Played at key 61 and 96, loop mode by mode byte and quality 4.
  for (uint8_t mode : {0x47, 0xAF})
    Put("fuzz_sampler_playback", "small-bank-" + std::to_string(mode), mode, out.Bytes());
  // Changes the sample's zone after the plain bank has been written, so only the last seed has the
  // loop, filter, envelope and LFO switches. The loop over one element just gives z a scope.
  for (TSBInstrumentZone* z : {ins->Get(1)}) {
    z->Generators.OwnLoopType = 1;
    z->Generators.ZoneLoopType = 3;
    z->Generators.Filter1On = 1;
    z->Generators.Env2On = 1;
    z->Generators.Lfo1On = 1;
  }
  TMemoryStream pingPong;
  bank.WriteMF2(pingPong);
  Put("fuzz_sampler_playback", "ping-pong-filtered", 0x13, pingPong.Bytes());
}

// The sampler cards' blocks: the own bank block alone, behind data and cut;
// an own-bank card's program list and plug-in chunk.
void SamplerCardSeeds() {
  // The engine has to be set up before the first sampler card is made.
  InitSamplerEngine();
  TMireval card;
  card.ProgramCount = 4;
  card.Initialize();
  card.BankFileName = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  TMemoryStream block;
  card.SaveOwnBankBlock(block);
  Put("fuzz_sampler_card_blocks", "block", 0, block.Bytes());
  TFuzzBytes behind = {1, 2, 3};
  behind.insert(behind.end(), block.Bytes().begin(), block.Bytes().end());
  Put("fuzz_sampler_card_blocks", "after-data", 6, behind);
  Put("fuzz_sampler_card_blocks", "cut", 0, TFuzzBytes(block.Bytes().begin(), block.Bytes().begin() + 12));
  TMemoryStream list;
  card.SaveProgram(list, false);
  Put("fuzz_sampler_card_blocks", "program-list", 1, list.Bytes());
  // Set after the program list has been saved, so only the chunk seed is made with it on.
  card.ProgramChangeToPresets = true;
  TMemoryStream chunk;
  card.SavePluginChunk(chunk);
  Put("fuzz_sampler_card_blocks", "chunk", 1, chunk.Bytes());
}

// The General MIDI card's chunk as made, and with the song voices an import gives it.
void MultiChannelCardSeeds() {
  std::unique_ptr<TDSPPLuginX> card = CreateMusicThrummerCard(nullptr);
  TMemoryStream plain;
  card->SavePluginChunk(plain);
  PutRaw("fuzz_multichannel_card_chunk", "plain", plain.Bytes());
  // The unchecked cast relies on the factory making a TMusicThrummer. The voices are set after the
  // plain chunk has been saved, so the two seeds differ by this call.
  static_cast<TMusicThrummer&>(*card).SetSongVoices(300);
  TMemoryStream voices;
  card->SavePluginChunk(voices);
  PutRaw("fuzz_multichannel_card_chunk", "song-voices", voices.Bytes());
}

// Named programs of a design card with panel records, alone and as a list,
// and a stored panel preset with its name.
void DesignProgramSeeds() {
  // These three have to run before the design card is made. VstHostCardSeeds delivers GUI posts
  // without an InitPostToGui of its own, so main's order, with this function first, matters.
  InitAudioLocks();
  InitPostToGui();
  InitRateContexts();
  auto card = MakeFuzzDesignCard();
  for (int p = 0; p < 3; ++p) card->Programs[static_cast<size_t>(p)].Name = "Program " + std::to_string(p);
  // Starts behind the parameters that TPBPlugin counts as its base, so only the design's own
  // controls are moved.
  for (int32_t k = TPBPlugin::BaseParamCount(); k < card->ParamCount(); ++k)
    card->ParamControl(k)->SetNormalizedValue(0, 0.125f * static_cast<float>(k - 9));
  TMemoryStream one, list;
  // The second argument of SaveProgram chooses the form: true writes one program, false the list.
  // The other card seeds use it in the same way.
  card->SaveProgram(one, true);
  card->SaveProgram(list, false);
  Put("fuzz_design_program_chunk", "program", 0, one.Bytes());
  Put("fuzz_design_program_chunk", "list", 1, list.Bytes());
  TMemoryStream preset;
  const std::string name = "Stored";
  // The name is passed by address, so it has to live until the record is written.
  WritePanelRecord(*card->Master().List(), preset, 0, &name);
  Put("fuzz_design_program_chunk", "preset", 2, preset.Bytes());
  TMemoryStream chunk;
  card->SavePluginChunk(chunk);
  Put("fuzz_design_program_chunk", "card-chunk", 3, chunk.Bytes());
}

// The frozen-track store (a.wav and b.wav exist in the folder the target makes).
void OfflineTrackSeeds() {
  const std::string dir = "/dev/shm/zarvo-offl-fuzz/";
  {
    TOfflineTracks store;
    PutRaw("fuzz_offline_tracks", "empty", Saved(store));
  }
  {
    TOfflineTracks store;
    TOfflineTrack* t = store.AddTrack();
    // The entries cover odd cases next to plain ones: a position of -1, a file the folder does not
    // have, and an entry with an empty name and zero for its last value.
    t->AddClip(TRenderResultEntry{dir + "a.wav", -1, 960, 1.0f});
    t->AddClip(TRenderResultEntry{dir + "b.wav", 1919, 3840, 0.5f});
    TOfflineTrack* u = store.AddTrack();
    u->AddClip(TRenderResultEntry{dir + "gone.wav", 0, 120, 1.0f});
    u->AddClip(TRenderResultEntry{"", 5, 6, 0.0f});
    PutRaw("fuzz_offline_tracks", "two-tracks", Saved(store));
  }
}

// The audio pool chunk, its file table and the oldest projects' repository
// (a.wav and b.wav exist in the folder the targets make).
void AudioPoolSeeds() {
  const std::string dir = "/dev/shm/zarvo-pool-fuzz/";
  // Version 1 has no flag byte, so the flag argument counts for version 2 only. Writing it for
  // both would shift the name by one byte.
  auto record = [](TStream& s, int16_t version, int32_t id, uint8_t flag, const std::string& name) {
    WriteTag(s, "WAVE");
    WriteInt16(s, version);
    WriteInt32(s, id);
    if (version > 1) WriteByte(s, flag);
    WriteAnsiStrToStream(s, name);
  };
  // The count is given apart from the records and nothing compares them, so a caller has to pass
  // the number its function writes.
  auto chunk = [&](const std::string& seed, int32_t count, const std::function<void(TStream&)>& records) {
    TMemoryStream s;
    WriteTag(s, "SqWv");
    WriteInt16(s, 1);
    WriteInt32(s, count);
    records(s);
    PutRaw("fuzz_song_audio_pool", seed, s.Bytes());
  };
  chunk("empty", 0, [](TStream&) {});
  chunk("two-files", 2, [&](TStream& s) {
    record(s, 2, 17, 0, dir + "a.wav");
    // A version 1 record behind a version 2 one, so a reader has to decide on the flag byte for
    // each record. The large id lies far from the first one.
    record(s, 1, 200000000, 0, dir + "b.wav");
  });
  chunk("missing-and-temporary", 3, [&](TStream& s) {
    record(s, 2, 5, 1, dir + "gone.wav");
    record(s, 2, 6, 0, dir + "a.wav");
    record(s, 1, 7, 0, "");
  });
  for (uint8_t mode : {0, 1, 2, 3}) {
    TMemoryStream s;
    WriteInt32(s, 3);
    // Id 42 comes twice, the second time with spaces around the same path, so the table has a
    // repeated id and a name that needs trimming. Id 43 names a file that does not exist.
    WriteInt32(s, 42);
    WriteAnsiStrToStream(s, dir + "a.wav");
    WriteInt32(s, 43);
    WriteAnsiStrToStream(s, dir + "missing.wav");
    WriteInt32(s, 42);
    WriteAnsiStrToStream(s, " " + dir + "a.wav ");
    Put("fuzz_audio_file_table", "table-mode" + std::to_string(mode), mode, s.Bytes());
  }
  {
    TMemoryStream s;
    WriteInt32(s, 0);
    PutRaw("fuzz_legacy_audio", "empty", s.Bytes());
  }
  {
    TMemoryStream s;
    WriteInt32(s, 2);
    for (int i = 0; i < 2; ++i) {
      WriteInt32(s, i + 1);
      // Gives -1 for the first item and 0 for the second. The first one has a path and the second
      // an empty name.
      WriteInt16(s, static_cast<int16_t>(i - 1));
      WriteInt16(s, 25);
      for (int32_t v : {0, 0, 48}) WriteInt32(s, v);
      WriteShortStrToStream(s, i == 0 ? dir + "a.wav" : std::string());
      for (const char* t : {"one", "", "three"}) WriteShortStrToStream(s, t);
      for (int r = 0; r < 24; ++r) WriteByte(s, 0);
    }
    PutRaw("fuzz_legacy_audio", "two-items", s.Bytes());
  }
}

// Bank, preset and card chunk of a host card around each test plug-in, with changed values.
void VstHostCardSeeds() {
  for (const bool chunks : {true, false}) {
    auto card = MakeFuzzVstCard(chunks);
    // 0.3125 is 5/16 and exact in binary, so it is stored without rounding.
    card->SetParamNormalized(TInstrVSTMaster1::kFirstPluginParam, 0.3125);
    card->MidiProgramChange = true;
    const std::string form = chunks ? "chunk-" : "params-";
    // The lowest bit of the mode says which plug-in is used and the next two which file form. The
    // chunk card writes modes 0, 2 and 4, the other one 1, 3 and 5.
    const uint8_t plugin = chunks ? 0 : 1;
    auto bytes = [](auto&& write) {
      TMemoryStream s;
      write(s);
      return s.Bytes();
    };
    Put("fuzz_vst_host_card_state", form + "fxb", plugin, bytes([&](TStream& s) { card->SaveBank(s); }));
    Put("fuzz_vst_host_card_state", form + "fxp", plugin | 2, bytes([&](TStream& s) { card->SaveProgramFile(s); }));
    Put("fuzz_vst_host_card_state", form + "state", plugin | 4, bytes([&](TStream& s) { card->SavePluginChunk(s); }));
  }
  DeliverPostsToGui();
}

void WindowSeeds(const fs::path& testData) {
  // Opened in binary so that line ends stay as they are. A missing file gives an empty seed, not
  // an error.
  std::ifstream lng(testData / "app" / "Zarvo_German.lng", std::ios::binary);
  PutRaw("fuzz_language_file", "german", TFuzzBytes(std::istreambuf_iterator<char>(lng), {}));
  // The literal is split after \xfc because the hex escape would otherwise take the b and e of
  // "ber" as further digits. The \\n is a backslash and the letter n in the file, not a line
  // break, and one index is text instead of a number.
  PutRaw("fuzz_language_file", "paths",
         Text("[MainForm]\r\nMemo1.Lines[2]=zwei\\nZeilen\r\nList1:Columns[0].Caption=Name\r\n"
              "Memo1.Lines[ab]=x\r\n[Common]\r\nSTR_SAVE_AS=Speichern \xfc" "ber\r\n"));
  TDeltaColors scheme;
  scheme.Colors[7] = 0x0000FF;
  const std::string colours = scheme.SaveToBytes();
  PutRaw("fuzz_colour_scheme", "scheme", Text(colours));
  PutRaw("fuzz_colour_scheme", "short", Text(colours.substr(0, 30)));
  const fs::path sys = FuzzPath("seedimages/System/");
  fs::create_directories(sys);
  // Fills the folder, from which the settings file is read back just below.
  SeedProgramFolder(sys.string());
  std::ifstream env(sys / kImagesSettingsFile, std::ios::binary);
  Put("fuzz_images_settings", "settings", 0, TFuzzBytes(std::istreambuf_iterator<char>(env), {}));
  Put("fuzz_images_settings", "windows-name", 0,
      Text("[BACKGROUND]\r\nFileName=C:\\Program\\System\\media\\images\\background\\SYNTHBACKGROUND.BMP\r\n"
           "Tile=0\r\nStretch=1\r\nAllForms=1\r\n"));
  TPicture small;
  small.Width = 3;
  small.Height = 5;
  // 15 pixels for 3 by 5, in grey steps from black to 0xEEEEEE. A row of three 24-bit pixels is 9
  // bytes, which a bitmap pads to 12, so the padding is covered.
  for (int i = 0; i < 15; ++i) small.Pixels.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x111111));
  Put("fuzz_images_settings", "bitmap", 1, Text(EncodeBmp24(small)));
}

// A bank and a single file of each preset kind, with two named records.
void PresetSeeds() {
  for (size_t k = 0; k < PresetKinds().size(); ++k) {
    const TPresetKind& kind = *PresetKinds()[k];
    TPresetFile f(kind, FuzzPath("seed-presets/"));
    for (int i = 0; i < 2; ++i) {
      // Builds a record of RecordSize bytes that are all 0 for the first one and all 1 for the
      // second. The name is then written into the record.
      f.Records.emplace_back(kind.RecordSize, static_cast<uint8_t>(i));
      f.SetName(static_cast<size_t>(i), i ? "Strong" : "a/b");
    }
    const std::string name = kind.Tag;
    // The top bit marks a bank and the low bits hold the index of the kind: kind 2 gives 0x82 here
    // and 0x02 for the single file. This leaves room for 128 kinds, and reordering the kinds
    // changes what old seeds mean.
    Put("fuzz_presets", name + "-bank", static_cast<uint8_t>(0x80 | k), f.BankBytes());
    Put("fuzz_presets", name + "-file", static_cast<uint8_t>(k), f.SingleBytes(1));
    // Kinds are told apart by address, not by content. The damaged files below are made for these
    // two only.
    if (&kind != &kHarmonyPresets && &kind != &kNoteTablePresets) continue;
    // Damaged files: cut short, a name length past the field, a bank count of 2^31.
    std::vector<uint8_t> shortFile(kind.Tag, kind.Tag + 4);
    // A name of length 3 and one more byte, after which the record stops.
    shortFile.insert(shortFile.end(), {3, 'a', 'b', 'c', 0xFF});
    Put("fuzz_presets", name + "-short", static_cast<uint8_t>(k), shortFile);
    std::vector<uint8_t> longName = f.SingleBytes(1);
    // The record starts behind the 4-byte tag, and the first byte of the name field is its length.
    longName[4 + kind.NameOffset] = 255;
    Put("fuzz_presets", name + "-name255", static_cast<uint8_t>(k), longName);
    std::vector<uint8_t> hugeCount = f.BankBytes();
    for (uint32_t count : {0x80000000u, 0x7FFFFFFFu}) {
      // Overwrites the count at bytes 12 to 15, lowest byte first: 0x7FFFFFFF becomes FF FF FF 7F.
      // The second pass replaces the same four bytes, so the array can be used again.
      for (int b = 0; b < 4; ++b) hugeCount[12 + b] = static_cast<uint8_t>(count >> (8 * b));
      Put("fuzz_presets", name + (count == 0x80000000u ? "-count2p31" : "-countmax"), static_cast<uint8_t>(0x80 | k),
          hugeCount);
    }
  }
}

void SeqThemeSeeds() {
  TSeqTheme theme("");
  theme.Set(&TSeqTheme::TrackBg, 0x203040);
  theme.ClipsFont.SetName("Caf\xC3\xA9");
  TMemoryStream s;
  theme.WriteToStream(s);
  const TFuzzBytes chunk = s.Bytes();
  PutRaw("fuzz_seq_theme", "version6", chunk);
  PutRaw("fuzz_seq_theme", "cut", TFuzzBytes(chunk.begin(), chunk.begin() + 400));
  // Keeps the first six bytes, the tag and a two-byte version, and then sets the version to 1
  // through its low byte.
  TFuzzBytes v1(chunk.begin(), chunk.begin() + 6);
  v1[4] = 1;
  // Block 1 alone: 55 fields of 4 bytes, 15 bytes and the four font records.
  size_t end = 6 + 55 * 4 + 15;
  // Steps over a font record of 16 bytes plus its name, whose length is read at offset 6 of the
  // record; a name of 5 bytes makes it 21. Only the low length byte is read, so names must stay
  // under 256 bytes. The walk starts at 6 + 220 + 15 = 241.
  for (int font = 0; font < 4; ++font) end += 16 + chunk[end + 6];
  v1.insert(v1.end(), chunk.begin() + 6, chunk.begin() + static_cast<long>(end));
  PutRaw("fuzz_seq_theme", "version1", v1);
}

// Skins: a small theme with a picture in every kind, cut short, version 1,
// a lying list count and a lying picture size, a foreign tag.
void SkinSeeds() {
  TSPTheme theme;
  theme.Name = "Seed Skin";
  TPicture dot;
  dot.Width = 2;
  dot.Height = 1;
  dot.Pixels = {0xFF0000, 0x00FF00};
  const std::string bmp = EncodeBmp24(dot);
  // Puts one style with a picture into each list, so no list of the record is empty.
  for (TSPThemeControlList* list : theme.ListsInFileOrder()) {
    TSPThemeControl* c = list->Create();
    c->Name = "Style";
    c->Background.SetPictureTransparent(true);
    c->Background.LoadPictureBytes(TFuzzBytes(bmp.begin(), bmp.end()), "dot.bmp");
    c->Foreground.SetXGradient(-26);
  }
  TMemoryStream s;
  theme.WriteToStream(s);
  const TFuzzBytes record = s.Bytes();
  PutRaw("fuzz_skin_file", "version4", record);
  // A third of the record, so the cut moves along when the format or the picture grows.
  PutRaw("fuzz_skin_file", "cut", TFuzzBytes(record.begin(), record.begin() + static_cast<long>(record.size() / 3)));
  TFuzzBytes v1(record.begin(), record.begin() + 4);
  for (uint8_t b : {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}) v1.push_back(b);  // version 1, no name, one slider
  // A version-1 slider: its state blocks without the 9 bytes of versions 3 and 4.
  TSPThemeFader slider;
  for (uint8_t b : {0, 0, 0, 0}) v1.push_back(b);
  for (const TSPThemeControlStyle* st : {&slider.Background, &slider.Foreground}) {
    TMemoryStream state;
    st->SaveToStream(state);
    v1.insert(v1.end(), state.Bytes().begin(), state.Bytes().end() - 9);
  }
  for (uint8_t b : {1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}) v1.push_back(b);
  // The sliders are the first of nine lists. The other eight get a count of zero, four bytes each.
  for (int list = 1; list < 9; ++list)
    for (int b = 0; b < 4; ++b) v1.push_back(0);
  PutRaw("fuzz_skin_file", "version1", v1);
  TFuzzBytes count = v1;
  count[16] = 0;
  count[19] = 0x80;  // 2^31 sliders
  PutRaw("fuzz_skin_file", "count2p31", count);
  // The first picture size of the record: after tag, version, name, count, style name, picture tag and name.
  TFuzzBytes size = record;
  // Adds up the fields in front of the size: 52 with the nine letters of "Seed Skin". The theme
  // name is measured, but 5 for "Style" and 7 for "dot.bmp" are fixed numbers that have to follow
  // a change of those names.
  const size_t name = 8 + 4 + theme.Name.size() + 4 + 4 + 5 + 8 + 3 + 7;
  for (size_t b = 0; b < 4; ++b) size[name + b] = 0xFF;
  PutRaw("fuzz_skin_file", "picture4gb", size);
  PutRaw("fuzz_skin_file", "foreign", Text("INLSPT\x01\x02"));
}

// Live MIDI: messages of four bytes (status, data, data, port) after the routing byte.
void LiveMidiSeeds() {
  // Seven messages on ports 0, 1 and 2. Those with fewer data bytes, such as the program change
  // and the clock, are filled with zeros, since the reader steps by four.
  const TFuzzBytes notes = {0x90, 60, 100, 0, 0xB0, 0,   1, 0, 0xC0, 5, 0, 1, 0x91, 64,
                            90,   1,  0x80, 60, 0, 0,    0xE0, 0, 64, 2, 0xF8, 0, 0, 0};
  for (uint8_t mode = 0; mode < 4; ++mode) Put("fuzz_live_midi", "notes-mode" + std::to_string(mode), mode, notes);
  // A song position, start, two clocks, a note, continue and stop, in the order a MIDI clock
  // source could send them.
  const TFuzzBytes sync = {0xF2, 16, 0, 0, 0xFA, 0, 0, 0, 0xF8, 0, 0, 0, 0xF8, 0, 0,
                           0,    0x90, 60, 100, 0, 0xFB, 0, 0, 0, 0xFC, 0, 0, 0};
  Put("fuzz_live_midi", "sync", 4, sync);
  // Auto routing with the clip editor in front and key recording on.
  Put("fuzz_live_midi", "clip-editor-steps", static_cast<uint8_t>(0x80 | (7 << 3) | 3), notes);
}

// Clip composer files: a part list with lanes in use and a groove, whole, cut and with huge counts.
void ComposeSeeds() {
  TComposeParts parts("");
  parts.AddPart()->Lanes[0].CCKind = 1;
  TComposePart* strum = parts.AddPart();
  strum->StrumChord = 2;
  strum->FollowChance = 50;
  const TFuzzBytes list = Saved(parts);
  Put("fuzz_compose_files", "parts-v10", 0, list);
  Put("fuzz_compose_files", "parts-cut", 0, TFuzzBytes(list.begin(), list.begin() + 300));
  TFuzzBytes huge = list;
  // Overwrites the four bytes from offset 6 with 00 00 00 80, which is 2^31 with the lowest byte
  // first. The rest of the file stays valid, so only the count is wrong.
  for (int b = 0; b < 4; ++b) huge[6 + b] = static_cast<uint8_t>(0x80000000u >> (8 * b));
  Put("fuzz_compose_files", "parts-count2p31", 0, huge);
  // The groove is sized before items 1 and 2 are touched. The part list has already been saved, so
  // its seeds are made without this groove.
  parts.LastGroove.SetCount(4);
  parts.LastGroove.Items[1].IsOff = true;
  parts.LastGroove.Items[2] = {false, true, 0.8f, -0.1f, 90, 7};
  const TFuzzBytes groove = Saved(parts.LastGroove);
  Put("fuzz_compose_files", "groove-4", 1, groove);
  Put("fuzz_compose_files", "groove-cut", 1, TFuzzBytes(groove.begin(), groove.begin() + 40));
}

// Plug-in image chunks: embedded, none, a linked file that is missing; and a picture a linked chunk names.
void PluginImageSeeds() {
  TPicture dots;
  dots.Width = 3;
  dots.Height = 2;
  dots.Pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080, 0xFF000000};
  const std::string bmp = EncodeBmp24(dots);
  const std::string file = FuzzPath("seed-osc.bmp");
  // The bitmap has to be on disk first because the image is loaded from a file.
  FuzzWriteFile(file, TFuzzBytes(bmp.begin(), bmp.end()));
  TOscillatorImage image;
  image.LoadFromFile(file);
  // Replaced after loading, so the scratch path is no longer in the object when the chunk is
  // written and the seed does not depend on the machine.
  image.FileName = "osc.bmp";
  TMemoryStream embedded;
  image.WriteChunk(embedded);
  Put("fuzz_plugin_image", "embedded", 0, embedded.Bytes());
  TOscillatorImage none;
  TMemoryStream empty;
  none.WriteChunk(empty);
  Put("fuzz_plugin_image", "none", 0, empty.Bytes());
  TMemoryStream missing;
  // Written by hand, since loading a picture that does not exist would not produce a linked chunk.
  WriteTag(missing, "DsIg");
  WriteInt16(missing, 1);
  WriteByte(missing, 1);
  WriteByte(missing, 0);
  WriteAnsiStrToStream(missing, "C:\\Program Files\\Images\\ZIV\\lost.bmp");
  Put("fuzz_plugin_image", "linked-missing", 0, missing.Bytes());
  // Mode 1 is followed by the picture file itself and not by a chunk.
  Put("fuzz_plugin_image", "linked-picture", 1, TFuzzBytes(bmp.begin(), bmp.end()));
}

// Step composer presets: the defaults, changed values, a cut file.
void StepComposeSeeds() {
  auto bytes = [](const std::string& s) { return TFuzzBytes(s.begin(), s.end()); };
  const TFuzzBytes marp = bytes(MarpComposeBytes(DefaultMarpComposePreset()));
  Put("fuzz_step_compose_files", "marp-default", 0, marp);
  // The same bytes as the default seed under another mode byte, which sends them to a different
  // reader.
  Put("fuzz_step_compose_files", "marp-legacy", 2, marp);
  Put("fuzz_step_compose_files", "marp-cut", 0, TFuzzBytes(marp.begin(), marp.begin() + 20));
  TSeq64ComposeSettings seq = DefaultSeq64ComposePreset();
  Put("fuzz_step_compose_files", "seq64-default", 1, bytes(Seq64ComposeBytes(seq)));
  // Changed after the default seed has been written, so the two seeds show the difference in these
  // three fields.
  seq.Common.RiffApply = kRiffApplySeparate;
  seq.Common.Misses = kMissRandom;
  seq.Common.Chord = 3;
  Put("fuzz_step_compose_files", "seq64-separate", 1, bytes(Seq64ComposeBytes(seq)));
}

// One oscillator's drawn objects: an envelope, a wave cycle and a map; none; cut.
void UniversalOscRecordSeeds() {
  TPAMSynth2 card;
  card.Initialize();
  // The record saved below is program 0, oscillator 3, so the drawn objects all use that pair.
  // Oscillator 4 stays untouched and gives the "none" seed. The mode bytes repeat the oscillator
  // number.
  TMultiPointEnvelopeData* e = card.OscEnvelope(0, 3, true, 2);
  // Removes the default points, so the envelope holds just the three added here.
  e->Clear();
  e->AddPoint(0, 0.0f);
  e->AddPoint(300, 1.0f);
  e->AddPoint(900, 0.3f);
  TMultiPointEnvelopeData* w = card.OscEnvelope(0, 3, true, 20);
  w->Clear();
  w->AddPoint(0, 0.5f);
  w->AddPoint(128, 1.0f);
  w->AddPoint(256, 0.5f);
  card.OscMap(0, 3, true, 1)->Values[5] = 0.75f;
  TMemoryStream drawn;
  card.SaveOscRecord(0, 3, drawn);
  Put("fuzz_universal_osc_record", "drawn", 3, drawn.Bytes());
  TMemoryStream none;
  card.SaveOscRecord(0, 4, none);
  Put("fuzz_universal_osc_record", "none", 4, none.Bytes());
  Put("fuzz_universal_osc_record", "cut", 3, TFuzzBytes(drawn.Bytes().begin(), drawn.Bytes().begin() + 40));
}

// The universal card's patch data: a program list with drawn curves, maps,
// note texts and a layer shape; the card chunk; one program.
void UniversalCardSeeds() {
  TPAMSynth2 card;
  card.Initialize();
  for (int32_t p : {0, 5}) {
    card.ProgramNoteText(p) = "seed " + std::to_string(p);
    // For programs 0 and 5 the envelope lands on oscillator 0 and 5, while the wave and the map
    // stay on oscillators 2 and 3.
    TMultiPointEnvelopeData* e = card.OscEnvelope(p, p % 8, true, 1);
    e->Clear();
    e->AddPoint(0, 0.2f);
    e->AddPoint(200, 0.9f);
    TMultiPointEnvelopeData* w = card.OscEnvelope(p, 2, true, 21);
    w->Clear();
    w->AddPoint(0, 0.5f);
    w->AddPoint(256, 0.1f);
    card.OscMap(p, 3, true, 0)->Values[2] = 0.25f;
    // The two calls below take no program argument and work on the current program, so it has to
    // be selected first. After the loop program 5 is still current when the single program is
    // saved.
    card.SetProgram(p);
    card.XspEnvelope(4, true)->AddPoint(50, 0.7f);
    card.XspMap(1, true)->Values[3] = 0.5f;
  }
  TMemoryStream list;
  card.SaveProgram(list, false);
  // The mode is shifted by three, so the list is 8, the chunk 16 and the program 24, with the low
  // three bits zero.
  Put("fuzz_universal_card", "program-list", 1 << 3, list.Bytes());
  TMemoryStream one;
  card.SaveProgram(one, true);
  Put("fuzz_universal_card", "program", 3 << 3, one.Bytes());
  TMemoryStream chunk;
  card.SavePluginChunk(chunk);
  Put("fuzz_universal_card", "card-chunk", 2 << 3, chunk.Bytes());
}

int main(int argc, char** argv) {
  // Both folders are required: the output folder, and the test data that SongSeeds and WindowSeeds
  // read.
  if (argc != 3) {
    std::fprintf(stderr, "usage: zarvo-fuzz-seeds OUTDIR TESTDATA\n");
    return 2;
  }
  // The output folder and FuzzSetUp come before the first seed function, since all of them write
  // through Put and many also use FuzzPath.
  gOut = argv[1];
  FuzzSetUp();
  SongSeeds(argv[2]);
  TextSeeds();
  ControllerMapSeeds();
  EnvelopeSeeds();
  DesignSeeds();
  ProgramSeeds();
  DesignProgramSeeds();
  InstrumentProgramSeeds();
  AudioSeeds();
  RackSeeds();
  SynthStreamSeeds();
  SamplerSeeds();
  SamplerBankSeeds();
  SamplerCardSeeds();
  MultiChannelCardSeeds();
  AudioPoolSeeds();
  VstHostCardSeeds();
  OfflineTrackSeeds();
  WindowSeeds(argv[2]);
  PresetSeeds();
  SeqThemeSeeds();
  SkinSeeds();
  LiveMidiSeeds();
  ComposeSeeds();
  StepComposeSeeds();
  PluginImageSeeds();
  UniversalOscRecordSeeds();
  UniversalCardSeeds();
  return 0;
}
