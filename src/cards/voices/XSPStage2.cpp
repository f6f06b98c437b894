// The synthesizer layer's second stage at run time: the fifteen voice and
// thirty modulation envelopes, the twenty maps, the XY and ABCD pads and the
// "VMod2" sums, stepped inside VoiceModulate; the tracking sources they read
// and give; the program's drawn shapes and maps and their binding.
//
// How they sound (our own choices):
// - An envelope is off until its "On"; then per control update (1 ms) it runs
//   Delay (real milliseconds), a linear Attack from where it stands, a linear
//   Decay to Sustain, holds, and a linear Release from where it stands. With
//   "Loop" a held note goes from the end of the decay into the attack again.
//   Speed (percent), Key-Spd (2^(amount x (key - 60) / 24)), Vel-Spd
//   (2^(amount x (2 velocity - 1))), the layer's EnvSpeed, and ScaleBy/ScaleTo
//   (times shortened by 1 - ScaleTo x source, as envelopes 1 and 2) set how fast
//   its attack, decay and release run. "DB" bends the contour c to
//   (10^(2.4 c) - 1) / (10^2.4 - 1), a 48 dB rise. The value is the curved
//   contour x Level (-1..1) x tracking: with a TrackSrc, 1 - g + g x source,
//   g the TrackAmt fader gain (1000: fully tracked).
// - "Multi": the drawn shape of the envelope's id plays in place of the
//   contour (its player reset at the note start and released with the note,
//   the speeds as its time modulation); without a drawn shape the contour plays.
// - Drawn shapes and maps act only for the keys and velocities they are
//   drawn for (InRange); outside them they give 0.
// - A map gives g x map(source position), g its Amt fader gain; the position
//   is the source's 0..1 value (LFOs and pitch bend from -1..1, KeyScale
//   from -0.5..0.5); without a drawn map the source itself.
// - A pad gives X = X0 + gX x source + m[X] held to 0..1 (Y alike); ABCD
//   modes 1..16 circle the set point with radius 0.5, one turn every
//   mode x 250 ms from the note start. A pad that is off gives 0.
// - "VMod2" adds source x Amt/1000 into m[] at each row's VMod2 target.
// Order within an update: note and controller sources, envelopes 1..45 in
// turn, maps, "VMod2", pads; a source read before its own step this update
// (a later envelope, a pad in "VMod2") gives its value of the last update.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "base/NumberHelpers.h"
#include "cards/voices/SynthCardXSPSynth.h"

using namespace xsp;

namespace xsp {

TXSPStage2Voice::TXSPStage2Voice() {
  for (TStage2Envelope& e : Envs) InitMultiPointEnvPlayer(e.Player);
}

}  // namespace xsp

namespace {

constexpr double kDbSpan = 251.18864315095797;  // 10^2.4

int16_t NoteKey(const TDSPSynthVoice& v) { return static_cast<int16_t>(std::clamp(RoundToInt(v.Note), 0, 127)); }
int16_t NoteVelocity(const TDSPSynthVoice& v) {
  return static_cast<int16_t>(std::clamp(RoundToInt(v.Velocity * 127.0), 0, 127));
}

double DbCurve(double c) { return (std::pow(10.0, 2.4 * c) - 1.0) / (kDbSpan - 1.0); }

double Gain(int32_t v) { return FaderToGain(v * 0.001); }

// Where a source's value sits on a map's 0..1 axis.
double MapPosition(int32_t source, double s) {
  if (source >= kTsLfo1 && source < kTsLfo1 + 3) return (s + 1.0) * 0.5;
  if (source == kTsPitchBend) return (s + 1.0) * 0.5;
  if (source == kTsKeyScale) return s + 0.5;
  return s;
}

}  // namespace

bool TSynthCardXSPSynth::Stage2Present() const {
  for (TGroup g : {TGroup::XYAbcd, TGroup::VoiceEnvs, TGroup::ModEnvs, TGroup::Maps, TGroup::Matrix2})
    if (GroupPresent(g)) return true;
  return false;
}

// ---- parameters --------------------------------------------------------------------------------

void TSynthCardXSPSynth::ApplyStage2Kind(int32_t k) {
  const int32_t v = GetParamInt(XspParam(k));
  if (k >= kVoiceEnv && k < kMap) {
    const int32_t n = (k - kVoiceEnv) / kEnvEntries;
    TStage2EnvSettings& e = Stage2Envs[static_cast<size_t>(n)];
    switch ((k - kVoiceEnv) % kEnvEntries) {
      case kEOn:
        e.On = v > 0;
        if (e.On) Stage2EnvsOn_ |= uint64_t{1} << n;
        else Stage2EnvsOn_ &= ~(uint64_t{1} << n);
        break;
      case kEDelay: e.DelayMs = std::max(v, 0); break;
      case kEAttack: e.AttackMs = std::max(v, 0); break;
      case kEDecay: e.DecayMs = std::max(v, 0); break;
      case kESustain: e.Sustain = std::clamp(v / 127.0, 0.0, 1.0); break;
      case kERelease: e.ReleaseMs = std::max(v, 0); break;
      case kELevel: e.Level = v * 0.01; break;
      case kEDB: e.DB = v > 0; break;
      case kEScaleBy: e.ScaleBy = std::clamp(v, 0, 9); break;
      case kEScaleTo: e.ScaleTo = std::clamp(v * 0.001, 0.0, 1.0); break;
      case kESpeed: e.Speed = std::max(v, 1) * 0.01; break;
      case kEKeySpd: e.KeySpeed = v * 0.001; break;
      case kEVelSpd: e.VelSpeed = v * 0.001; break;
      case kETrackSrc: e.TrackSource = v; break;
      case kETrackAmt: e.TrackAmount = Gain(v); break;
      case kELoop: e.Loop = v > 0; break;
      default: e.Multi = v > 0; break;
    }
  } else if (k >= kMap && k < kMatrix2) {
    const size_t n = static_cast<size_t>((k - kMap) / 2);
    if ((k - kMap) % 2 == 0) MapSource[n] = v;
    else MapAmount[n] = Gain(v);
  } else if (k >= kMatrix2 && k < kXnn) {
    const int32_t r = k - kMatrix2;
    if (r == 0) {
      Matrix2On = v > 0;
    } else if (r <= kMatrix2Rows) {
      Matrix2Source[static_cast<size_t>(r - 1)] = v;
    } else if (r <= 2 * kMatrix2Rows) {
      Matrix2Amount[static_cast<size_t>(r - 1 - kMatrix2Rows)] = v * 0.001;
    } else {
      Matrix2Target[static_cast<size_t>(r - 1 - 2 * kMatrix2Rows)] =
          v > 0 && v < static_cast<int32_t>(VMod2.size()) ? VMod2[static_cast<size_t>(v)].Index : -1;
    }
  } else if (k >= kXY && k < kVoiceEnv) {
    const bool xy = k < kAbcd;
    const int32_t n = xy ? (k - kXY) / 7 : (k - kAbcd) / 8;
    const int32_t first = xy ? kXY + 7 * n : kAbcd + 8 * n;
    TStage2Pad& p = Pads[static_cast<size_t>(xy ? n : 3 + n)];
    // Entries after On (and the ABCD Mode): X, XSrc, XAmt, Y, YSrc, YAmt.
    const int32_t e = k - first - (xy ? 1 : 2);
    p.XParam = XspParam(first + (xy ? 1 : 2));
    p.YParam = XspParam(first + (xy ? 4 : 5));
    if (k == first) p.On = v > 0;
    else if (!xy && k == first + 1) p.Mode = std::clamp(v, 0, 16);
    else if (e == 0) p.X = v * 0.001;
    else if (e == 1) p.XSource = v;
    else if (e == 2) p.XAmount = Gain(v);
    else if (e == 3) p.Y = v * 0.001;
    else if (e == 4) p.YSource = v;
    else p.YAmount = Gain(v);
  }
}

// ---- voices ----------------------------------------------------------------------------------

void TSynthCardXSPSynth::VoiceCreated(TVoiceBase& voice) {
  TSynthCardSeq64Synth::VoiceCreated(voice);
  if (!Stage2Present()) return;
  if (TXSPVoiceState* x = XspState(voice)) {
    if (!x->Stage2) x->Stage2 = std::make_unique<TXSPStage2Voice>();
    BindStage2Voice(*x);
  }
}

void TSynthCardXSPSynth::StartVoice(TVoiceNoteStart& note) {
  TSynthCardSeq64Synth::StartVoice(note);
  // The Marp starts its own step voices through here too: only the pool's
  // voices carry the layer's state.
  TVoiceBase* const target = note.TargetVoice;
  const bool own = target && std::any_of(Voices.begin(), Voices.end(), [target](const auto& p) { return p.get() == target; });
  TXSPVoiceState* x = own ? XspState(*target) : nullptr;
  if (!x || !x->Stage2) return;
  TAudioLockGuard lock;
  TXSPStage2Voice& s = *x->Stage2;
  // A legato start from a sounding voice continues the envelopes.
  if (note.Legato && note.PreviousState != kVoiceFree && !s.Released) return;
  s.Released = false;
  s.Updates = 0;
  for (int32_t e = 0; e < kVoiceEnvs + kModEnvs; ++e) {
    TStage2Envelope& env = s.Envs[static_cast<size_t>(e)];
    const TStage2EnvSettings& set = Stage2Envs[static_cast<size_t>(e)];
    env.Stage = set.DelayMs > 0 ? TStage2Envelope::Delay : TStage2Envelope::Attack;
    env.Time = 0.0;
    env.From = env.Contour;
    MultiPointEnvResetPlayer(env.Player.Envelope, &env.Player);
  }
}

void TSynthCardXSPSynth::NoteSources(const TDSPSynthVoice& v, double* src) const {
  src[kTsKeyScale] = std::clamp((v.Note - 60) / 128.0, -0.5, 0.5);
  src[kTsVelocity] = std::clamp(v.Velocity, 0.0, 1.0);
  src[kTsKey] = std::clamp(v.Note / 127.0, 0.0, 1.0);
  for (int32_t l = 0; l < 3; ++l) src[kTsLfo1 + l] = Mod.L[static_cast<size_t>(l)];
  src[kTsEnv1] = v.Env1.Output;
  src[kTsEnv1 + 1] = v.Env2.Output;
  src[kTsModWheel] = CcValue(1);
  src[kTsBreath] = CcValue(2);
  src[kTsAftertouch] = CcValue(128);
  src[kTsPitchBend] = CcValue(130) * 2.0 - 1.0;
}

double TSynthCardXSPSynth::NoteSource(const TDSPSynthVoice& v, int32_t source) const {
  if (source < kTsKeyScale || source >= kTsVEnv1) return 0.0;
  std::array<double, kTsVEnv1> src;
  NoteSources(v, src.data());
  return src[static_cast<size_t>(source)];
}

double TSynthCardXSPSynth::TrackSourceValue(const TDSPSynthVoice& v, const TXSPVoiceState& x, int32_t source) const {
  if (source < 1 || source >= kTsCount) return 0.0;
  if (x.Stage2) return x.Stage2->Src[static_cast<size_t>(source)];
  return NoteSource(v, source);
}

double TSynthCardXSPSynth::VoiceEnvelopeValue(const TXSPVoiceState& x, int32_t n) {
  if (!x.Stage2 || n < 0 || n >= kVoiceEnvs) return 0.0;
  return x.Stage2->Envs[static_cast<size_t>(n)].Value;
}

void TSynthCardXSPSynth::StepStage2Envelope(const TDSPSynthVoice& v, TXSPStage2Voice& s, int32_t e) {
  TStage2Envelope& env = s.Envs[static_cast<size_t>(e)];
  const TStage2EnvSettings& set = Stage2Envs[static_cast<size_t>(e)];
  double& out = s.Src[static_cast<size_t>(kTsVEnv1 + e)];
  if (!set.On) {
    env.Value = out = 0.0;
    return;
  }
  double speed = set.Speed * EnvSpeedAll;
  if (set.KeySpeed != 0.0) speed *= std::exp2(set.KeySpeed * (v.Note - 60) / 24.0);
  if (set.VelSpeed != 0.0) speed *= std::exp2(set.VelSpeed * (2.0 * v.Velocity - 1.0));
  if (set.ScaleBy > 0) speed /= std::max(1.0 - set.ScaleTo * ScaleSource(v, set.ScaleBy), 0.01);
  if (s.Released && env.Stage != TStage2Envelope::Release && env.Stage != TStage2Envelope::Idle) {
    env.Stage = TStage2Envelope::Release;
    env.Time = 0.0;
    env.From = env.Contour;
    MultiPointEnvNoteOff(&env.Player);
  }
  double c = env.Contour;
  if (set.Multi && env.Player.Envelope) {
    env.Player.TimeMod = speed - 1.0;
    env.Player.Envelope->ValueAt(env.Player);
    // Outside the shape's keys and velocities it gives nothing; the contour
    // keeps running beside the shape, so that its release ends the envelope.
    c = env.Player.Envelope->InRange(NoteKey(v), NoteVelocity(v)) ? env.Player.Output : 0.0;
  }
  switch (env.Stage) {
    case TStage2Envelope::Idle: env.Contour = 0.0; break;
    case TStage2Envelope::Delay:
      env.Time += 1.0;
      if (env.Time < set.DelayMs) break;
      env.Stage = TStage2Envelope::Attack;
      env.Time = 0.0;
      [[fallthrough]];
    case TStage2Envelope::Attack:
      env.Time += speed;
      if (env.Time >= set.AttackMs) {
        env.Contour = 1.0;
        env.Stage = TStage2Envelope::Decay;
        env.Time = 0.0;
      } else {
        env.Contour = env.From + (1.0 - env.From) * env.Time / set.AttackMs;
      }
      break;
    case TStage2Envelope::Decay:
      env.Time += speed;
      if (env.Time >= set.DecayMs) {
        env.Contour = set.Sustain;
        env.Time = 0.0;
        env.From = set.Sustain;
        env.Stage = set.Loop ? TStage2Envelope::Attack : TStage2Envelope::Sustain;
      } else {
        env.Contour = 1.0 - (1.0 - set.Sustain) * env.Time / set.DecayMs;
      }
      break;
    case TStage2Envelope::Sustain: env.Contour = set.Sustain; break;
    case TStage2Envelope::Release:
      env.Time += speed;
      if (env.Time >= set.ReleaseMs) {
        env.Contour = 0.0;
        env.Stage = TStage2Envelope::Idle;
      } else {
        env.Contour = env.From * (1.0 - env.Time / set.ReleaseMs);
      }
      break;
  }
  if (!(set.Multi && env.Player.Envelope)) c = env.Contour;
  else if (env.Stage == TStage2Envelope::Idle) c = 0.0;
  if (set.DB) c = DbCurve(c);
  double value = c * set.Level;
  if (set.TrackSource > 0) {
    const double src = set.TrackSource < kTsCount ? s.Src[static_cast<size_t>(set.TrackSource)] : 0.0;
    value *= 1.0 - set.TrackAmount + set.TrackAmount * src;
  }
  env.Value = out = value;
}

void TSynthCardXSPSynth::ModulateStage2(TDSPSynthVoice& v, TXSPVoiceState& x) {
  TXSPStage2Voice& s = *x.Stage2;
  if (v.State == kVoiceReleasing) s.Released = true;
  NoteSources(v, s.Src.data());
  const auto src = [&](int32_t source) {
    return source > 0 && source < kTsCount ? s.Src[static_cast<size_t>(source)] : 0.0;
  };
  // Only the envelopes on and those on at their last step (an envelope
  // switched off writes its zero once), in their order.
  for (uint64_t todo = Stage2EnvsOn_ | s.Stepped; todo != 0; todo &= todo - 1) {
    const int32_t e = std::countr_zero(todo);
    StepStage2Envelope(v, s, e);
    if (Stage2Envs[static_cast<size_t>(e)].On) s.Stepped |= uint64_t{1} << e;
    else s.Stepped &= ~(uint64_t{1} << e);
  }
  for (size_t n = 0; n < static_cast<size_t>(kMaps); ++n) {
    const int32_t source = MapSource[n];
    const double value = src(source);
    const TValueMap* map = BoundMaps_[n];
    double mapped = value;
    if (map) mapped = map->InRange(NoteKey(v), NoteVelocity(v)) ? map->GetValueAt(MapPosition(source, value)) : 0.0;
    s.Src[kTsMap1 + n] = MapAmount[n] * mapped;
  }
  const auto m = [&](int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(M.size()) ? M[static_cast<size_t>(index)] : 0.0;
  };
  if (Matrix2On) {
    for (size_t r = 0; r < static_cast<size_t>(kMatrix2Rows); ++r) {
      const int32_t target = Matrix2Target[r];
      if (target >= 0 && target < static_cast<int32_t>(M.size()))
        ModSum(static_cast<size_t>(target)) += src(Matrix2Source[r]) * Matrix2Amount[r];
    }
  }
  ++s.Updates;
  for (size_t p = 0; p < Pads.size(); ++p) {
    const TStage2Pad& pad = Pads[p];
    double px = 0.0, py = 0.0;
    if (pad.On) {
      px = pad.X + pad.XAmount * src(pad.XSource) + m(pad.XParam);
      py = pad.Y + pad.YAmount * src(pad.YSource) + m(pad.YParam);
      if (pad.Mode > 0) {
        const double turn = 2.0 * std::numbers::pi * static_cast<double>(s.Updates) / (250.0 * pad.Mode);
        px += 0.5 * std::cos(turn);
        py += 0.5 * std::sin(turn);
      }
      px = std::clamp(px, 0.0, 1.0);
      py = std::clamp(py, 0.0, 1.0);
    }
    const size_t n = p % 3;
    s.Src[(p < 3 ? kTsX1 : kTsADX1) + n] = px;
    s.Src[(p < 3 ? kTsY1 : kTsADY1) + n] = py;
  }
}

// ---- the program's drawn shapes and maps -----------------------------------------------------

namespace {
template <class T>
T* ObjectOf(std::vector<std::vector<std::unique_ptr<T>>>& store, int32_t program, int32_t n) {
  if (program < 0 || program >= static_cast<int32_t>(store.size())) return nullptr;
  auto& row = store[static_cast<size_t>(program)];
  return n >= 0 && n < static_cast<int32_t>(row.size()) ? row[static_cast<size_t>(n)].get() : nullptr;
}

template <class T>
std::unique_ptr<T>& SlotOf(std::vector<std::vector<std::unique_ptr<T>>>& store, size_t programs, int32_t program,
                           int32_t count, int32_t n) {
  if (store.size() < programs) store.resize(programs);
  auto& row = store[static_cast<size_t>(program)];
  if (row.size() < static_cast<size_t>(count)) row.resize(static_cast<size_t>(count));
  return row[static_cast<size_t>(n)];
}
}  // namespace

void TSynthCardXSPSynth::BindStage2Voice(TXSPVoiceState& x) const {
  if (!x.Stage2) return;
  for (int32_t e = 0; e < kVoiceEnvs + kModEnvs; ++e) {
    TMultiPointEnvPlayer& p = x.Stage2->Envs[static_cast<size_t>(e)].Player;
    TMultiPointEnvelopeData* shape = BoundEnvelopes_[static_cast<size_t>(DrawnEnvelopeOf(e))];
    if (p.Envelope != shape) {
      p.Envelope = shape;
      MultiPointEnvResetPlayer(shape, &p);
    }
  }
}

void TSynthCardXSPSynth::BindStage2() {
  TAudioLockGuard lock;
  for (int32_t id = 0; id < kDrawnEnvelopes; ++id)
    BoundEnvelopes_[static_cast<size_t>(id)] = ObjectOf(ProgramEnvelopes_, CurrentProgram, id);
  for (int32_t n = 0; n < kMaps; ++n) BoundMaps_[static_cast<size_t>(n)] = ObjectOf(ProgramMaps_, CurrentProgram, n);
  ForEachXspVoice([&](TDSPSynthVoice&, TXSPVoiceState& x) { BindStage2Voice(x); });
}

TMultiPointEnvelopeData* TSynthCardXSPSynth::XspEnvelope(int32_t id, bool create) {
  if (id < 0 || id >= kDrawnEnvelopes || CurrentProgram < 0 || CurrentProgram >= static_cast<int32_t>(Programs.size()))
    return nullptr;
  if (TMultiPointEnvelopeData* e = ObjectOf(ProgramEnvelopes_, CurrentProgram, id)) return e;
  if (!create) return nullptr;
  auto made = std::make_unique<TMultiPointEnvelopeData>(&DrawnSettings[static_cast<size_t>(id)]);
  TMultiPointEnvelopeData* e = made.get();
  {
    TAudioLockGuard lock;
    SlotOf(ProgramEnvelopes_, Programs.size(), CurrentProgram, kDrawnEnvelopes, id) = std::move(made);
  }
  BindStage2();
  return e;
}

TValueMap* TSynthCardXSPSynth::XspMap(int32_t n, bool create) {
  if (n < 0 || n >= kMaps || CurrentProgram < 0 || CurrentProgram >= static_cast<int32_t>(Programs.size()))
    return nullptr;
  if (TValueMap* m = ObjectOf(ProgramMaps_, CurrentProgram, n)) return m;
  if (!create) return nullptr;
  std::unique_ptr<TValueMap> made = std::make_unique<TUnsignedValueMap>();
  TValueMap* m = made.get();
  {
    TAudioLockGuard lock;
    SlotOf(ProgramMaps_, Programs.size(), CurrentProgram, kMaps, n) = std::move(made);
  }
  BindStage2();
  return m;
}

namespace {
// Takes the current program's object n out under the audio lock (the voices
// rebound there); the caller's copy frees it after the lock.
template <class T, class Bind>
std::unique_ptr<T> TakeBound(std::vector<std::vector<std::unique_ptr<T>>>& store, int32_t program, int32_t n,
                             Bind&& rebind) {
  if (!ObjectOf(store, program, n)) return nullptr;
  TAudioLockGuard lock;
  std::unique_ptr<T> gone = std::move(store[static_cast<size_t>(program)][static_cast<size_t>(n)]);
  rebind();
  return gone;
}
}  // namespace

void TSynthCardXSPSynth::FreeXspEnvelope(int32_t id) {
  TakeBound(ProgramEnvelopes_, CurrentProgram, id, [this] { BindStage2(); });
}

void TSynthCardXSPSynth::FreeXspMap(int32_t n) { TakeBound(ProgramMaps_, CurrentProgram, n, [this] { BindStage2(); }); }

void TSynthCardXSPSynth::ParamsApplied() {
  TSynthCardSeq64Synth::ParamsApplied();
  if (Stage2Present()) BindStage2();
}

void TSynthCardXSPSynth::ClearProgramData(int32_t program) {
  TSynthCardSeq64Synth::ClearProgramData(program);
  if (program < 0) return;
  TProgramObjects<TMultiPointEnvelopeData> envelopes;
  TProgramObjects<TValueMap> maps;
  {
    // Unbound first, under the lock; freed after it.
    TAudioLockGuard lock;
    if (program < static_cast<int32_t>(ProgramEnvelopes_.size()))
      envelopes.swap(ProgramEnvelopes_[static_cast<size_t>(program)]);
    if (program < static_cast<int32_t>(ProgramMaps_.size())) maps.swap(ProgramMaps_[static_cast<size_t>(program)]);
    if (program == CurrentProgram && (!envelopes.empty() || !maps.empty())) BindStage2();
  }
}

bool TSynthCardXSPSynth::CopyProgramTo(int32_t target) {
  const int32_t count = static_cast<int32_t>(Programs.size());
  if (!Stage2Present() || target < 0 || target >= count || target == CurrentProgram)
    return TSynthCardSeq64Synth::CopyProgramTo(target);
  // Copies made aside; the target's old objects go after the lock.
  TProgramObjects<TMultiPointEnvelopeData> envelopes(kDrawnEnvelopes);
  TProgramObjects<TValueMap> maps(static_cast<size_t>(kMaps));
  for (int32_t id = 0; id < kDrawnEnvelopes; ++id)
    if (const TMultiPointEnvelopeData* e = ObjectOf(ProgramEnvelopes_, CurrentProgram, id)) {
      envelopes[static_cast<size_t>(id)] = std::make_unique<TMultiPointEnvelopeData>(&DrawnSettings[static_cast<size_t>(id)]);
      envelopes[static_cast<size_t>(id)]->Assign(e);
    }
  for (int32_t n = 0; n < kMaps; ++n)
    if (const TValueMap* m = ObjectOf(ProgramMaps_, CurrentProgram, n)) {
      maps[static_cast<size_t>(n)] = std::make_unique<TUnsignedValueMap>();
      maps[static_cast<size_t>(n)]->Assign(m);
    }
  {
    TAudioLockGuard lock;
    if (ProgramEnvelopes_.size() < static_cast<size_t>(count)) ProgramEnvelopes_.resize(static_cast<size_t>(count));
    if (ProgramMaps_.size() < static_cast<size_t>(count)) ProgramMaps_.resize(static_cast<size_t>(count));
    envelopes.swap(ProgramEnvelopes_[static_cast<size_t>(target)]);
    maps.swap(ProgramMaps_[static_cast<size_t>(target)]);
    // The base selects the target, whose ParamsApplied binds the copies.
    return TSynthCardSeq64Synth::CopyProgramTo(target);
  }
}

// ---- the "GXsP" block ------------------------------------------------------------------------

namespace {

constexpr char kStage2Tag[4] = {'G', 'X', 's', 'P'};
// Version 1 wrote two bit masks and no length; version 2 a length and counted entries.
constexpr int32_t kFirstStage2BlockVersion = 1, kStage2BlockVersion = 2;

struct TStage2Extra : TProgramExtra {
  std::unique_ptr<TProgramExtra> Parent;
  bool HasBlock = false;
  std::vector<std::unique_ptr<TMultiPointEnvelopeData>> Envelopes;
  std::vector<std::unique_ptr<TValueMap>> Maps;
};

void WriteInt(TStream& s, int32_t v) { s.WriteBuffer(&v, sizeof v); }
int32_t ReadInt(TStream& s) {
  int32_t v = 0;
  s.ReadBuffer(&v, sizeof v);
  return v;
}

void ReadStage2Envelope(TStream& stream, std::unique_ptr<TMultiPointEnvelopeData>& into) {
  auto e = std::make_unique<TMultiPointEnvelopeData>();
  if (e->LoadFromStream(stream) == 0) throw EStreamError("an envelope of the synth layer's block is missing");
  into = std::move(e);
}

void ReadStage2Map(TStream& stream, std::unique_ptr<TValueMap>& into) {
  std::unique_ptr<TValueMap> map = std::make_unique<TUnsignedValueMap>();
  if (map->LoadFromStream(stream) == 0) throw EStreamError("a map of the synth layer's block is missing");
  into = std::move(map);
}

bool Blank(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

int64_t TSynthCardXSPSynth::WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) {
  const int64_t n = TSynthCardSeq64Synth::WriteProgramExtra(program, stream, programOnly);
  if (!Stage2Present()) return n;
  uint32_t envelopes = 0, maps = 0;
  for (int32_t id = 0; id < kDrawnEnvelopes; ++id)
    if (ObjectOf(ProgramEnvelopes_, program, id)) envelopes |= 1u << id;
  for (int32_t m = 0; m < kMaps; ++m)
    if (ObjectOf(ProgramMaps_, program, m)) maps |= 1u << m;
  // Only program 0 gets a name of its own, so a program holding shapes or
  // maps writes them whatever its name.
  if (Blank(GetProgramName(program)) && envelopes == 0 && maps == 0) return n;
  const int64_t start = stream.GetPosition();
  stream.WriteBuffer(kStage2Tag, 4);
  WriteInt(stream, kStage2BlockVersion);
  // The body's length lets a reader skip a block it does not know.
  const int64_t lengthAt = stream.GetPosition();
  WriteInt(stream, 0);
  WriteInt(stream, std::popcount(envelopes));
  for (int32_t id = 0; id < kDrawnEnvelopes; ++id)
    if (const TMultiPointEnvelopeData* e = ObjectOf(ProgramEnvelopes_, program, id)) {
      WriteInt(stream, id);
      e->SaveToStream(stream);
    }
  WriteInt(stream, std::popcount(maps));
  for (int32_t m = 0; m < kMaps; ++m)
    if (const TValueMap* map = ObjectOf(ProgramMaps_, program, m)) {
      WriteInt(stream, m);
      map->SaveToStream(stream);
    }
  const int64_t end = stream.GetPosition();
  stream.SetPosition(lengthAt);
  WriteInt(stream, static_cast<int32_t>(end - lengthAt - 4));
  stream.SetPosition(end);
  return n + end - start;
}

std::unique_ptr<TProgramExtra> TSynthCardXSPSynth::ReadProgramExtra(TStream& stream, bool programOnly) {
  auto extra = std::make_unique<TStage2Extra>();
  extra->Parent = TSynthCardSeq64Synth::ReadProgramExtra(stream, programOnly);
  if (!Stage2Present() || stream.Remaining() < 4) return extra;
  const int64_t start = stream.GetPosition();
  char tag[4];
  stream.ReadBuffer(tag, 4);
  if (!std::equal(tag, tag + 4, kStage2Tag)) {
    stream.SetPosition(start);
    return extra;
  }
  const int32_t version = ReadInt(stream);
  extra->Envelopes.resize(kDrawnEnvelopes);
  extra->Maps.resize(static_cast<size_t>(kMaps));
  if (version == kFirstStage2BlockVersion) {
    // Two bit masks, then the shapes and maps they name in order.
    const auto envelopes = static_cast<uint32_t>(ReadInt(stream)), maps = static_cast<uint32_t>(ReadInt(stream));
    if ((envelopes >> kDrawnEnvelopes) != 0 || (maps >> kMaps) != 0)
      throw EStreamError("the synth layer's envelope block is damaged");
    for (int32_t id = 0; id < kDrawnEnvelopes; ++id)
      if (envelopes & (1u << id)) ReadStage2Envelope(stream, extra->Envelopes[static_cast<size_t>(id)]);
    for (int32_t m = 0; m < kMaps; ++m)
      if (maps & (1u << m)) ReadStage2Map(stream, extra->Maps[static_cast<size_t>(m)]);
  } else {
    if (version < kFirstStage2BlockVersion) throw EStreamError("the synth layer's envelope block has an unknown version");
    const int32_t length = ReadInt(stream);
    if (length < 0 || length > stream.Remaining()) throw EStreamError("the synth layer's envelope block is cut short");
    const int64_t bodyEnd = stream.GetPosition() + length;
    // A later version keeps what the program had.
    if (version != kStage2BlockVersion) {
      stream.SetPosition(bodyEnd);
      return extra;
    }
    // Counted entries, each its index and its record; an index outside the
    // slots is read aside and dropped.
    const auto entries = [&](int32_t slots, auto read) {
      const int32_t count = ReadInt(stream);
      if (count < 0 || count > (bodyEnd - stream.GetPosition()) / 8)
        throw EStreamError("the synth layer's envelope block is damaged");
      for (int32_t k = 0; k < count; ++k) {
        const int32_t at = ReadInt(stream);
        read(at >= 0 && at < slots ? at : -1);
      }
    };
    entries(kDrawnEnvelopes, [&](int32_t id) {
      std::unique_ptr<TMultiPointEnvelopeData> aside;
      ReadStage2Envelope(stream, id >= 0 ? extra->Envelopes[static_cast<size_t>(id)] : aside);
    });
    entries(kMaps, [&](int32_t m) {
      std::unique_ptr<TValueMap> aside;
      ReadStage2Map(stream, m >= 0 ? extra->Maps[static_cast<size_t>(m)] : aside);
    });
    if (stream.GetPosition() > bodyEnd) throw EStreamError("the synth layer's envelope block is damaged");
    stream.SetPosition(bodyEnd);
  }
  extra->HasBlock = true;
  return extra;
}

void TSynthCardXSPSynth::ApplyProgramExtra(int32_t program, TProgramExtra& extra) {
  auto* e = dynamic_cast<TStage2Extra*>(&extra);
  if (!e) {
    TSynthCardSeq64Synth::ApplyProgramExtra(program, extra);
    return;
  }
  if (e->Parent) TSynthCardSeq64Synth::ApplyProgramExtra(program, *e->Parent);
  const int32_t count = static_cast<int32_t>(Programs.size());
  if (!e->HasBlock || program < 0 || program >= count) return;
  for (int32_t id = 0; id < kDrawnEnvelopes; ++id)
    if (TMultiPointEnvelopeData* d = e->Envelopes[static_cast<size_t>(id)].get()) d->SetSettings(&DrawnSettings[static_cast<size_t>(id)]);
  {
    // The program's old shapes and maps leave in the extra, freed with it.
    TAudioLockGuard lock;
    if (ProgramEnvelopes_.size() < static_cast<size_t>(count)) ProgramEnvelopes_.resize(static_cast<size_t>(count));
    if (ProgramMaps_.size() < static_cast<size_t>(count)) ProgramMaps_.resize(static_cast<size_t>(count));
    e->Envelopes.swap(ProgramEnvelopes_[static_cast<size_t>(program)]);
    e->Maps.swap(ProgramMaps_[static_cast<size_t>(program)]);
    if (program == CurrentProgram) BindStage2();
  }
}
