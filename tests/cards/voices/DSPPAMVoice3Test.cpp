// The universal card's voice: what a note start clears or keeps, and what the
// oscillators get from the voice.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cards/support/CardTestSupport.h"
#include "cards/voices/DSPPAMVoice3.h"
#include "dsp/SignalTables.h"

namespace {

// Drives one TDSPPAMVoice3 directly, with no card around it, and reads its shifters and
// oscillators after each note start. A rig builds the voice, points it at its own parameters,
// oscillator settings and rate context, and turns a start case, key and velocity into a note
// start. Within a start, NoteOn runs first, then the note and velocity are stored, and
// InitNoteValues comes last because it works from them.
struct TVoiceRig {
  TCardRate Rate{44100};
  TVoiceParamBlock Params;
  std::array<TPAMOscSettings, TDSPPAMVoice3::kOscillators> Settings;
  // Being declared last, the voice is destroyed first, while the parameters, settings and rate
  // context it points to still exist.
  std::unique_ptr<TDSPPAMVoice3> V;
  TVoiceRig() {
    InitCardTestServices();
    InitSignalTables();
    InitRateContexts();
    SetVoicesCreateDspObjects(false);
    V = std::make_unique<TDSPPAMVoice3>();
    // The switch is global, so it goes back on at once; otherwise voices built by later tests
    // would lack their DSP objects.
    SetVoicesCreateDspObjects(true);
    V->VoiceParams = &Params;
    for (size_t i = 0; i < Settings.size(); ++i) {
      Settings[i].Enabled = 1;
      Settings[i].VelMin = 50;
      V->Osc[i]->Settings = &Settings[i];
    }
    V->SetRateContext(&Rate.Context);
  }
  void Start(uint8_t startCase, int16_t key, int16_t velocity, TVoiceBase* source = nullptr) {
    TVoiceNoteStart r;
    r.StartCase = startCase;
    // Cases 3 and 6 give previous state 0, 4 and 7 give 1, and 2, 5 and 8 give 2.
    r.PreviousState = startCase % 3;
    r.SourceVoice = source;
    r.TargetVoice = V.get();
    r.Key = key;
    r.Velocity = velocity;
    V->NoteOn(r);
    V->Note = key;
    V->Velocity = velocity / 127.0;
    V->InitNoteValues();
  }
};

TEST(PAMVoice, NoteStartClearsShifterStateExceptWhenALegatoKeepsIt) {
  struct Case {
    uint8_t startCase;
    bool keeps;
  } cases[] = {{0, false}, {2, false}, {3, true}, {4, true}, {5, false}, {6, true}, {7, true}, {8, false}};
  for (const Case& c : cases) {
    TVoiceRig rig;
    // One sample of 1.0 leaves something in each buffer; with empty buffers a kept state and a
    // cleared one would both sum to 0.
    for (auto& s : rig.V->Shifters) {
      s->Input = 1.0;
      s->ProcessSample();
    }
    rig.Start(c.startCase, 60, 100);
    double sum = 0;
    for (auto& s : rig.V->Shifters)
      for (int i = 0; i < TDSPPitchBend1::kBufferLength; ++i) sum += std::abs(s->Buffer[static_cast<size_t>(i)]);
    EXPECT_EQ(sum != 0.0, c.keeps) << int(c.startCase);
    EXPECT_EQ(TDSPPAMVoice3::KeepsState(c.startCase), c.keeps);
    const TPAMNoteStart st = TDSPPAMVoice3::OscillatorStart(TVoiceNoteStart{.StartCase = c.startCase});
    EXPECT_EQ(st.PhaseKeep, c.keeps);
  }
}

TEST(PAMVoice, OscillatorsSeeTheVoiceNoteAndRestartUnlessKept) {
  TVoiceRig rig;
  rig.Start(2, 64, 40);
  for (auto& o : rig.V->Osc) {
    EXPECT_EQ(o->NoteRecord->Key, 64);
    EXPECT_FALSE(o->ZoneFlag);  // velocity 40 is below VelMin 50
  }
  rig.Start(2, 65, 90);
  for (auto& o : rig.V->Osc) EXPECT_TRUE(o->ZoneFlag);
  // A fresh start restarts the phases; a legato take-over keeps them.
  for (auto& o : rig.V->Osc) o->MainPos = 17;
  rig.Start(3, 66, 90);
  EXPECT_EQ(rig.V->Osc[0]->MainPos, 17);
  // The marker 17 survived the legato start, so the 0 expected below can only come from the next
  // start.
  rig.Settings[0].ResetNewNote = 1;
  rig.Start(2, 67, 90);
  EXPECT_EQ(rig.V->Osc[0]->MainPos, 0);
}


TEST(PAMVoice, SamplerSourcesGetAnInstrumentPlayerAndStaySilentWithoutBanks) {
  TVoiceRig rig;
  rig.V->SetSamplerEngine(nullptr);
  for (int16_t source : {static_cast<int16_t>(kPAMSamplerBank), static_cast<int16_t>(kPAMSamplerZIV)}) {
    rig.Settings[0].Source = source;
    rig.V->Osc[0]->RequestSourceSetup();
    rig.Start(2, 60, 100);
    ASSERT_TRUE(rig.V->Osc[0]->Sampler);
    // Filled with ones, so that the zeros expected below must have been written by Render.
    std::vector<double> slice(static_cast<size_t>(rig.Rate.Context.PaddedBlock), 1.0);
    for (int i = 0; i < 5; ++i) {
      rig.V->Osc[0]->SetNote(60);
      rig.V->Osc[0]->Render(slice.data());
    }
    for (int i = 0; i < rig.Rate.Context.SamplesPerMs; ++i) EXPECT_EQ(slice[static_cast<size_t>(i)], 0.0);
  }
}

}  // namespace
