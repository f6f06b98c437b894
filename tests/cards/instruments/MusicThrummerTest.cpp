// The sixteen-channel GM card: its per-channel parameter and controller
// cases, program changes on the audio thread, a GM file through TimGM6mb
// (every channel sounds, an exact bend), the same files against fluidsynth,
// a dense song against its channels played alone, a full arrangement's
// headroom, and the audio-thread guard through note starts, program changes
// and a bank replaced mid-note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "audio/WaveFrames.h"
#include "base/RealTime.h"
#include "cards/support/GMCardFixture.h"
#include "support/BatchRun.h"

namespace {

int32_t P(int32_t channel, int32_t k) { return TMusicThrummer::ChannelParam(channel, k); }

void Set(TMusicThrummer& card, int32_t index, double value) {
  TAudioLockGuard lock;
  card.SetParamValue(index, value);
  card.CtrlChanged(index);
}

// Dispatches one event at once, as the card's block would.
void Event(TMusicThrummer& card, int status, int d1, int d2, int channel) {
  TAudioLockGuard lock;
  card.ProcessMidiEvent(TSynthCardEventData{static_cast<int16_t>(status), static_cast<int16_t>(d1),
                                            static_cast<int16_t>(d2), static_cast<int16_t>(channel)});
}

struct TChannelCase {
  const char* Name;
  std::function<void(TMusicThrummer&)> Act;
  std::function<void(TMusicThrummer&)> Check;
};

TEST_F(GMCardTest, ChannelCases) {
  const std::vector<TChannelCase> cases = {
      {"fresh card: only channel 10 is percussion", [](TMusicThrummer&) {},
       [](TMusicThrummer& c) {
         for (int ch = 0; ch < 16; ++ch) {
           EXPECT_EQ(c.GetParamInt(P(ch, kChIsPerc)), ch == 9 ? 1 : 0) << ch;
           EXPECT_EQ(c.Channels[static_cast<size_t>(ch)].Percussion, ch == 9) << ch;
         }
       }},
      {"program change with bank 130 on channel 3 selects bank 2 there only",
       [](TMusicThrummer& c) { Event(c, 192, 130, 17, 2); },
       [](TMusicThrummer& c) {
         EXPECT_EQ(c.Channels[2].Bank, 2);
         EXPECT_EQ(c.Channels[2].Patch, 17);
         for (int ch : {0, 1, 3, 15}) {
           EXPECT_EQ(c.Channels[static_cast<size_t>(ch)].Bank, 0) << ch;
           EXPECT_EQ(c.Channels[static_cast<size_t>(ch)].Patch, 0) << ch;
         }
       }},
      {"program change with no bank changes nothing", [](TMusicThrummer& c) { Event(c, 192, -1, 17, 2); },
       [](TMusicThrummer& c) { EXPECT_EQ(c.Channels[2].Patch, 0); }},
      {"OutIdx 7 is stored as 0 and shows nothing; 5 shows 11+12",
       [](TMusicThrummer& c) {
         Set(c, kThrummerOutIdx + 4, 7);
         Set(c, kThrummerOutIdx + 5, 5);
       },
       [](TMusicThrummer& c) {
         EXPECT_EQ(c.Channels[4].OutputPair, 0);
         EXPECT_EQ(c.ParamValueText(kThrummerOutIdx + 4, 7), "");
         EXPECT_EQ(c.Channels[5].OutputPair, 5);
         EXPECT_EQ(c.ParamValueText(kThrummerOutIdx + 5, 5), "11+12");
         EXPECT_EQ(c.ParamValueText(kThrummerOutIdx, 0), "1+2");
       }},
      {"MaxVoices 0 shows Default and follows MaxPoly",
       [](TMusicThrummer& c) {
         Set(c, P(6, kChMaxVoices), 0);
         Set(c, kMcMaxPoly, 12);
         Set(c, P(7, kChMaxVoices), 3);
       },
       [](TMusicThrummer& c) {
         EXPECT_EQ(c.ParamValueText(P(6, kChMaxVoices), 0), "Default");
         EXPECT_EQ(c.Channels[6].EffectivePolyphony, 12);
         EXPECT_EQ(c.Channels[7].EffectivePolyphony, 3);
       }},
      {"controller 7 on channel 1 changes only channel 1's gains, not the card volume",
       [](TMusicThrummer& c) { Event(c, 176, 7, 64, 0); },
       [](TMusicThrummer& c) {
         // 40 log10(64 / 127): -11.9 dB.
         EXPECT_NEAR(c.Channels[0].Params.LeftGain, 0.5 * (64 / 127.0) * (64 / 127.0), 1e-6);
         EXPECT_NEAR(c.Channels[0].Params.RightGain, 0.5 * (64 / 127.0) * (64 / 127.0), 1e-6);
         EXPECT_NEAR(c.Channels[1].Params.LeftGain, 0.5, 1e-5);
         EXPECT_NEAR(c.Channels[1].Params.RightGain, 0.5, 1e-5);
         EXPECT_NEAR(c.GetParamNormalized(0), 0.70866144, 1e-6);
       }},
      {"controller 11 at 64 with 7 at 100 gives 40 log10 of each on both sides",
       [](TMusicThrummer& c) {
         Event(c, 176, 7, 100, 3);
         Event(c, 176, 11, 64, 3);
       },
       [](TMusicThrummer& c) {
         const double level = (100 / 127.0) * (100 / 127.0) * (64 / 127.0) * (64 / 127.0);
         EXPECT_NEAR(c.Channels[3].Params.LeftGain, 0.5 * level, 1e-6);
         EXPECT_NEAR(c.Channels[3].Params.RightGain, 0.5 * level, 1e-6);
       }},
      {"controller 70 on channel 2 changes channel 2's filter values only",
       [](TMusicThrummer& c) { Event(c, 176, 70, 127, 1); },
       [](TMusicThrummer& c) {
         EXPECT_NEAR(c.Channels[1].Params.FilterEnvAmount, 30.0, 1e-4);
         EXPECT_NEAR(c.Channels[1].Params.QOffset, 1.0, 1e-4);
         EXPECT_NEAR(c.Channels[2].Params.FilterEnvAmount, 0.0, 1e-4);
         EXPECT_NEAR(c.Channels[2].Params.QOffset, 0.0, 1e-4);
       }},
      {"bend at the bottom lowers by the bend range times the RPN range; centre is 0",
       [](TMusicThrummer& c) {
         Event(c, 224, 0, -8192, 0);
         Event(c, 224, 0, -8192, 1);
         Event(c, 20, 0, 12 * 128, 1);  // RPN 0: bend range 12 semitones
         Event(c, 224, 0, 0, 2);
       },
       [](TMusicThrummer& c) {
         EXPECT_NEAR(c.Channels[0].BendAmount, -2.0, 1e-3);
         EXPECT_NEAR(c.Channels[1].BendAmount, -12.0, 1e-2);
         EXPECT_NEAR(c.Channels[2].BendAmount, 0.0, 1e-3);
       }},
      {"Reset Channel 16 resets only channel 16's 45 parameters",
       [](TMusicThrummer& c) {
         Set(c, P(15, kChVol), 1500);
         Set(c, P(15, kChFltQ), 300);
         Set(c, kThrummerGainEx + 15, 200);
         Set(c, P(14, kChVol), 1500);
         c.RunResetCommand(kResetChannel, 15);
       },
       [](TMusicThrummer& c) {
         EXPECT_EQ(c.GetParamInt(P(15, kChVol)), 500);
         EXPECT_EQ(c.GetParamInt(P(15, kChFltQ)), 0);
         EXPECT_EQ(c.GetParamInt(kThrummerGainEx + 15), 1000);
         EXPECT_DOUBLE_EQ(c.Channels[15].Volume, 0.5);
         EXPECT_EQ(c.GetParamInt(P(14, kChVol)), 1500);
       }},
      {"each channel's modulation speed and depth have an NRPN of their own", [](TMusicThrummer&) {},
       [](TMusicThrummer& c) {
         for (int32_t ch : {0, 15})
           for (int32_t k : {kChModFrq, kChModModDepth}) {
             int found = 0;
             for (int32_t n = 0; n < 4096; ++n)
               if (const TCCMapping* m = c.ControllerMap().GetMappings(ctrlkind::kNRPN, n))
                 for (const auto& t : m->Targets) found += t.TargetKind == kTargetParameter && t.TargetIndex == P(ch, k);
             EXPECT_EQ(found, 1) << ch << " " << k;
           }
       }},
      {"channel parameter names carry the channel number and suffix",
       [](TMusicThrummer&) {},
       [](TMusicThrummer& c) {
         EXPECT_EQ(c.Descriptor(P(0, kChVol)).ShortName, "Chn1 Vol");
         EXPECT_EQ(c.Descriptor(P(15, kChSample)).ShortName, "Chn16Sample+");
         EXPECT_EQ(c.Descriptor(P(15, kChBendFine)).ShortName, "Chn16 PitchBendRangeFine");
         EXPECT_EQ(TMusicThrummer::ChannelOfParam(P(7, 3)), 7);
         EXPECT_EQ(TMusicThrummer::ChannelOfParam(kThrummerGainEx + 9), 9);
         EXPECT_EQ(TMusicThrummer::ChannelOfParam(5), 0);
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.Name);
    if (GMId) Rack->DeleteCard(GMId);
    TMusicThrummer& card = AddGM();
    tc.Act(card);
    tc.Check(card);
  }
}

// Key to volume scales a note's gain, key and velocity to speed its envelope
// times: each the card's value plus the channel's (the card's default key to
// volume is 64, the channels' 0).
TEST_F(GMCardTest, KeyAndVelocityScalingCases) {
  struct TCase {
    const char* Name;
    double CardKeyToVolume, KeyToVolume, KeyToSpeed, VelToSpeed;
    int Key, Velocity;
    double Gain, TimeScale;
  };
  const TCase cases[] = {
      {"defaults at key 60", 64, 0, 0, 0, 60, 127, 1.0, 1.0},
      {"the card's key to volume an octave up", 64, 0, 0, 0, 72, 127, 1 / (1 + 0.768 * 0.2), 1.0},
      {"and two octaves down", 64, 0, 0, 0, 36, 127, 1 + 0.768 * 0.4, 1.0},
      {"the channel's value adds to the card's", 64, -64, 0, 0, 120, 127, 1.0, 1.0},
      {"velocity 64 is the square of half", 0, 0, 0, 0, 60, 64, (64 / 127.0) * (64 / 127.0), 1.0},
      {"key to speed shortens higher keys", 0, 0, 500, 0, 72, 127, 1.0, 1 / 7.0},
      {"capped at a twelfth", 0, 0, 1000, 0, 96, 127, 1.0, 1 / 12.0},
      {"velocity to speed lengthens soft notes", 0, 0, 0, 100, 32, 32, (32 / 127.0) * (32 / 127.0), 1 + 3.2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (GMId) Rack->DeleteCard(GMId);
    TMusicThrummer& card = AddGM();
    Set(card, kMcKeyToVolume, c.CardKeyToVolume);
    Set(card, P(0, kChKeyToVolume), c.KeyToVolume);
    Set(card, P(0, kChKeyToSpeed), c.KeyToSpeed);
    Set(card, P(0, kChVelToSpeed), c.VelToSpeed);
    Event(card, 144, c.Key, c.Velocity, 0);
    const TSamplerCardVoice* voice = nullptr;
    for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i)
      if (card.CardVoice(i)->State != kVoiceFree) voice = card.CardVoice(i);
    ASSERT_NE(voice, nullptr);
    EXPECT_NEAR(voice->VelocityGain, c.Gain, 1e-5);
    EXPECT_NEAR(voice->TimeScale, c.TimeScale, 1e-5);
    EXPECT_EQ(voice->Sampler.VelocityScale, &voice->TimeScale);
  }
}

TEST_F(GMCardTest, ProgramChangeOnTheAudioThreadPostsTheChannelName) {
  TMusicThrummer& card = AddGM();
  DeliverPostsToGui();
  const std::string before = card.GetChannelName(3);
  card.MidiIn(TSynthCardEventData{192, 0, 48, 3});
  uint64_t allocations = 0;
  {
    TAudioLockGuard lock;
    const uint64_t start = ThreadAllocationCount();
    card.Process();  // the audio thread's block: names are not built here
    allocations = ThreadAllocationCount() - start;
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(card.Channels[3].Patch, 48);
  EXPECT_EQ(card.GetChannelName(3), before);
  DeliverPostsToGui();
  EXPECT_EQ(card.GetChannelName(3), Engine->Banks.GetGlobalPresetName(0, 48, false));
  EXPECT_FALSE(card.GetChannelName(3).empty());
  EXPECT_EQ(card.GetChannelName(16), "");
}

// Measured on one channel at a time: the file sounds on each, and the lead's
// bend is two semitones.
TEST_F(GMCardTest, ShortFileSoundsOnEveryChannelAndBendsTwoSemitones) {
  TGMTempDir dir;
  const std::string mid = dir.Path("short.mid");
  ASSERT_TRUE(MakeMidiFile(ShortGMSongCsv(), mid)) << "csvmidi (package midicsv) is needed";
  const std::vector<TTimedEvent> events = ReadMidiEvents(mid);
  ASSERT_GT(events.size(), 150u);
  const int rate = Rack->RateContext().SampleRate;
  TMusicThrummer& card = AddGM();
  const std::vector<float> all = Play(card, events, 12000);
  for (float x : all) ASSERT_TRUE(std::isfinite(x));
  for (int ch : {0, 1, 2, 3, 9}) {
    SCOPED_TRACE(ch);
    { TAudioLockGuard lock; card.Reset(0); }
    const std::vector<double> mono = MonoOf(Play(card, events, 11000, ch));
    EXPECT_GT(Rms(mono, 0, mono.size()), 1e-3);
    if (ch != 3) continue;
    // The lead holds key 69 from 5 s to 10 s; the bend is full up from 7.5 s.
    const std::vector<double> plain(mono.begin() + rate * 55 / 10, mono.begin() + rate * 73 / 10);
    const std::vector<double> bent(mono.begin() + rate * 78 / 10, mono.begin() + rate * 98 / 10);
    const double cents = 1200 * std::log2(ZeroCrossingHz(bent, rate) / ZeroCrossingHz(plain, rate));
    EXPECT_NEAR(cents, 200.0 * 8191 / 8192, 5.0);
  }
}

// Voices per channel: a channel at its limit takes its own oldest voice
// (faded out, the note gets another), other channels keep theirs; note-off
// finds a transposed note by the key as received.
TEST_F(GMCardTest, ChannelPolyphonyAndTransposedNotes) {
  TMusicThrummer& card = AddGM();
  Set(card, P(0, kChMaxVoices), 2);
  Set(card, kThrummerKeyAdd + 1, 12);
  auto count = [&](int ch, bool fading) {
    int n = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i) {
      const TSamplerCardVoice* v = card.CardVoice(i);
      n += v->State != kVoiceFree && v->Channel == ch && v->Fading == fading;
    }
    return n;
  };
  for (int key : {60, 62}) {
    card.MidiIn(TSynthCardEventData{144, static_cast<int16_t>(key), 100, 0});
    Render(5);
  }
  card.MidiIn(TSynthCardEventData{144, 50, 100, 1});
  Render(5);
  card.MidiIn(TSynthCardEventData{144, 64, 100, 0});
  Render(1);
  EXPECT_EQ(count(0, false), 2);
  EXPECT_EQ(count(0, true), 1);
  EXPECT_EQ(count(1, false), 1);
  bool transposed = false;
  for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i)
    if (const TSamplerCardVoice* v = card.CardVoice(i); v->State != kVoiceFree && v->Channel == 1) transposed = v->Key == 62;
  EXPECT_TRUE(transposed);
  Set(card, kThrummerKeyAdd + 1, 0);
  card.MidiIn(TSynthCardEventData{128, 50, 0, 1});
  Render(1);
  int releasing = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i)
    if (const TSamplerCardVoice* v = card.CardVoice(i); v->Channel == 1) releasing += v->State == kVoiceReleasing;
  EXPECT_EQ(releasing, 1);
}

// A key struck again on its channel fades the voice sounding it and takes
// another; a voice already fading, or one of another channel, is left as it is.
TEST_F(GMCardTest, AKeyStruckAgainFadesOnlyItsChannelsSoundingVoice) {
  struct TStrike {
    int Channel, Key;
  };
  const struct {
    const char* Name;
    std::vector<TStrike> Strikes;
    int Sounding0, Fading0, Sounding1;  // channel 0's sounding and fading voices on key 60, channel 1's
  } cases[] = {
      {"once", {{0, 60}}, 1, 0, 0},
      {"twice", {{0, 60}, {0, 60}}, 1, 1, 0},
      {"three times", {{0, 60}, {0, 60}, {0, 60}}, 1, 2, 0},
      {"then on another channel", {{0, 60}, {1, 60}, {0, 60}}, 1, 1, 1},
      {"another key between", {{0, 60}, {0, 64}, {0, 60}}, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMusicThrummer& card = AddGM();
    for (const TStrike& s : c.Strikes) {
      card.MidiIn(TSynthCardEventData{144, static_cast<int16_t>(s.Key), 100, static_cast<int16_t>(s.Channel)});
      Render(2);
    }
    int sounding0 = 0, fading0 = 0, sounding1 = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i) {
      const TSamplerCardVoice* v = card.CardVoice(i);
      if (v->State == kVoiceFree || v->Key != 60) continue;
      if (v->Channel == 0) (v->Fading ? fading0 : sounding0) += 1;
      if (v->Channel == 1 && !v->Fading) ++sounding1;
    }
    EXPECT_EQ(sounding0, c.Sounding0);
    EXPECT_EQ(fading0, c.Fading0);
    EXPECT_EQ(sounding1, c.Sounding1);
  }
}

// A note takes the free voice of the lowest index whose last note was on its
// channel, else one never used: the state it left is still warm.
TEST_F(GMCardTest, ANoteTakesTheFirstFreeVoiceItsChannelPlayedLast) {
  TMusicThrummer& card = AddGM();
  auto on = [&](int channel, int key) {
    card.MidiIn(TSynthCardEventData{144, static_cast<int16_t>(key), 100, static_cast<int16_t>(channel)});
  };
  auto voiceOf = [&](int key) {
    for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i)
      if (const TSamplerCardVoice* v = card.CardVoice(i); v->State != kVoiceFree && v->Key == key) return i;
    return -1;
  };
  on(0, 60);
  on(1, 62);
  on(0, 64);
  on(1, 65);
  Render(2);
  EXPECT_EQ(voiceOf(60), 0);
  EXPECT_EQ(voiceOf(62), 1);
  EXPECT_EQ(voiceOf(64), 2);
  EXPECT_EQ(voiceOf(65), 3);
  card.AllNotesOff(0);
  Render(1);
  for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i) ASSERT_EQ(card.CardVoice(i)->State, kVoiceFree);
  const struct {
    int Channel, Key, Voice;
  } steps[] = {{1, 70, 1}, {1, 71, 3}, {1, 72, 4}, {0, 73, 0}, {1, 74, 5}, {0, 75, 2}, {0, 76, 6}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Key);
    on(s.Channel, s.Key);
    Render(1);
    EXPECT_EQ(voiceOf(s.Key), s.Voice);
  }
}

// A channel at its limit gives up its quietest releasing voice, not its
// oldest: a loud chord's tail outlives a soft note released with it.
TEST_F(GMCardTest, StealingTakesTheQuietestReleasingVoice) {
  TMusicThrummer& card = AddGM();
  Set(card, P(0, kChMaxVoices), 2);
  card.MidiIn(TSynthCardEventData{144, 60, 127, 0});
  Render(20);
  card.MidiIn(TSynthCardEventData{144, 64, 15, 0});
  Render(20);
  card.MidiIn(TSynthCardEventData{128, 60, 0, 0});
  card.MidiIn(TSynthCardEventData{128, 64, 0, 0});
  Render(5);
  int32_t releasing = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i)
    releasing += card.CardVoice(i)->State == kVoiceReleasing;
  ASSERT_EQ(releasing, 2);
  card.MidiIn(TSynthCardEventData{144, 67, 100, 0});
  Render(1);
  std::vector<int32_t> faded;
  for (int32_t i = 0; i < static_cast<int32_t>(card.Voices.size()); ++i)
    if (const TSamplerCardVoice* v = card.CardVoice(i); v->State != kVoiceFree && v->Fading) faded.push_back(v->Key);
  EXPECT_EQ(faded, std::vector<int32_t>{64});
}

// A note that finds its channel's voices or the card's all taken is counted
// (an export at equal voices needs none): the last of the notes below,
// whether the channel's limit of two or the card's pool of four is full.
TEST_F(GMCardTest, NotesThatFindNoFreeVoiceAreCounted) {
  const struct {
    const char* Name;
    int32_t Param, Value;
    std::vector<int> Channels;  // of the notes, one after another
  } cases[] = {{"the channel's two", P(0, kChMaxVoices), 2, {0, 0, 0}},
               {"the card's four", kMcVoices, 2, {0, 1, 2, 3, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (GMId) Rack->DeleteCard(GMId);
    TMusicThrummer& card = AddGM();
    Set(card, c.Param, c.Value);
    Render(1);
    DeliverPostsToGui();  // the pool is made anew on the GUI thread
    if (c.Param == kMcVoices) {
      ASSERT_EQ(card.Voices.size(), 4u);
    }
    for (size_t k = 0; k < c.Channels.size(); ++k) {
      Event(card, 144, 60 + static_cast<int>(k), 100, c.Channels[k]);
      Render(5);
      EXPECT_EQ(card.NotesWithoutFreeVoice(), k + 1 < c.Channels.size() ? 0 : 1) << "after note " << k + 1;
    }
  }
}

// A note-off and the pedals reach only the voices of their own channel, also
// a voice whose note before was on another channel: in a pool of four with
// every voice used once, the note on channel index 1 takes voice 0, which
// channel 0 played last.
TEST_F(GMCardTest, NoteOffsAndPedalsReachTheirChannelsVoicesOnly) {
  struct TMidi {
    int Status, Data1, Data2, Channel;
  };
  const struct {
    const char* Name;
    std::vector<TMidi> Events;  // after channel 1's key 67 was struck
    int State;                  // of the voice sounding key 67
    bool Held;
  } cases[] = {
      {"nothing else", {}, kVoiceSounding, false},
      {"its own note-off", {{128, 67, 0, 1}}, kVoiceReleasing, false},
      {"a note-off of the key on the voice's last channel", {{128, 67, 0, 0}}, kVoiceSounding, false},
      {"the sustain pedal of the voice's last channel", {{176, 64, 127, 0}, {128, 67, 0, 1}}, kVoiceReleasing, false},
      {"its own sustain pedal", {{176, 64, 127, 1}, {128, 67, 0, 1}}, kVoiceSounding, true},
      {"its own pedal let go", {{176, 64, 127, 1}, {128, 67, 0, 1}, {176, 64, 0, 1}}, kVoiceReleasing, false},
      {"the sostenuto of the voice's last channel", {{176, 69, 127, 0}, {128, 67, 0, 1}}, kVoiceReleasing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (GMId) Rack->DeleteCard(GMId);
    TMusicThrummer& card = AddGM();
    Set(card, kMcVoices, 2);
    Render(1);
    DeliverPostsToGui();  // the pool is made anew on the GUI thread
    ASSERT_EQ(card.Voices.size(), 4u);
    for (const TMidi& e : std::vector<TMidi>{{144, 60, 100, 0}, {144, 62, 100, 0}, {144, 64, 100, 2}, {144, 65, 100, 3}})
      Event(card, e.Status, e.Data1, e.Data2, e.Channel);
    Render(1);
    card.AllNotesOff(0);
    Render(1);
    Event(card, 144, 67, 100, 1);
    Render(1);
    const TSamplerCardVoice* v = card.CardVoice(0);
    ASSERT_EQ(v->Key, 67);
    ASSERT_EQ(v->Channel, 1);
    for (const TMidi& e : c.Events) Event(card, e.Status, e.Data1, e.Data2, e.Channel);
    Render(1);
    EXPECT_EQ(v->State, c.State);
    EXPECT_EQ(v->Held, c.Held);
  }
}

class GMFileAgainstFluidSynth : public GMCardTest, public ::testing::WithParamInterface<int> {};

// 0: the short file; n: a song of n seconds on all 16 channels.
// ZARVO_GM_TRACE=1 prints the seconds.
TEST_P(GMFileAgainstFluidSynth, LoudnessAndCentroidFollowPerSecond) {
  TGMTempDir dir;
  const std::string mid = dir.Path("song.mid");
  const int seconds = GetParam();
  ASSERT_TRUE(MakeMidiFile(seconds == 0 ? ShortGMSongCsv() : LongGMSongCsv(seconds), mid))
      << "csvmidi (package midicsv) is needed";
  const int rate = Rack->RateContext().SampleRate;
  const std::vector<float> theirs = RenderWithFluidSynth(kTimGM, mid, rate);
  if (theirs.empty()) GTEST_SKIP() << "fluidsynth (scripts/setup) is needed";
  const std::vector<TTimedEvent> events = ReadMidiEvents(mid);
  TMusicThrummer& card = AddGM();
  const int totalMs = static_cast<int>(events.back().Ms) + 1000;
  const std::vector<float> ours = Play(card, events, totalMs);
  const TComparison c = Compare(ours, theirs, rate);
  EXPECT_GE(c.Seconds, static_cast<size_t>(totalMs / 2000));
  EXPECT_GE(c.Correlation, 0.9);
  EXPECT_LE(c.WorstDb, 6.0);
  EXPECT_LE(c.WorstCentroidRatio, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Files, GMFileAgainstFluidSynth, ::testing::Values(0, 180));

// A small dense song: sixteen channels of three-note chords, each held across
// the next step so that neighbours strike held keys again, drums on 10.
std::vector<TTimedEvent> DenseChordSong(int steps, double stepMs) {
  static const int programs[16] = {0, 48, 19, 52, 89, 4, 40, 56, 61, 0, 24, 33, 71, 91, 95, 49};
  static const int roots[16] = {60, 55, 48, 67, 62, 64, 72, 57, 53, 0, 59, 43, 69, 50, 65, 58};
  static const int triads[5][3] = {{0, 4, 7}, {0, 3, 7}, {0, 5, 9}, {0, 4, 9}, {0, 3, 8}};
  static const int walk[8] = {0, 5, 3, 7, 2, 9, 4, 10};
  std::vector<TTimedEvent> ev;
  auto at = [&](double ms, int status, int d1, int d2, int c) {
    ev.push_back({ms, TSynthCardEventData{static_cast<int16_t>(status), static_cast<int16_t>(d1),
                                          static_cast<int16_t>(d2), static_cast<int16_t>(c)}});
  };
  for (int c = 0; c < 16; ++c)
    if (c != 9) at(0, 0xC0, 0, programs[c], c);
  for (int s = 0; s < steps; ++s)
    for (int c = 0; c < 16; ++c) {
      const double t = s * stepMs;
      const int vel = 50 + (s * 17 + c * 11) % 70;
      if (c == 9) {
        for (int k : {s % 2 ? 38 : 36, 42}) {
          at(t, 0x90, k, vel, 9);
          at(t + stepMs / 4, 0x80, k, 0, 9);
        }
        continue;
      }
      const int root = roots[c] + walk[(s + c) % 8] - 5;
      for (int d : triads[(s + c) % 5]) {
        at(t, 0x90, root + d, vel, c);
        at(t + 2.2 * stepMs, 0x80, root + d, 0, c);
      }
    }
  // A note-off sorts before a note-on at the same time, as a file has them.
  std::stable_sort(ev.begin(), ev.end(), [](const TTimedEvent& a, const TTimedEvent& b) {
    return a.Ms < b.Ms || (a.Ms == b.Ms && a.Event.Status == 0x80 && b.Event.Status != 0x80);
  });
  return ev;
}

// The card a MIDI import makes is built with its song's pool at once, not
// with the default pool replaced straight after (both would be in memory).
TEST_F(GMCardTest, ACardMadeForASongStartsWithTheSongsPool) {
  {
    TMIDIMultiChannelSynth::TSongVoicesForNewCards song(300);
    TMusicThrummer& card = AddGM();
    EXPECT_EQ(card.SongVoices(), 300);
    EXPECT_GE(card.Voices.size(), 300u);
    ASSERT_TRUE(Rack->DeleteCard(GMId));
  }
  TMusicThrummer& plain = AddGM();
  EXPECT_EQ(plain.SongVoices(), 0);
  EXPECT_LT(plain.Voices.size(), 300u);
}

// The channels of a dense song played together on a card sized for the song
// sound as the sum of each channel played alone: no note is stolen, cut by
// another channel's notes or lost when a held key is struck again.
TEST_F(GMCardTest, DenseSongSoundsAsItsChannelsPlayedAlone) {
  const std::vector<TTimedEvent> events = DenseChordSong(7, 250.0);
  const int totalMs = 7 * 250 + 750;
  TMusicThrummer& card = AddGM();
  card.SetSongVoices(256);
  const std::vector<float> together = Play(card, events, totalMs);
  ASSERT_TRUE(Rack->DeleteCard(GMId));
  std::vector<double> alone(together.size(), 0.0);
  for (int c = 0; c < 16; ++c) {
    TMusicThrummer& one = AddGM();
    one.SetSongVoices(256);
    const std::vector<float> out = Play(one, events, totalMs, c);
    ASSERT_EQ(out.size(), alone.size());
    for (size_t i = 0; i < out.size(); ++i) alone[i] += out[i];
    ASSERT_TRUE(Rack->DeleteCard(GMId));
  }
  const int rate = Rack->RateContext().SampleRate;
  std::vector<double> mixL, mixR, sumL, sumR;
  for (size_t i = 0; i + 1 < together.size(); i += 2) {
    mixL.push_back(together[i]);
    mixR.push_back(together[i + 1]);
    sumL.push_back(alone[i]);
    sumR.push_back(alone[i + 1]);
  }
  for (const auto& [mix, sum] : {std::pair{&mixL, &sumL}, std::pair{&mixR, &sumR}}) {
    // Loudness per half second.
    const std::vector<double> a = LoudnessPerSecond(*mix, rate / 2), b = LoudnessPerSecond(*sum, rate / 2);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 4u);
    for (size_t s = 0; s < a.size(); ++s) {
      EXPECT_GT(a[s], -40.0) << "half second " << s;
      EXPECT_NEAR(a[s], b[s], 0.5) << "half second " << s;
    }
    double err = 0, ref = 0;
    for (size_t i = 0; i < mix->size(); ++i) {
      err += ((*mix)[i] - (*sum)[i]) * ((*mix)[i] - (*sum)[i]);
      ref += (*sum)[i] * (*sum)[i];
    }
    EXPECT_LT(10 * std::log10(err / ref + 1e-30), -60.0);
  }
}

// Eight bars of a full arrangement on nine channels at the volume a song
// file sets (controller 7 at 100), rendered as a user renders a MIDI file:
// the card keeps its sixteen channels' headroom. A card made louder, so that
// one soft note on the bank's quiet top piano keys read as loud as a lone
// instrument's, would clip it.
TEST(GMCardHeadroom, AFullArrangementStaysWellUnderFullScale) {
  constexpr const char* kGMBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!std::filesystem::exists(kGMBank)) GTEST_SKIP() << kGMBank << " is not installed";
  TCsvSong song;
  song.Tempo(500000);
  const int t = song.AddTrack();
  const int programs[8] = {0, 48, 33, 61, 25, 16, 73, 52};
  for (int c = 0; c < 8; ++c) {
    song.Program(t, c, 0, programs[c]);
    song.Control(t, c, 0, 7, 100);
  }
  song.Control(t, 9, 0, 7, 100);
  const int chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
  const int bar = 4 * kBeat;
  for (int b = 0; b < 8; ++b) {
    const int* c = chords[b % 4];
    const int t0 = b * bar;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) song.Note(t, 0, t0 + i * kBeat, kBeat - 20, c[j], 90);  // piano
      song.Note(t, 1, t0, bar - 10, c[i] - 12, 80);                                     // strings
      song.Note(t, 5, t0, bar - 10, c[i], 70);                                          // organ
      song.Note(t, 7, t0, bar - 10, c[i] + 12, 70);                                     // choir
      song.Note(t, 2, t0 + i * kBeat, kBeat - 40, c[0] - 24, 100);                      // bass
      song.Note(t, 6, t0 + i * kBeat, kBeat - 10, c[i] + 12, 90);                       // flute
      song.Note(t, 9, t0 + i * kBeat, 100, i % 2 ? 38 : 36, i % 2 ? 100 : 110);         // kick, snare
    }
    song.Note(t, 3, t0, kBeat / 2, c[0], 90);  // brass stabs
    song.Note(t, 3, t0 + 2 * kBeat, kBeat / 2, c[1], 90);
    for (int i = 0; i < 8; ++i) {
      song.Note(t, 4, t0 + i * kBeat / 2, kBeat / 2 - 10, c[i % 4], 85);  // guitar
      song.Note(t, 9, t0 + i * kBeat / 2, 60, 42, 80);                    // hi-hat
    }
    if (b % 4 == 0) song.Note(t, 9, t0, 200, 49, 110);  // crash
  }
  TGMTempDir dir;
  ASSERT_TRUE(MakeMidiFile(song.Csv(), dir.Path("band.mid"))) << "csvmidi (package midicsv) is needed";
  const batchrun::TRun r =
      batchrun::Batch(dir.Path(""), "render '" + dir.Path("band.mid") + "' '" + dir.Path("band.wav") +
                                        "' --soundfont '" + kGMBank + "' --card SoundThrummerSynth1 --threads 1");
  ASSERT_EQ(r.Code, 0) << r.Err;
  int32_t rate = 0;
  const std::vector<float> frames = ReadWaveFrames(dir.Path("band.wav"), rate);
  ASSERT_GT(frames.size(), static_cast<size_t>(2 * 16 * rate));
  float peak = 0;
  for (float x : frames) peak = std::max(peak, std::fabs(x));
  // Nine of the sixteen channels sound: room is left for the rest.
  EXPECT_LT(20 * std::log10(peak), -4.0);
  EXPECT_GT(20 * std::log10(peak), -14.0);  // and the arrangement is heard
}

// The render marks itself real-time: an allocation there aborts the checking
// build. Notes start, programs change and the bank is replaced mid-note.
TEST_F(GMCardTest, GuardStaysQuietThroughNotesProgramsAndABankSwap) {
  TMusicThrummer& card = AddGM();
  DeliverPostsToGui();
  std::vector<float> out;
  for (int ch = 0; ch < 16; ++ch) {
    card.MidiIn(TSynthCardEventData{192, 0, static_cast<int16_t>(ch * 7), static_cast<int16_t>(ch)});
    card.MidiIn(TSynthCardEventData{144, static_cast<int16_t>(48 + ch), 100, static_cast<int16_t>(ch)});
  }
  Render(50, &out);
  // A bank replaced while the notes sound: the voices stop before it goes.
  ASSERT_EQ(Engine->Banks.OpenBank(kTimGM, 0, false), 0);
  DeliverPostsToGui();
  for (int ch = 0; ch < 16; ++ch) {
    card.MidiIn(TSynthCardEventData{192, 0, static_cast<int16_t>(ch * 5 + 1), static_cast<int16_t>(ch)});
    card.MidiIn(TSynthCardEventData{144, static_cast<int16_t>(60 + ch), 100, static_cast<int16_t>(ch)});
  }
  Render(50, &out);
  double peak = 0;
  for (size_t i = out.size() / 2; i < out.size(); ++i) {
    ASSERT_TRUE(std::isfinite(out[i]));
    peak = std::max(peak, std::abs(static_cast<double>(out[i])));
  }
  EXPECT_GT(peak, 1e-3);
}

}  // namespace
