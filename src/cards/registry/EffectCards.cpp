/*
 * Copies the effect entries of the registry into a flat table, once, on first use.
 */
#include "cards/registry/EffectCards.h"

#include "cards/registry/CardRegistry.h"

const std::vector<TEffectCardInfo>& EffectCardTable() {
  static const std::vector<TEffectCardInfo> table = [] {
    std::vector<TEffectCardInfo> t;
    for (const TCardEntry& e : RegisteredCards()) {
      const TCardIdentity& id = *e.Identity;
      if (id.Kind != TCardKind::Effect) continue;
      // ModuleId points into the registry's own string, so e must stay a reference: a copy's text
      // would dangle.
      t.push_back({e.ModuleId.c_str(), id.Unit, id.DisplayName, id.HelpContext, id.UniqueId, id.ParamCount,
                   id.EditorWidth, id.EditorHeight, id.Family, e.New});
    }
    return t;
  }();
  return table;
}
