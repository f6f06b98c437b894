/*
 * Translates between colour values and their identifiers through one table, which both lookups
 * search from the front. The table's order therefore decides which name a shared value gets. Going
 * from name to value and back can change the name, but not the value.
 */
#include "ui/ColorIdents.h"

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<TColorIdent>& ColorIdents() {
  static const std::vector<TColorIdent> list = {
      {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
      {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
      {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
      {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clLtGray", clLtGray},
      {"clDkGray", clDkGray}, {"clWhite", clWhite}, {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue},
      {"clCream", clCream}, {"clMedGray", clMedGray}, {"clNone", clNone}, {"clDefault", clDefault},
      {"clScrollBar", clScrollBar}, {"clBackground", clBackground}, {"clActiveCaption", clActiveCaption},
      {"clInactiveCaption", clInactiveCaption}, {"clMenu", clMenu}, {"clWindow", clWindow},
      {"clWindowFrame", clWindowFrame}, {"clMenuText", clMenuText}, {"clWindowText", clWindowText},
      {"clCaptionText", clCaptionText}, {"clActiveBorder", clActiveBorder},
      {"clInactiveBorder", clInactiveBorder}, {"clAppWorkSpace", clAppWorkSpace},
      {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace},
      {"clBtnShadow", clBtnShadow}, {"clGrayText", clGrayText}, {"clBtnText", clBtnText},
      {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
      {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText},
      {"clInfoBk", clInfoBk},
  };
  return list;
}

// 0xC0C0C0 gives clSilver, never clLtGray, because clSilver stands earlier; 0x808080 likewise
// gives clGray.
std::string ColorToIdent(TColor c) {
  for (const auto& i : ColorIdents())
    if (i.Value == c) return i.Name;
  return {};
}

// Letter case counts, and c keeps its old value when the name is not found.
bool IdentToColor(const std::string& name, TColor& c) {
  for (const auto& i : ColorIdents())
    if (name == i.Name) {
      c = i.Value;
      return true;
    }
  return false;
}
