#pragma once
// The editor of a card whose layout gives no panels of its own: its
// parameters as knobs on switched pages under the title panel, one page
// button each in a row above them. The card names the pages and their
// parameters; the same grid places the controls (PlaceParamPages, with the
// declaration) and the panels (AddParamPages, in the layout record), so the
// two always agree. Plain data, any thread.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "plugin/CardEditorLayout.h"

struct TParamDescriptor;

struct TParamPage {
  std::string Caption;
  std::vector<int32_t> Params;
};

// The page group the pages switch in.
constexpr int32_t kParamPagesGroup = 10;

// The knob grid: the first cell's place and each cell's size (a knob with
// its caption above and its value below).
struct TParamGrid {
  int32_t FirstLeft = 16, FirstTop = 30, CellWidth = 52, CellHeight = 62;
};
// Knobs per row on pages `width` pixels wide, and the rows a page needs.
int32_t ParamPageColumns(int32_t width, const TParamGrid& grid = {});
int32_t ParamPageRows(const std::vector<TParamPage>& pages, int32_t width, const TParamGrid& grid = {});
// The height of pages of that many rows.
int32_t ParamPagesHeight(int32_t rows, const TParamGrid& grid = {});
// Places page k's parameters on panel firstPanel + k, in rows.
void PlaceParamPages(const std::vector<TParamPage>& pages, int32_t firstPanel, int32_t width,
                     const std::function<TParamDescriptor&(int32_t)>& descriptor, const TParamGrid& grid = {});
// Adds the pages' panels (the next panels of the layout, which must be
// firstPanel on) and their page buttons under the title panel; the layout's
// height grows to hold them. False, the layout unchanged, for another first panel.
bool AddParamPages(TEffectEditorLayout& layout, const std::vector<TParamPage>& pages, int32_t firstPanel);
// The width every such card's pages take: the title panel's of an editor this wide.
constexpr int32_t kParamPagesEditorWidth = 760, kParamPagesEditorHeight = 280, kParamPagesFirstPanel = 2;
inline int32_t ParamPagesWidth() { return kParamPagesEditorWidth - 4; }
// The pages' width in a card's editor of its own width (the small cards').
inline int32_t ParamPagesWidth(const TEffectEditorSource& source) { return source.EditorWidth - 4; }

// A page of the parameters of the given ranges (first and last included).
TParamPage ParamRangePage(const std::string& caption, std::initializer_list<std::pair<int32_t, int32_t>> ranges);
// A card editor that is only such pages: sets the source's size, and its
// layout record (the title panel, then the pages from kParamPagesFirstPanel),
// which is as tall as its pages whatever height the source gives.
void UseParamPagesEditor(TEffectEditorSource& source);
// The same at a width of the card's own.
void UseParamPagesEditor(TEffectEditorSource& source, int32_t width, int32_t height);
TEffectEditorLayout ParamPagesLayout(const TEffectEditorSource& source, const std::string& title,
                                     const std::vector<TParamPage>& pages);
