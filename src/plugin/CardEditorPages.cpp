// Switched knob pages for cards that place no panels.
#include "plugin/CardEditorPages.h"

#include <algorithm>

#include "plugin/ParamDescriptor.h"

namespace {
constexpr int32_t kBottomMargin = 20;
constexpr int32_t kButtonStep = 62, kButtonRow = 20;
}  // namespace

// At the default grid, 756 pixels give (756 - 32) / 52 = 13 columns. The minimum of 1 keeps narrow
// widths from giving a zero divisor to the row and cell arithmetic.
int32_t ParamPageColumns(int32_t width, const TParamGrid& grid) {
  return std::max(1, (width - 2 * grid.FirstLeft) / grid.CellWidth);
}

int32_t ParamPageRows(const std::vector<TParamPage>& pages, int32_t width, const TParamGrid& grid) {
  const int32_t columns = ParamPageColumns(width, grid);
  int32_t rows = 1;
  // Rounds up, and the fullest page sets the rows for all: 14 parameters in 13 columns give (14 +
  // 12) / 13 = 2.
  for (const TParamPage& p : pages)
    rows = std::max(rows, (static_cast<int32_t>(p.Params.size()) + columns - 1) / columns);
  return rows;
}

// The width must match the title panel's, from which AddParamPages works out its rows; otherwise
// knobs wrap differently from the height reserved. The callback returns a reference so that the
// placement lands in the card's own descriptor.
void PlaceParamPages(const std::vector<TParamPage>& pages, int32_t firstPanel, int32_t width,
                     const std::function<TParamDescriptor&(int32_t)>& descriptor, const TParamGrid& grid) {
  const int32_t columns = ParamPageColumns(width, grid);
  for (size_t k = 0; k < pages.size(); ++k) {
    const TParamPage& page = pages[k];
    for (size_t i = 0; i < page.Params.size(); ++i) {
      TParamDescriptor& d = descriptor(page.Params[i]);
      const auto n = static_cast<int32_t>(i);
      // The fourteenth parameter (n = 13) in 13 columns starts row 1, at left 16 and top 30 + 62 =
      // 92.
      PlaceControl(d, 1, firstPanel + static_cast<int32_t>(k), grid.FirstLeft + grid.CellWidth * (n % columns),
                   grid.FirstTop + grid.CellHeight * (n / columns), 1, d.ShortName, 0);
    }
  }
}

bool AddParamPages(TEffectEditorLayout& layout, const std::vector<TParamPage>& pages, int32_t firstPanel) {
  // Checked before anything is added: the descriptors already name panels from firstPanel on, so
  // the next free index must be exactly that.
  if (static_cast<int32_t>(layout.Panels.size()) != firstPanel || layout.Panels.size() < 2) return false;
  // A copy, not a reference: AddPanel below grows the vector and may move its elements.
  const TEditorPanel title = layout.TitlePanel();
  const int32_t rows = ParamPageRows(pages, title.Width);
  // Leaves room for the button row: a title panel ending at 33 puts the pages at 55.
  const int32_t top = title.Bottom() + 2 + kButtonRow;
  const int32_t height = ParamPagesHeight(rows);
  for (size_t k = 0; k < pages.size(); ++k) {
    const auto page = static_cast<int32_t>(k);
    const int32_t panel = layout.AddPanel(pages[k].Caption);
    layout.SetPanelRect(panel, title.Left, top, title.Width, height);
    layout.SetPanelPage(panel, kParamPagesGroup, page);
    layout.PageButtons.push_back(
        {pages[k].Caption, kParamPagesGroup, page, panel, title.Left + 2 + kButtonStep * page, title.Bottom() + 2});
  }
  // The area the page buttons switch: the row and the pages under it.
  layout.Areas.push_back({kParamPagesGroup, title.Left, title.Bottom() + 1, title.Left + title.Width, top + height});
  // One row makes pages 80 high, so the layout needs 55 + 80 + 2 = 137. The body panel must follow
  // the layout's height.
  layout.Height = std::max(layout.Height, top + height + 2);
  layout.Panels[0].Height = layout.Height;
  layout.TitleWidth = 120;
  layout.TitleLeft = title.Width - 122;
  return true;
}

int32_t ParamPagesHeight(int32_t rows, const TParamGrid& grid) {
  // The last row's knob is 30 high.
  return grid.FirstTop + grid.CellHeight * (rows - 1) + 30 + kBottomMargin;
}

// Ranges are appended in the order given: {0, 2} and {5, 5} give 0, 1, 2, 5. A range whose last is
// below its first adds nothing, and overlaps repeat a parameter.
TParamPage ParamRangePage(const std::string& caption, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  TParamPage page{caption, {}};
  for (const auto& [first, last] : ranges)
    for (int32_t i = first; i <= last; ++i) page.Params.push_back(i);
  return page;
}

void UseParamPagesEditor(TEffectEditorSource& source) {
  UseParamPagesEditor(source, kParamPagesEditorWidth, kParamPagesEditorHeight);
}

void UseParamPagesEditor(TEffectEditorSource& source, int32_t width, int32_t height) {
  source.HasEditor = true;
  source.EditorWidth = width;
  source.EditorHeight = height;
}

TEffectEditorLayout ParamPagesLayout(const TEffectEditorSource& source, const std::string& title,
                                     const std::vector<TParamPage>& pages) {
  // As tall as its pages (a fixed height left an empty band under one row of knobs).
  TEffectEditorLayout layout = TEffectEditorSource::StartLayout(title, source.EditorWidth, 0);
  // Starting from height 0 lets AddParamPages set the height from the pages alone; without an
  // editor or pages added, the source's own height is used.
  if (!source.HasEditor || !AddParamPages(layout, pages, kParamPagesFirstPanel)) {
    layout.Height = source.EditorHeight;
    layout.Panels[0].Height = layout.Height;
  }
  return layout;
}
