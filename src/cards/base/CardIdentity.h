#pragma once
// What a card class says about itself, as static data (`kIdentity`): the unit
// name that stored files and module ids come from, its class-name text, kind,
// names, ids, parameter count and editor size. The wings' registry files list
// the classes in one line each; the rack's card table is made from them.
//
// TIdentifiedCard<TCard, TBase> puts TCard::kIdentity on the card when it is
// made and answers ClassName() from it, so a card class states none of it in
// its constructor.

#include <cstdint>
#include <string_view>
#include <utility>

enum class TCardKind { Instrument, Effect, Midi, Host };
enum class TEffectFamily { Delay, Modulation, Reverb, Filter, Spectral, Other };

struct TCardIdentity {
  const char* Unit;       // "FXDelay2"; its module id is "FXDELAY2.DLL"
  const char* ClassName;  // "FXDelay2.TSynthCardEffect"
  TCardKind Kind;
  const char* DisplayName;
  const char* SecondName = nullptr;  // nullptr: the display name
  const char* Description = "";
  int32_t Version = 1;
  int32_t HelpContext = 0;
  const char* UniqueId = "";  // four characters, or none
  int32_t ParamCount = 0;     // the base's ten included
  int32_t EditorWidth = 0;    // 0 x 0: no editor
  int32_t EditorHeight = 0;
  TEffectFamily Family = TEffectFamily::Other;
  // What a render through the card needs besides notes: a bank file of its own,
  // or a signal at its second input (a vocoder's carrier, a convolver's impulse).
  bool NeedsBank = false;
  bool NeedsInput = false;
  // Percussion, noise and drums: the sound holds no pitch to the key.
  bool Unpitched = false;
  // Struck or plucked: a note dies away while its key is held, so its level is
  // the whole note's, attack included.
  bool Struck = false;
  // Its oscillators leave nothing but harmonics in the top octave.
  bool BandLimited = false;
  // A gain, dynamics or distortion effect: its output level is what its settings make it.
  bool GainEffect = false;
  // It plays a bank's samples: its tuning is the bank's own.
  bool BankTuning = false;
  // A bell: partials that are no harmonics of one period, so its pitch is the
  // strike tone, the partials nearest the key, and not the period that best repeats.
  bool StrikeTone = false;
};

const char* CardKindName(TCardKind kind);

template <class TCard, class TBase>
class TIdentifiedCard : public TBase {
 public:
  template <class... TArgs>
  explicit TIdentifiedCard(TArgs&&... args) : TBase(std::forward<TArgs>(args)...) {
    const TCardIdentity& id = TCard::kIdentity;
    this->DisplayName = id.DisplayName;
    this->SecondName = id.SecondName ? id.SecondName : id.DisplayName;
    this->Description = id.Description;
    this->Author = "Tallowmarsh";
    this->Version = id.Version;
    this->HelpContext = id.HelpContext;
    // A card whose editor record is a second base sets its size itself.
    if constexpr (requires { this->HasEditor; }) {
      this->HasEditor = id.EditorWidth > 0;
      this->EditorWidth = id.EditorWidth;
      this->EditorHeight = id.EditorHeight;
    }
    if (const std::string_view u = id.UniqueId; u.size() == 4) this->SetUniqueId(u[0], u[1], u[2], u[3]);
    this->SetParameterCount(id.ParamCount);
  }
  const char* ClassName() const override { return TCard::kIdentity.ClassName; }
};
