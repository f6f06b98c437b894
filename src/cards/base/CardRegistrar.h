#pragma once
// The one road a card class takes into the rack: a line `r.Register<TClass>()`
// in its wing's registry file. The class holds its identity as `kIdentity`
// (cards/base/CardIdentity.h); a class that must be set up after it is made
// (initialised against the rack's rate, banks loaded) has a static
// `Create(TDSPRateContext*)`, any other is made by its default constructor.

#include <memory>
#include <string>
#include <vector>

#include "cards/base/CardIdentity.h"

class TDSPPLuginX;
struct TDSPRateContext;

using TCardMaker = std::unique_ptr<TDSPPLuginX> (*)(TDSPRateContext* context);
using TCardNew = std::unique_ptr<TDSPPLuginX> (*)();

struct TCardEntry {
  const TCardIdentity* Identity = nullptr;
  std::string ModuleId;  // the unit in capitals with ".DLL"
  TCardMaker Make = nullptr;  // as the rack makes it, at its rate
  TCardNew New = nullptr;     // the same without a rack's rate
};

class TCardRegistrar {
 public:
  explicit TCardRegistrar(std::vector<TCardEntry>& into) : Into_(into) {}

  template <class TCard>
  void Register() {
    Add(TCard::kIdentity, &MakeCard<TCard>, &NewCard<TCard>);
  }

 private:
  template <class TCard>
  static std::unique_ptr<TDSPPLuginX> MakeCard(TDSPRateContext* context) {
    if constexpr (requires { TCard::Create(context); }) {
      return TCard::Create(context);
    } else {
      (void)context;
      return std::make_unique<TCard>();
    }
  }
  template <class TCard>
  static std::unique_ptr<TDSPPLuginX> NewCard() {
    return MakeCard<TCard>(nullptr);
  }
  // Throws std::logic_error for a unit registered twice.
  void Add(const TCardIdentity& identity, TCardMaker make, TCardNew made);

  std::vector<TCardEntry>& Into_;
};

// "FXDELAY2.DLL" for "FXDelay2".
std::string CardModuleIdOf(const char* unit);
