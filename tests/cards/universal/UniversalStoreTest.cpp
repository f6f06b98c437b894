// The universal card's drawn objects and its sampler bank: the wave tables of
// a new program and the formant wave selector, the slots bound to every voice
// and let go under the lock while the audio thread plays, the "osCd" record,
// bank files shared, read anew and searched for, the card's menu, and a bank
// read with the audio lock free.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../base/ProgramHome.h"
#include "../support/CardTestSupport.h"
#include "UniversalCardFixture.h"
#include "../support/SamplerCardTestSupport.h"
#include "base/DataFolderTree.h"
#include "base/MenuModel.h"
#include "base/Paths.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "cards/voices/DSPPAMVoice3.h"
#include "dsp/SignalTables.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"

namespace {

namespace fs = std::filesystem;
using namespace universal;

constexpr int32_t kFormant1Wave = 725;

class UniversalStore : public TUniversalCardTest {
 protected:
  static TSamplerBanks& Banks() { return ProgramSamplerEngine()->Banks; }
  // A sine bank file (samples long) in the folder; answers its path.
  static std::string WriteBank(const fs::path& file, uint32_t samples = 20 * kSinePeriod) {
    fs::create_directories(file.parent_path());
    std::unique_ptr<TSamplerBank> bank = MakeSineBank(0);
    TSBSample* s = bank->Samples.Get(0);
    if (samples != s->Header.Length) {
      s->Header.Length = samples;
      s->Header.LoopEnd = samples;
      s->AllocateData();
      for (uint32_t i = 0; i < samples; ++i)
        s->Data[i] = static_cast<int16_t>(std::lround(16000.0 * std::sin(2 * M_PI * i / kSinePeriod)));
    }
    EXPECT_GE(bank->SaveToFile(file.string()), 1);
    return file.string();
  }
  std::vector<TDSPPAMVoice3*> PamVoices(TPAMSynth2& c) {
    std::vector<TDSPPAMVoice3*> out;
    for (auto& v : c.Voices)
      if (auto* p = dynamic_cast<TDSPPAMVoice3*>(v.get())) out.push_back(p);
    return out;
  }
};

std::array<double, 256> Basic(int32_t kind) {
  std::array<double, 256> t{};
  if (kind == 5) {
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = NoiseTable[i];
  } else {
    TDSPPAMOsc::FillBasicWave(kind, 256, t.data());
  }
  return t;
}

// A drawn cycle that is none of the basic waves.
void DrawRamp(TMultiPointEnvelopeData& e) {
  e.Clear();
  e.AddPoint(0, 0.2f);
  e.AddPoint(128, 0.9f);
  e.AddPoint(256, 0.2f);
}

TEST_F(UniversalStore, ANewProgramHasItsDefaultTablesAndTheFormantSelectorRulesTableThree) {
  auto c = MakeCard();
  for (int32_t o = 0; o < TPAMSynth2::kOscCount; ++o) {
    const TPAMOscSettings& s = c->OscSettings[static_cast<size_t>(o)];
    for (double v : s.PositionTable) ASSERT_EQ(v, 1.0) << o;
    EXPECT_EQ(s.ShapeTable, Basic(1)) << o;
    EXPECT_EQ(s.Formant1Table, Basic(1)) << o;
    EXPECT_EQ(s.Formant2Table, Basic(1)) << o;
  }
  // Oscillator 2's drawn formant wave 1 against its selector.
  TMultiPointEnvelopeData* drawn = c->GetOrCreateOscEnvelope(c->GetCurrentProgram(), 1, 21);
  ASSERT_NE(drawn, nullptr);
  DrawRamp(*drawn);
  std::array<double, 256> rendered{};
  drawn->RenderToArray(256, rendered.data());
  const struct {
    int32_t Selector;
    std::array<double, 256> Table;
  } kCases[] = {{3, Basic(3)}, {0, rendered}, {2, Basic(2)}, {4, Basic(4)}, {5, Basic(5)}, {1, Basic(1)},
                {64, Basic(1)}, {0, rendered}};
  for (const auto& k : kCases) {
    c->SetParamValue(OscParamIndex(2, kFormant1Wave), k.Selector);
    c->BindOscEnvelope(1, 21);
    EXPECT_EQ(c->OscSettings[1].Formant1Table, k.Table) << k.Selector;
  }
  // Freed, the selector 0 gives the sine again; the other oscillators never changed.
  c->FreeOscEnvelope(c->GetCurrentProgram(), 1, 21);
  EXPECT_EQ(c->OscSettings[1].Formant1Table, Basic(1));
  EXPECT_EQ(c->OscSettings[0].Formant1Table, Basic(1));
}

TEST_F(UniversalStore, SlotsAreMadeOnRequestBoundToEveryVoiceAndLetGo) {
  auto c = MakeCard();
  const int32_t p = c->GetCurrentProgram(), other = (p + 1) % 128;
  const std::vector<TDSPPAMVoice3*> voices = PamVoices(*c);
  ASSERT_GE(voices.size(), 12u);
  // Asking without the flag never makes one; a slot past 22 is refused with a box.
  EXPECT_EQ(c->OscEnvelope(p, 2, false, 5), nullptr);
  EXPECT_EQ(c->OscEnvelope(p, 2, true, 23), nullptr);
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "Err: Env index to high");
  EXPECT_EQ(c->OscMap(p, 2, false, 1), nullptr);
  // The class follows the slot.
  EXPECT_EQ(dynamic_cast<TMPOscWaveData*>(c->OscEnvelope(p, 2, true, 18)), nullptr);
  EXPECT_NE(dynamic_cast<TMPOscWaveData*>(c->OscEnvelope(p, 2, true, 19)), nullptr);
  EXPECT_NE(dynamic_cast<THarmonicsValueMap*>(c->OscMap(p, 2, true, 0)), nullptr);
  EXPECT_NE(dynamic_cast<TUnsignedValueMap*>(c->OscMap(p, 2, true, 3)), nullptr);
  TValueMap* fine = c->OscMap(p, 2, true, 2);
  EXPECT_TRUE(dynamic_cast<TSignedValueMap*>(fine) && !dynamic_cast<THarmonicsValueMap*>(fine));

  TMultiPointEnvelopeData* e = c->OscEnvelope(p, 2, true, 5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Settings, &c->OscEnv[2][5].Settings);
  // Another program's object is made, but the voices keep the current one's.
  TMultiPointEnvelopeData* elsewhere = c->OscEnvelope(other, 2, true, 5);
  ASSERT_NE(elsewhere, nullptr);
  for (TDSPPAMVoice3* v : voices) {
    EXPECT_EQ(v->Osc[2]->Envelopes[5], e);
    EXPECT_EQ(v->Osc[2]->ValueMaps[2], fine);
    EXPECT_EQ(v->Osc[3]->Envelopes[5], nullptr);
    v->Osc[2]->Players[5].Envelope = e;  // a player started on it
  }
  c->FreeOscEnvelope(other, 2, 5);
  for (TDSPPAMVoice3* v : voices) EXPECT_EQ(v->Osc[2]->Envelopes[5], e);
  // Let go: no voice, no player keeps it.
  c->FreeOscEnvelope(p, 2, 5);
  c->FreeOscMap(p, 2, 2);
  for (TDSPPAMVoice3* v : voices) {
    EXPECT_EQ(v->Osc[2]->Envelopes[5], nullptr);
    EXPECT_EQ(v->Osc[2]->Players[5].Envelope, nullptr);
    EXPECT_EQ(v->Osc[2]->ValueMaps[2], nullptr);
  }
  // Clearing the program takes everything of it, the note too.
  c->ProgramNoteText(p) = "note";
  c->ClearProgramData(p);
  EXPECT_TRUE(c->ProgramNoteText(p).empty());
  for (int32_t s = 0; s < TPAMSynth2::kEnvSlots; ++s) EXPECT_EQ(c->OscEnvelope(p, 2, false, s), nullptr);
  for (int32_t s = 0; s < TPAMSynth2::kMapSlots; ++s) EXPECT_EQ(c->OscMap(p, 2, false, s), nullptr);
  for (TDSPPAMVoice3* v : voices) {
    EXPECT_EQ(v->Osc[2]->Envelopes[19], nullptr);
    EXPECT_EQ(v->Osc[2]->ValueMaps[0], nullptr);
  }
}

// The GUI thread draws and clears envelopes and maps while the audio thread
// plays notes and reads every bound object as the render does.
TEST_F(UniversalStore, DrawingAndClearingWhileTheAudioThreadPlays) {
  auto c = MakeCard();
  const int32_t p = c->GetCurrentProgram();
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  double sum = 0;
  std::thread audio([&] {
    TMultiPointEnvPlayer player;
    InitMultiPointEnvPlayer(player);
    int n = 0;
    while (!stop) {
      if (!TryEnterAudioLock()) {
        std::this_thread::yield();
        continue;
      }
      if (n % 40 == 0) c->MidiIn(TSynthCardEventData{144, static_cast<int16_t>(48 + n % 24), 100, 0});
      c->Process();
      for (auto& v : c->Voices) {
        auto* pv = static_cast<TDSPPAMVoice3*>(v.get());
        for (auto& osc : pv->Osc) {
          for (TMultiPointEnvelopeData* e : osc->Envelopes)
            if (e) {
              e->ValueAt(player);
              sum += player.Output;
            }
          for (const TValueMap* m : osc->ValueMaps)
            if (m) sum += m->GetValue(0);
        }
      }
      LeaveAudioLock();
      ++n;
      ++blocks;
    }
  });
  for (int round = 0; round < 60; ++round) {
    const int32_t o = round % TPAMSynth2::kOscCount;
    for (int32_t s : {0, 1, 7, 20, 21}) {
      TMultiPointEnvelopeData* e = c->OscEnvelope(p, o, true, s);
      ASSERT_NE(e, nullptr);
      TAudioLockGuard lock;  // points change under the lock, as the editor changes them
      DrawRamp(*e);
    }
    c->OscMap(p, o, true, round % 4);
    const int target = blocks + 2;
    while (blocks < target) std::this_thread::yield();
    if (round % 3 == 0) c->ClearProgramData(p);
    else {
      for (int32_t s : {0, 1, 7, 20, 21}) c->FreeOscEnvelope(p, o, s);
      c->FreeOscMap(p, o, round % 4);
    }
  }
  stop = true;
  audio.join();
  EXPECT_TRUE(std::isfinite(sum));
  EXPECT_GT(blocks.load(), 60);
}

TEST_F(UniversalStore, AnOscillatorRecordComesBackWithTheClassOfEachSlot) {
  auto c = MakeCard();
  const int32_t p = c->GetCurrentProgram();
  DrawRamp(*c->OscEnvelope(p, 4, true, 2));
  DrawRamp(*c->OscEnvelope(p, 4, true, 20));
  c->OscEnvelope(p, 4, true, 9);  // default state: written as absent
  c->OscMap(p, 4, true, 1)->Values[3] = 0.25f;
  TMemoryStream s;
  const int64_t written = c->SaveOscRecord(p, 4, s);
  TMemoryStream empty;
  EXPECT_EQ(c->SaveOscRecord(p, 5, empty), 14);

  // Into another oscillator of another program that already holds objects.
  const int32_t q = (p + 3) % 128;
  TMultiPointEnvelopeData* old = c->OscEnvelope(q, 6, true, 11);
  ASSERT_NE(old, nullptr);
  s.SetPosition(0);
  EXPECT_EQ(c->LoadOscRecord(q, 6, s), written);
  EXPECT_EQ(c->OscEnvelope(q, 6, false, 11), nullptr);
  EXPECT_EQ(c->OscEnvelope(q, 6, false, 9), nullptr);
  ASSERT_NE(c->OscEnvelope(q, 6, false, 2), nullptr);
  EXPECT_EQ(c->OscEnvelope(q, 6, false, 2)->Count(), 3);
  EXPECT_NE(dynamic_cast<TMPOscWaveData*>(c->OscEnvelope(q, 6, false, 20)), nullptr);
  ASSERT_NE(c->OscMap(q, 6, false, 1), nullptr);
  EXPECT_FLOAT_EQ(c->OscMap(q, 6, false, 1)->Values[3], 0.25f);

  // A foreign tag reads nothing; a cut record throws and changes nothing.
  TMemoryStream foreign;
  foreign.WriteBuffer("PgCn\0\0\0\0", 8);
  foreign.SetPosition(0);
  EXPECT_EQ(c->LoadOscRecord(q, 6, foreign), 0);
  EXPECT_EQ(foreign.GetPosition(), 0);
  std::vector<uint8_t> bytes = s.Bytes();
  bytes.resize(bytes.size() - 5);
  TMemoryStream cut;
  cut.WriteBuffer(bytes.data(), bytes.size());
  cut.SetPosition(0);
  TMultiPointEnvelopeData* kept = c->OscEnvelope(q, 6, false, 2);
  EXPECT_THROW(c->LoadOscRecord(q, 6, cut), EStreamError);
  EXPECT_EQ(c->OscEnvelope(q, 6, false, 2), kept);
  // An entry past the 23 slots is read and skipped without a box.
  TMemoryStream far;
  far.WriteBuffer("osCd\1\0\1\0\0\0\50\0\0\0", 14);
  c->OscEnvelope(p, 4, false, 2)->SaveToStream(far);
  far.WriteBuffer("\0\0\0\0", 4);
  far.SetPosition(0);
  const size_t boxes = Ui->Count(HeadlessUiServices::TCallKind::Info);
  EXPECT_EQ(c->LoadOscRecord(q, 6, far), far.GetSize());
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Info), boxes);
  for (int32_t slot = 0; slot < TPAMSynth2::kEnvSlots; ++slot) EXPECT_EQ(c->OscEnvelope(q, 6, false, slot), nullptr);
}

// ---- sampler bank -----------------------------------------------------------------------------------

TEST_F(UniversalStore, CardsShareABankFileAndOneLoadedAgainIsReadAnew) {
  const std::string a = WriteBank(fs::path(Home.Path) / "banks/piano.mf2");
  const std::string upper = WriteBank(fs::path(Home.Path) / "banks/PIANO.mf2");
  auto one = MakeCard(), two = MakeCard();
  int reads = 0;
  const auto saved = Banks().OpenStream;
  Banks().OpenStream = [&](const std::string& name) {
    ++reads;
    return saved(name);
  };
  ASSERT_TRUE(one->LoadSamplerBank(a));
  ASSERT_TRUE(two->LoadSamplerBank("  " + Home.Path + "banks/./piano.mf2 "));
  EXPECT_EQ(reads, 1);
  ASSERT_GT(one->LoadedBank, 0);
  EXPECT_EQ(two->LoadedBank, one->LoadedBank);
  EXPECT_EQ(Banks().FindById(one->LoadedBank)->UseCount, 2);
  for (const TPAMOscSettings& s : one->OscSettings) EXPECT_EQ(s.BankId, one->LoadedBank);
  // Two names that differ only in case are two files, so two banks.
  ASSERT_TRUE(two->LoadSamplerBank(upper));
  EXPECT_EQ(reads, 2);
  EXPECT_NE(two->LoadedBank, one->LoadedBank);
  EXPECT_EQ(Banks().FindById(one->LoadedBank)->UseCount, 1);
  // The card's own file again, held by no one else: released first, read anew.
  const int32_t before = one->LoadedBank;
  ASSERT_TRUE(one->LoadSamplerBank(a));
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(Banks().FindById(one->LoadedBank)->UseCount, 1);
  EXPECT_EQ(Banks().FindById(before == one->LoadedBank ? -1 : before), nullptr);
  // Cleared, the other card keeps its bank; the default bank is never released.
  const int32_t kept = two->LoadedBank;
  Ui->QueueYesNo(true);
  two->ClearLoadedBank();
  EXPECT_EQ(two->LoadedBank, 0);
  EXPECT_TRUE(two->BankFileName.empty());
  for (const TPAMOscSettings& s : two->OscSettings) EXPECT_EQ(s.BankId, 0);
  EXPECT_EQ(Banks().FindById(kept), nullptr);
  EXPECT_NE(Banks().FindById(one->LoadedBank), nullptr);
  EXPECT_NE(Banks().FindById(0), nullptr);
  // A file that is no bank: the box after the lock, the default bank.
  std::ofstream(Home.Path + "banks/junk.sf2") << "RIFF\x04\x00\x00\x00sfbk";
  EXPECT_FALSE(one->LoadSamplerBank(Home.Path + "banks/junk.sf2"));
  EXPECT_EQ(one->LoadedBank, 0);
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(),
            "There was some problem opening the sampler bank: " + Home.Path + "banks/junk.sf2");
  Banks().OpenStream = saved;
}

TEST_F(UniversalStore, AStoredBankNameIsFoundInTheFoldersOfThePathsSetup) {
  DoneDataFolderTreeUnit();
  InitPaths();
  CreateGlobalPaths();
  std::vector<std::string>& list = *GlobalPaths()->GetList(pkSamplerBank);
  const fs::path root(Home.Path);
  WriteBank(root / "SamplerBanks/b/deep/strings.mf2");
  WriteBank(root / "SamplerBanks/b/strings.mf2");
  const std::string first = WriteBank(root / "SamplerBanks/a/strings.mf2");
  const std::string inSearch = WriteBank(root / "search2/organ.mf2");
  const std::string inHome = WriteBank(root / "choir.mf2");
  list = {(root / "search1").string(), (root / "search2").string() + "/"};
  auto c = MakeCard();
  const struct {
    const char* Stored;
    std::string Found;
  } kCases[] = {
      {"C:\\Banks\\strings.mf2", first},         // the Samplerbanks folder, its subfolders in name order
      {"D:\\Old\\organ.mf2", inSearch},          // a search path given with its trailing separator
      {"/gone/choir.mf2", inHome},               // the program folder
  };
  for (const auto& k : kCases) {
    ASSERT_TRUE(c->LoadSamplerBank(k.Stored)) << k.Stored;
    EXPECT_EQ(c->BankFileName, k.Found) << k.Stored;
  }
  list = {(root / "search2").string()};
  EXPECT_EQ(c->FindSamplerBank("E:\\x\\organ.mf2"), inSearch);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Confirm), 0u);
  // Nowhere: asked, "No" leaves the card's bank as it was.
  const int32_t bank = c->LoadedBank;
  Ui->QueueYesNo(false);
  EXPECT_FALSE(c->LoadSamplerBank("C:\\nowhere\\lost.sf2"));
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Confirm).back(),
            "Samplerbank \"lost.sf2\" cannot be found . Either you do not have it on your disk , or it is not in a "
            "path specified in your paths setup . Would you like to try to find it yourself ?");
  EXPECT_EQ(c->LoadedBank, bank);
  EXPECT_FALSE(c->LoadSamplerBank("   "));
  EXPECT_EQ(c->LoadedBank, bank);
  c.reset();
  DoneDataFolderTreeUnit();
}

TEST_F(UniversalStore, TheMenuHoldsTheBankCommands) {
  DoneDataFolderTreeUnit();
  InitPaths();
  auto c = MakeCard();
  TMenuModel menu;
  c->BuildPopupMenu(menu, 0);
  ASSERT_GT(menu.Items.size(), 5u);
  const struct {
    const char* Caption;
    bool Enabled;
  } kItems[] = {{"Load Soundfont...", true},       {"Re-Open", false}, {"Clear Loaded SoundFont", true},
                {"Current Bank: Default Bank", true}, {"Load Soundfont - WARNING", true}};
  for (size_t i = 0; i < std::size(kItems); ++i) {
    EXPECT_EQ(menu.Items[i].Caption, kItems[i].Caption);
    EXPECT_EQ(menu.Items[i].Enabled, kItems[i].Enabled) << kItems[i].Caption;
  }
  ASSERT_TRUE(menu.Trigger({"Current Bank: Default Bank"}));
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(),
            "Currently using default built in bank. Click load SoundFont to load a SoundFont into the plugin.");
  ASSERT_TRUE(menu.Trigger({"Load Soundfont - WARNING"}));
  EXPECT_NE(Ui->Texts(HeadlessUiServices::TCallKind::Info).back().find("Try load SoundFonts only when"),
            std::string::npos);
  // A cancelled dialog changes nothing.
  Ui->QueueText("");
  ASSERT_TRUE(menu.Trigger({"Load Soundfont..."}));
  EXPECT_EQ(c->LoadedBank, 0);

  const std::string file = WriteBank(fs::path(Home.Path) / "elsewhere/Warm Pad.mf2");
  Ui->QueueText(file);
  ASSERT_TRUE(menu.Trigger({"Load Soundfont..."}));
  ASSERT_GT(c->LoadedBank, 0);
  menu = TMenuModel();
  c->BuildPopupMenu(menu, 0);
  EXPECT_EQ(menu.Items[3].Caption, "Current Bank: Warm Pad.mf2");
  ASSERT_TRUE(menu.Trigger({"Current Bank: Warm Pad.mf2"}));
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), file);
  // The engine's history now lists it; "Re-Open" opens it in another card.
  ASSERT_TRUE(menu.Items[1].Enabled);
  auto other = MakeCard();
  TMenuModel second;
  other->BuildPopupMenu(second, 0);
  ASSERT_TRUE(second.Trigger({"Re-Open", "Warm Pad.mf2"}));
  EXPECT_EQ(other->LoadedBank, c->LoadedBank);
  Ui->QueueYesNo(true);
  ASSERT_TRUE(second.Trigger({"Clear Loaded SoundFont"}));
  EXPECT_EQ(other->LoadedBank, 0);
  other.reset();
  c.reset();
  DoneDataFolderTreeUnit();
}

// A stream that notes whether the audio lock is held at each read.
class TLockWatchingStream final : public TStream {
 public:
  TLockWatchingStream(std::unique_ptr<TStream> inner, int64_t& bytes, int64_t& underLock)
      : Inner_(std::move(inner)), Bytes_(bytes), UnderLock_(underLock) {}
  size_t Read(void* buffer, size_t count) override {
    const size_t n = Inner_->Read(buffer, count);
    Bytes_ += static_cast<int64_t>(n);
    if (AudioLockHeldByThisThread()) UnderLock_ += static_cast<int64_t>(n);
    return n;
  }
  size_t Write(const void* buffer, size_t count) override { return Inner_->Write(buffer, count); }
  int64_t GetPosition() const override { return Inner_->GetPosition(); }
  void SetPosition(int64_t p) override { Inner_->SetPosition(p); }
  int64_t GetSize() const override { return Inner_->GetSize(); }

 private:
  std::unique_ptr<TStream> Inner_;
  int64_t& Bytes_;
  int64_t& UnderLock_;
};

// A 30 MB bank is read while the audio thread plays: not one byte of it with
// the audio lock held, so no block waits for the parse.
TEST_F(UniversalStore, ALargeBankIsReadWithTheAudioLockFree) {
  const std::string big = WriteBank(fs::path(Home.Path) / "big.mf2", 15'000'000);
  ASSERT_GE(fs::file_size(big), 30'000'000u);
  auto c = MakeCard();
  int64_t bytes = 0, underLock = 0;
  const auto saved = Banks().OpenStream;
  Banks().OpenStream = [&](const std::string& name) -> std::unique_ptr<TStream> {
    return std::make_unique<TLockWatchingStream>(saved(name), bytes, underLock);
  };
  std::atomic<bool> stop{false};
  std::atomic<int> played{0};
  std::thread audio([&] {
    while (!stop) {
      if (TryEnterAudioLock()) {
        c->Process();
        LeaveAudioLock();
        ++played;
      }
      std::this_thread::yield();
    }
  });
  const bool loaded = c->LoadSamplerBank(big);
  stop = true;
  audio.join();
  Banks().OpenStream = saved;
  ASSERT_TRUE(loaded);
  EXPECT_GE(bytes, 30'000'000);
  EXPECT_EQ(underLock, 0);
  EXPECT_GT(played.load(), 0);
  Ui->QueueYesNo(true);
  c->ClearLoadedBank();
}

// The bank goes while a note plays from it.
TEST_F(UniversalStore, ClearingTheBankWhileASamplerbankNoteSounds) {
  const std::string file = WriteBank(fs::path(Home.Path) / "sine.mf2");
  auto c = MakeCard();
  ASSERT_TRUE(c->LoadSamplerBank(file));
  {
    TAudioLockGuard lock;
    c->SetParamValue(OscParamIndex(1, 358), kPAMSamplerBank);  // oscillator 1's source
    c->CtrlChanged(OscParamIndex(1, 358));
    c->MidiIn(TSynthCardEventData{144, 60, 100, 0});
  }
  std::atomic<bool> stop{false};
  bool finite = true;
  std::thread audio([&] {
    while (!stop) {
      if (TryEnterAudioLock()) {
        c->Process();
        const double* out = c->AudioOutputs[0]->OutputSum->OutputBlock();
        for (int32_t k = 0; k < 2 * c->BlockFrames(); ++k) finite = finite && std::isfinite(out[k]);
        LeaveAudioLock();
      }
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 4; ++i) {
    Ui->QueueYesNo(true);
    c->ClearLoadedBank();
    ASSERT_TRUE(c->LoadSamplerBank(file));
  }
  Ui->QueueYesNo(true);
  c->ClearLoadedBank();
  stop = true;
  audio.join();
  EXPECT_TRUE(finite);
  EXPECT_EQ(c->LoadedBank, 0);
}

}  // namespace
