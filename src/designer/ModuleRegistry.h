#pragma once
// The processor factory's registry. Every module class carries its identity as
// `static constexpr TModuleIdentity kModule` and registers with one line in its
// group's registry file:
//     r.Register<TSPAEnvelope>();
// A class is made by its default constructor, or by a static Create() when it
// has one (the members of a family whose one class is set up by type code).
// GUI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designer/ModuleCodes.h"
#include "designer/SPBase.h"

using TProcessorCreator = std::unique_ptr<TSPBase> (*)();

class TModuleRegistry {
 public:
  // Registering a code again replaces its class.
  template <class T>
  void Register() {
    static_assert(T::kModule.ClassName != nullptr, "the module's type code is not in the code table");
    Add(T::kModule, &MakeModule<T>);
  }

  // A new processor of the class registered under the code, or null.
  std::unique_ptr<TSPBase> Create(int32_t code) const;
  bool Knows(int32_t code) const { return Entries_.count(code) != 0; }
  // The registered identities in code order.
  std::vector<TModuleIdentity> Identities() const;

 private:
  template <class T>
  static std::unique_ptr<TSPBase> MakeModule() {
    if constexpr (requires { T::Create(); }) return T::Create();
    else return std::make_unique<T>();
  }
  void Add(const TModuleIdentity& identity, TProcessorCreator create);

  struct TEntry {
    TModuleIdentity Identity;
    TProcessorCreator Create;
  };
  std::map<int32_t, TEntry> Entries_;
};

using TFamilyFactory = std::unique_ptr<TSPBase> (*)(int32_t typeCode);

// The member of a family whose one class is set up from the type code by the
// family's factory (the maths, utilities, fixed filters, table oscillators).
template <TFamilyFactory Make, TModuleCode Code>
struct TFamilyMember {
  static constexpr TModuleIdentity kModule = ModuleIdentity(Code);
  static std::unique_ptr<TSPBase> Create() { return Make(Code); }
};

// The factory's registry: the core classes and every module group, registered
// on first use.
TModuleRegistry& DesignerModules();

// The core group: design input and output, custom processors and their ports,
// the one-sample delay (CoreModules.cpp).
void RegisterCoreModules(TModuleRegistry& r);

// One row per registered module, for listings outside the designer.
struct TModuleListing {
  int32_t Code = 0;
  std::string ClassName;
  std::string DisplayName;  // the module's type label (its caption, or the class name, when it has none)
  std::string Category;
  int ParameterCount = 0;  // the inputs of a new module
};
std::vector<TModuleListing> ListDesignerModules();
