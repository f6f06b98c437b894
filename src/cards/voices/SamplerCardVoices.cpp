// The sampler voices.
#include "cards/voices/SamplerCardVoices.h"

namespace {

// The source voice's player n, when the note continues another sampler voice.
const TDSPSamplerControl* SourcePlayer(const TVoiceNoteStart& note, int n) {
  // The cast yields null both when the note has no source voice and when the source is not a
  // sampler voice.
  const auto* v = dynamic_cast<const TDSPSamplerVoice1*>(note.SourceVoice);
  // Asking a one-player voice for player 2 also gives null, so StartPlayer has to accept a missing
  // source.
  return v ? v->Player(n) : nullptr;
}

}  // namespace

TDSPSamplerVoice1::TDSPSamplerVoice1() = default;
TDSPSamplerVoice1::~TDSPSamplerVoice1() = default;

void TDSPSamplerVoice1::StartPlayer(TDSPSamplerControl& player, bool& pending, const TDSPSamplerControl* source,
                                    uint8_t mode) {
  switch (mode) {
    case 0:
      player.ResetContinuation();
      pending = true;
      break;
    case 1:
    case 2:
      // Without a source the restart is still marked, and the player's continuation state stays as
      // the last note left it.
      if (source) player.ContinueFrom(*source);
      pending = true;
      break;
    default: break;  // the previous sample keeps playing
  }
}

void TDSPSamplerVoice1::PreparePlayer(TDSPSamplerControl& player, bool& pending) {
  player.Amplitude = 1.0;
  // This line and its neighbours run for each note, even when the player carries on without a
  // restart.
  player.BlocksPlayed = 0;
  player.ApplyPendingProgram();
  if (!pending) return;
  player.SetKey(NoteValues.Key);
  player.SetVelocity(NoteValues.NoteVelocity);
  // Cleared here so that another InitNoteValues without a new NoteOn does not start the sample
  // again.
  pending = false;
  player.StartNote();
}

void TDSPSamplerVoice1::NoteOn(TVoiceNoteStart& note) {
  TDSPSynthVoice2::NoteOn(note);
  if (Player1)
    StartPlayer(*Player1, RestartPending1, SourcePlayer(note, 1), note.Retrigger[kNoteStartSamplePlayers]);
}

void TDSPSamplerVoice1::InitNoteValues() {
  // The base goes first, so PreparePlayer reads NoteValues after the base has had its turn.
  TDSPSynthVoice2::InitNoteValues();
  if (Player1) PreparePlayer(*Player1, RestartPending1);
}

void TDSPSamplerVoice1::NoteOff() {
  TDSPSynthVoice2::NoteOff();
  if (Player1) Player1->Release();
}

void TDSPSamplerVoice1::ResetVoice() {
  // The oscillator levels have no reset of their own.
  TDSPEnvVoice::ResetVoice();
  // Drops a restart marked by a NoteOn that InitNoteValues never followed; otherwise the next
  // InitNoteValues would start it.
  RestartPending1 = false;
  if (Player1) Player1->Stop();
}

void TDSPSamplerVoice1::SetRateContext(TDSPRateContext* given) {
  TDSPSynthVoice2::SetRateContext(given);
  if (Player1) Player1->SetRateContext(given);
}

// ---- two players ----

TDSPSamplerVoice2::TDSPSamplerVoice2() = default;
// The second player goes after the first (the inherited destructor frees it).
TDSPSamplerVoice2::~TDSPSamplerVoice2() {
  // Left to the language, Player2 would go first, being a member of the derived class, and the
  // inherited Player1 after it.
  Player1.reset();
  Player2.reset();
}

void TDSPSamplerVoice2::NoteOn(TVoiceNoteStart& note) {
  TDSPSamplerVoice1::NoteOn(note);
  if (Player2)
    StartPlayer(*Player2, RestartPending2, SourcePlayer(note, 2), note.Retrigger[kNoteStartSamplePlayers]);
}

void TDSPSamplerVoice2::InitNoteValues() {
  TDSPSamplerVoice1::InitNoteValues();
  if (Player2) PreparePlayer(*Player2, RestartPending2);
}

void TDSPSamplerVoice2::NoteOff() {
  TDSPSamplerVoice1::NoteOff();
  if (Player2) Player2->Stop();
}

void TDSPSamplerVoice2::ResetVoice() {
  TDSPSamplerVoice1::ResetVoice();
  RestartPending2 = false;
  if (Player2) Player2->Stop();
}

void TDSPSamplerVoice2::SetRateContext(TDSPRateContext* given) {
  TDSPSamplerVoice1::SetRateContext(given);
  if (Player2) Player2->SetRateContext(given);
}

// ---- leaves ----

void TDSPSamplerVoice1::Adopt(std::unique_ptr<TDSPSamplerControl>& slot, std::unique_ptr<TDSPSamplerControl> player) {
  // The player holds an address inside this voice, so the voice must stay in place while the
  // player uses it.
  player->VelocityScale = &NoteValues.ModFactor;
  // The player renders the card's blocks at the card's rate: it reads the card's record.
  player->ShareRateContext();
  // A player already in the slot is destroyed here.
  slot = std::move(player);
}

TDSPSamplerInstrVoice1::TDSPSamplerInstrVoice1() { Adopt(Player1, std::make_unique<TDSPSamplerInstr>()); }

void TDSPSamplerInstrVoice1::FadeOut() {
  TDSPSamplerVoice1::FadeOut();
  // No null test: the constructor fills Player1, and both this call and Instr() rely on it staying
  // filled.
  Player1->FadeOut();
}

TDSPSamplerSampleVoice1::TDSPSamplerSampleVoice1() { Adopt(Player1, std::make_unique<TDSPSamplerSample>()); }

TDSPSamplerInstrVoice2::TDSPSamplerInstrVoice2() {
  Adopt(Player1, std::make_unique<TDSPSamplerInstr>());
  Adopt(Player2, std::make_unique<TDSPSamplerInstr>());
}
