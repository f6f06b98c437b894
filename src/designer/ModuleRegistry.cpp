/*
 * Keeps a table from a module's type code to its identity and a creator function, so that a
 * processor can be made from the code alone. The table is filled on the first call of
 * DesignerModules, and later callers share that one registry. ListDesignerModules walks the
 * identities and builds a short-lived processor for each code, because label, caption and input
 * count belong to an instance and not to the identity.
 */
#include "designer/ModuleRegistry.h"

#include "designer/modules/DesignerModules.h"

void TModuleRegistry::Add(const TModuleIdentity& identity, TProcessorCreator create) {
  Entries_[identity.Code] = TEntry{identity, create};
}

// A code that is not registered gives null, so test the result before use.
std::unique_ptr<TSPBase> TModuleRegistry::Create(int32_t code) const {
  auto it = Entries_.find(code);
  return it == Entries_.end() ? nullptr : it->second.Create();
}

std::vector<TModuleIdentity> TModuleRegistry::Identities() const {
  std::vector<TModuleIdentity> out;
  out.reserve(Entries_.size());
  // The map iterates by ascending code, which gives the listing its order.
  for (const auto& [code, entry] : Entries_) out.push_back(entry.Identity);
  return out;
}

TModuleRegistry& DesignerModules() {
  static TModuleRegistry registry = [] {
    TModuleRegistry r;
    // The core group goes in first; a later group that registers the same code takes its place.
    RegisterCoreModules(r);
    RegisterDesignerModules(r);
    return r;
  }();
  return registry;
}

const char* ModuleCategoryName(TModuleCategory category) {
  switch (category) {
    case TModuleCategory::Core: return "Core";
    case TModuleCategory::Panel: return "Panel";
    case TModuleCategory::Math: return "Math";
    case TModuleCategory::Midi: return "MIDI";
    case TModuleCategory::HostValue: return "Host value";
    case TModuleCategory::Voice: return "Voice";
    case TModuleCategory::Utility: return "Utility";
    case TModuleCategory::Oscillator: return "Oscillator";
    case TModuleCategory::Noise: return "Noise";
    case TModuleCategory::Filter: return "Filter";
    case TModuleCategory::Mixer: return "Mixer";
    case TModuleCategory::Smoother: return "Smoother";
    case TModuleCategory::Signal: return "Signal";
    case TModuleCategory::Envelope: return "Envelope";
    case TModuleCategory::Delay: return "Delay";
    case TModuleCategory::Shaper: return "Shaper";
    case TModuleCategory::Equaliser: return "Equaliser";
    case TModuleCategory::Table: return "Table";
  }
  return "";
}

std::vector<TModuleListing> ListDesignerModules() {
  const TModuleRegistry& registry = DesignerModules();
  std::vector<TModuleListing> rows;
  for (const TModuleIdentity& id : registry.Identities()) {
    TModuleListing row;
    row.Code = id.Code;
    row.ClassName = id.ClassName;
    row.Category = ModuleCategoryName(id.Category);
    row.DisplayName = row.ClassName;
    // Names and inputs are built by the constructor; a new module states them.
    if (std::unique_ptr<TSPBase> p = registry.Create(id.Code)) {
      // The label wins over the caption: the one-sample delay is listed as "One Sample Delay", not
      // "Z^-1".
      if (!p->TypeLabel.empty()) row.DisplayName = p->TypeLabel;
      else if (!p->Caption.empty()) row.DisplayName = p->Caption;
      row.ParameterCount = p->InputCount();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}
