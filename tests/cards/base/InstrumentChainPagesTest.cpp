// The instrument base's chain pages in a card's editor layout: the
// multi-effect card and the drum card get the same pages, page groups,
// "Preset" buttons and "Beat" selector under their own panel; a layout that
// does not fit is refused untouched; the "Tuner" submenu follows the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "cards/support/CardTestSupport.h"
#include "cards/base/InstrumentCardBase.h"
#include "cards/effects/UniversalFX1.h"
#include "cards/instruments/InstrDrumTamdor1.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/ParamDescriptor.h"

namespace {

// Below serves twice in ChainOutline: as the origin for coordinates, and as the last panel left
// out of the outline. It therefore has to name the last panel of the card's own.
struct TChainCard {
  const char* Unit;
  int32_t Below;  // the card's own panel the page row sits under
};
const TChainCard kCards[] = {{"UniversalFX1", UniversalFX1::TUniversalFX1::kPanel},
                             {"InstrDrumTamdor1", InstrDrumTamdor1::TInstrDrumTamdor1::kDrumPage}};

// Owns a ready card together with the rate context it was made with. Rate is declared before Card
// because members are destroyed in reverse order, so the context outlives the card that was handed
// its address.
struct TMade {
  TCardRate Rate{48000};
  std::unique_ptr<TDSPPLuginX> Card;
  explicit TMade(const char* unit) {
    InitCardTestServices();
    const TCardEntry* e = FindRegisteredCard(unit);
    // A gtest ASSERT cannot be used in a constructor, so an unregistered name throws. The test
    // then fails with the unit's name in the message instead of dereferencing null on the next
    // line.
    if (!e) throw std::runtime_error(unit);
    Card = e->Make(&Rate.Context);
    {
      // The inner block limits the lock to SetRateContext; it is released again before Initialize
      // runs.
      TAudioLockGuard lock;
      Card->SetRateContext(&Rate.Context);
    }
    if (!Card->Initialised()) Card->Initialize();
    Card->ApplyParams(false);
    DeliverPostsToGui();
  }
  ~TMade() {
    // The card is reset by hand so that the posts are delivered after it is gone but while Rate
    // still exists. Leaving it to the implicit member destruction would reverse that order.
    Card.reset();
    DeliverPostsToGui();
  }
  // Casting to a reference makes a card of the wrong type throw std::bad_cast, so callers never
  // have to check for null.
  TInstrumentCardBase& Base() { return dynamic_cast<TInstrumentCardBase&>(*Card); }
  TEffectEditorLayout Layout() { return dynamic_cast<TEffectEditorSource&>(*Card).BuildEditorLayout(); }
};

// Everything the chain adds to a layout, placed relative to the bottom-left
// corner of the panel the page row sits under.
std::vector<std::string> ChainOutline(const TEffectEditorLayout& l, int32_t below) {
  // Taking this corner as origin cancels out the height of the card's own panel. With its left
  // edge at 10 and its bottom at 100, a page at 12,104 is printed as "2,4".
  const int32_t x = l.Panel(below).Left, y = l.Panel(below).Bottom();
  auto at = [&](int32_t left, int32_t top) { return std::to_string(left - x) + "," + std::to_string(top - y); };
  std::vector<std::string> out;
  for (size_t i = static_cast<size_t>(below) + 1; i < l.Panels.size(); ++i) {
    const TEditorPanel& p = l.Panels[i];
    // Parent is printed as an absolute panel index, unlike the position. Two outlines are thus
    // equal only if the chain's panels also start at the same index in both layouts.
    out.push_back("panel " + p.Caption + " in " + std::to_string(p.Parent) + " at " + at(p.Left, p.Top) + " " +
                  std::to_string(p.Width) + "x" + std::to_string(p.Height) + " page " + std::to_string(p.PageGroup) +
                  "/" + std::to_string(p.PageNo) + " style " + std::to_string(p.Style));
  }
  for (const TEditorPageButton& b : l.PageButtons)
    out.push_back("button " + b.Caption + " " + std::to_string(b.Group) + "/" + std::to_string(b.Page) + " shows " +
                  std::to_string(b.Panel) + " at " + at(b.Left, b.Top));
  // Left and Top go in as stored, without the shift that at() applies to panels, page buttons and
  // areas.
  for (const TEditorSubPresetButton& b : l.SubPresetButtons)
    out.push_back("preset " + b.Caption + " on " + std::to_string(b.Panel) + " group " + std::to_string(b.Group) +
                  " at " + std::to_string(b.Left) + "," + std::to_string(b.Top));
  // front() and back() require a selector with at least one tag.
  for (const TEditorSelector& s : l.Selectors)
    out.push_back("selector " + s.Caption + " on " + std::to_string(s.Panel) + " items " +
                  std::to_string(s.Items.size()) + " tags " + std::to_string(s.Tags.front()) + ".." +
                  std::to_string(s.Tags.back()));
  for (const TEditorArea& a : l.Areas)
    out.push_back("area " + std::to_string(a.Index) + " " + at(a.Left, a.Top) + " " + at(a.Right, a.Bottom));
  return out;
}

// Returns the first button that opens the given panel, or null. The pointer refers into
// l.PageButtons, so it is valid only as long as that vector is neither changed nor destroyed.
const TEditorPageButton* ButtonShowing(const TEffectEditorLayout& l, int32_t panel) {
  for (const TEditorPageButton& b : l.PageButtons)
    if (b.Panel == panel) return &b;
  return nullptr;
}

// Each card is checked on its own inside the loop, and its outline is kept for the comparison
// after it. A failed ASSERT leaves the whole test, so that comparison runs only when both cards
// got through.
TEST(InstrumentChainPages, TheMultiEffectAndTheDrumCardGetTheSameChainPages) {
  std::vector<std::vector<std::string>> outlines;
  for (const TChainCard& c : kCards) {
    SCOPED_TRACE(c.Unit);
    TMade m(c.Unit);
    TInstrumentCardBase& card = m.Base();
    // One editor width for both (the pages span the title panel's width).
    dynamic_cast<TEffectEditorSource&>(*m.Card).EditorWidth = 774;
    const TEffectEditorLayout l = m.Layout();
    const int32_t base = card.ChainPageBase;
    // Fatal on purpose: the checks below index panels by base plus a page constant, which needs
    // the chain's eleven panels from base on to exist.
    ASSERT_EQ(static_cast<int32_t>(l.Panels.size()), base + 11);
    outlines.push_back(ChainOutline(l, c.Below));

    // The page row: eight pages of group 10, each with the "Preset" button of
    // a sub-preset group the card has, and a page style unlike its neighbour's.
    std::vector<int32_t> row;
    // Panels are collected in button order, so the PageNo check below also proves that the buttons
    // stand in page order, 0 to 7.
    for (const TEditorPageButton& b : l.PageButtons)
      if (b.Group == kChainPageGroup) row.push_back(b.Panel);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(l.Panel(row.back()).Caption, "");  // "FX Out" shows the output page
    EXPECT_EQ(ButtonShowing(l, row.back())->Caption, "FX Out");
    for (size_t k = 0; k < row.size(); ++k) {
      const TEditorPanel& page = l.Panel(row[k]);
      EXPECT_EQ(page.PageGroup, kChainPageGroup);
      EXPECT_EQ(page.PageNo, static_cast<int32_t>(k));
      if (k > 0) {
        EXPECT_NE(page.Style, l.Panel(row[k - 1]).Style) << page.Caption;
      }
      // Counted rather than searched for, so a page with two "Preset" buttons fails just like a
      // page with none.
      int presets = 0;
      for (const TEditorSubPresetButton& p : l.SubPresetButtons)
        if (p.Panel == row[k]) {
          ++presets;
          EXPECT_EQ(p.Caption, "Preset");
          const TSubPresetGroup* g = card.FindSubPresetGroup(p.Group);
          ASSERT_NE(g, nullptr) << p.Group;
          EXPECT_FALSE(g->Params.empty());
        }
      EXPECT_EQ(presets, 1) << page.Caption;
    }
    ASSERT_NE(card.FindSubPresetGroup(10), nullptr);
    // 12 to 34 inclusive are 23 slots; 311 and 312 bring the group to 25.
    EXPECT_EQ(card.FindSubPresetGroup(10)->Params.size(), 25u);  // slots 12..34, 311, 312

    // "FX" and "FXMod" switch the output page between the FX settings (with
    // the limiter and the output filter on them) and their modulation.
    const int32_t fx = base + kChainPageFxOut, mod = base + kChainPageFxMod;
    ASSERT_NE(ButtonShowing(l, fx), nullptr);
    ASSERT_NE(ButtonShowing(l, mod), nullptr);
    EXPECT_EQ(ButtonShowing(l, fx)->Caption, "FX");
    EXPECT_EQ(ButtonShowing(l, mod)->Caption, "FXMod");
    EXPECT_EQ(l.Panel(fx).PageGroup, kChainFxPageGroup);
    EXPECT_EQ(l.Panel(fx).PageNo, 0);
    EXPECT_EQ(l.Panel(mod).PageGroup, kChainFxPageGroup);
    EXPECT_EQ(l.Panel(mod).PageNo, 1);
    EXPECT_EQ(l.Panel(fx).Parent, row.back());
    EXPECT_EQ(l.Panel(mod).Parent, row.back());
    EXPECT_EQ(l.Panel(base + kChainPageLimiter).Parent, fx);
    EXPECT_EQ(l.Panel(base + kChainPageOutFilter).Parent, fx);

    // Every chain control sits inside its page, and each page is inside its parent.
    for (int32_t i = 0; i < card.ParamCount(); ++i) {
      const TParamDescriptor& d = card.Descriptor(i);
      // Parameters without a control and those on the card's own panels are passed over. The panel
      // directly before base still counts as belonging to the chain here.
      if (d.ControlKind == -1 || d.Page < base - 1) continue;
      ASSERT_LT(d.Page, static_cast<int32_t>(l.Panels.size())) << d.ShortName;
      EXPECT_LT(d.Left, l.Panel(d.Page).Width) << d.ShortName;
      EXPECT_LT(d.Top, l.Panel(d.Page).Height) << d.ShortName;
    }
    for (size_t i = static_cast<size_t>(base); i < l.Panels.size(); ++i) {
      const TEditorPanel& p = l.Panels[i];
      const TEditorPanel& parent = l.Panel(p.Parent);
      // Parent and child edges are compared directly, so panel positions share one coordinate
      // space and are not relative to the parent. Touching edges are allowed.
      EXPECT_GE(p.Left, parent.Left) << p.Caption;
      EXPECT_LE(p.Right(), parent.Right()) << p.Caption;
      EXPECT_LE(p.Bottom(), parent.Bottom()) << p.Caption;
    }

    // "Beat" on the delay page: item 3 puts the delay in ticks, both lengths 90.
    ASSERT_EQ(l.Selectors.size(), 1u);
    const TEditorSelector& beat = l.Selectors[0];
    EXPECT_EQ(beat.Caption, "Beat");
    EXPECT_EQ(beat.Panel, base + kChainPageDelay);
    ASSERT_EQ(beat.Items.size(), 24u);
    EXPECT_EQ(beat.Items[2], "3");
    // The callback takes the item's tag, not its index, and writes straight to the card. The
    // results are therefore read back from the card's parameters, with ChainParam turning a chain
    // slot into the card's own parameter index.
    beat.OnChoose(beat.Tags[2]);
    EXPECT_EQ(card.GetParamInt(card.ChainParam(100)), 1);
    EXPECT_EQ(card.GetParamInt(card.ChainParam(103)), 90);
    EXPECT_EQ(card.GetParamInt(card.ChainParam(104)), 90);
  }
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_EQ(outlines[0], outlines[1]);
}

TEST(InstrumentChainPages, ALayoutTheyDoNotFitIsLeftAlone) {
  TMade m("InstrDrumTamdor1");
  TInstrumentCardBase& card = m.Base();
  // ExtraPanels is the deviation from one own panel: -1 adds none, 0 adds one, 1 adds two. The
  // last two cases have the regular count, so there the refusal must come from Below alone.
  struct TCase {
    const char* What;
    int32_t ExtraPanels, Below;
  } const kCases[] = {{"a panel too many", 1, 2}, {"a panel too few", -1, 1}, {"no such panel", 0, 9},
                      {"the body", 0, 0}};
  for (const TCase& c : kCases) {
    TEffectEditorLayout l = TEffectEditorSource::StartLayout("x", 774, 302);
    for (int32_t i = 0; i < 1 + c.ExtraPanels; ++i) l.AddPanel("own");
    // Taken before the call, because a refusal has to happen before the first panel is added; a
    // partly extended layout would show up as a different count.
    const size_t panels = l.Panels.size();
    EXPECT_FALSE(card.AddChainPages(l, c.Below)) << c.What;
    EXPECT_EQ(l.Panels.size(), panels) << c.What;
    EXPECT_TRUE(l.PageButtons.empty() && l.SubPresetButtons.empty() && l.Selectors.empty() && l.Areas.empty()) << c.What;
  }
}

// The marked item of a submenu, -1 for none.
int Marked(const TMenuModelItem& sub) {
  // A second mark turns the result into -2: marks at 3 and 7 give 3 first and then -2, which
  // matches no item index. Comparing with the expected index thus also proves that the mark is
  // unique.
  int marked = -1;
  for (size_t i = 0; i < sub.SubItems.size(); ++i)
    if (sub.SubItems[i].Checked) marked = marked < 0 ? static_cast<int>(i) : -2;
  return marked;
}

TEST(InstrumentChainPages, TunerMenuFollowsAndSetsTheTuner) {
  // Has to be in place before the menu is used, since the text shown by "Whats This?" is read back
  // from it at the end.
  ScopedHeadlessUi ui;
  TMade m("InstrDrumTamdor1");
  TInstrumentCardBase& card = m.Base();
  TMenuModel menu;
  card.BuildPopupMenu(menu, 0);
  ASSERT_FALSE(menu.Items.empty());
  EXPECT_EQ(menu.Items.front().Caption, "Tuner");  // the card's items come before the plug-in menu
  const TMenuModelItem* pitch = menu.Find({"Tuner", "Pitch"});
  ASSERT_NE(pitch, nullptr);
  // One item per note, so an item's index is its note number. The code below relies on that when
  // it indexes SubItems by note.
  ASSERT_EQ(pitch->SubItems.size(), 128u);
  // Captions sit on the multiples of 12 above 0, that is 12, 24 and so on up to 120, which makes
  // ten.
  int labelled = 0;
  for (size_t n = 0; n < 128; ++n)
    if (!pitch->SubItems[n].Caption.empty()) {
      ++labelled;
      EXPECT_EQ(n % 12, 0u) << n;
      EXPECT_GT(n, 0u);
    }
  EXPECT_EQ(labelled, 10);

  // Note 72 is the sixth labelled item; note 70 has no caption.
  struct TNote {
    // Besides a captioned and a plain note, the list covers both ends of the range. Note 0 is a
    // multiple of 12 and still has no caption.
    int32_t Note;
    bool Labelled;
  } const kNotes[] = {{72, true}, {70, false}, {0, false}, {127, false}};
  for (const TNote& t : kNotes) {
    card.TunerNote = t.Note;
    // Marks are set while a menu is being built, so every change of TunerNote needs a new menu to
    // become visible.
    TMenuModel fresh;
    card.AddTunerMenu(fresh);
    const TMenuModelItem* p = fresh.Find({"Tuner", "Pitch"});
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(Marked(*p), t.Note);
    EXPECT_EQ(!p->SubItems[static_cast<size_t>(t.Note)].Caption.empty(), t.Labelled) << t.Note;
  }
  card.TunerNote = 72;
  TMenuModel at72;
  card.AddTunerMenu(at72);
  const TMenuModelItem* p72 = at72.Find({"Tuner", "Pitch"});
  // seen goes up only on captioned items, because && skips the increment for the others. The
  // captions at 12, 24, 36, 48, 60 and 72 bring it to 6 at index 72, and the loop ends there.
  int sixth = -1, seen = 0;
  for (size_t n = 0; n < 128 && sixth < 0; ++n)
    if (!p72->SubItems[n].Caption.empty() && ++seen == 6) sixth = static_cast<int>(n);
  EXPECT_EQ(sixth, 72);

  // Clicks set the tuner; the next menu shows the new marks.
  p72->SubItems[69].OnClick();
  EXPECT_EQ(card.TunerNote, 69);
  EXPECT_TRUE(at72.Trigger({"Tuner", "Shape", "Square"}));
  EXPECT_EQ(card.TunerShape, 2);
  // The state is remembered first because the item toggles it; the test assumes nothing about
  // whether the tuner starts on or off.
  const bool on = card.TunerOn;
  EXPECT_TRUE(at72.Trigger({"Tuner", "Enabled"}));
  EXPECT_NE(card.TunerOn, on);
  TMenuModel again;
  card.AddTunerMenu(again);
  EXPECT_EQ(Marked(*again.Find({"Tuner", "Shape"})), 2);
  EXPECT_EQ(Marked(*again.Find({"Tuner", "Pitch"})), 69);
  EXPECT_EQ(again.Find({"Tuner", "Enabled"})->Checked, card.TunerOn);

  EXPECT_TRUE(again.Trigger({"Tuner", "Whats This?"}));
  const auto infos = ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(infos.size(), 1u);
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(infos[0].rfind("The tuner is like a \"Pitch fork\". It produces a tone you can use to tune instruments that", 0), 0u);
  EXPECT_NE(infos[0].find("modelling sounds need"), std::string::npos);

  // A menu with items already gets a separator first.
  TMenuModel withItems;
  withItems.Add("Own", nullptr);
  card.AddTunerMenu(withItems);
  // "Own", the separator and "Tuner" make three.
  ASSERT_EQ(withItems.Items.size(), 3u);
  EXPECT_TRUE(withItems.Items[1].Separator);
}

TEST(InstrumentChainPages, ACardWithoutTheChainHasNoTuner) {
  InitCardTestServices();
  // Made directly rather than through TMade, which would have called Initialize. Both the menu and
  // the pages must cope with a card in this state.
  InstrDrumTamdor1::TInstrDrumTamdor1 bare;  // not initialised: no chain mapped
  TMenuModel menu;
  bare.BuildPopupMenu(menu, 0);
  EXPECT_EQ(menu.Find({"Tuner"}), nullptr);
  TEffectEditorLayout l = TEffectEditorSource::StartLayout("x", 774, 302);
  l.AddPanel("Drum");
  EXPECT_FALSE(bare.AddChainPages(l, 2));
}

TEST(InstrumentChainPages, ControlBuildersAddTheirEntries) {
  TMade m("InstrDrumTamdor1");
  TInstrumentCardBase& card = m.Base();
  TEffectEditorLayout l = m.Layout();
  std::vector<int32_t> changes, events;
  // Both recorders store only the tag, so the lists at the end show which callbacks ran and in
  // what order. The button's OnClick and the other controls' OnChange share the first one.
  auto change = [&](int32_t tag) { changes.push_back(tag); };
  auto event = [&](int32_t tag) { events.push_back(tag); };
  card.AddButtonControl(l, 2, "B", 1, 5, 6, change);
  card.AddValueArrayEditor(l, 2, "V", 2, 5, 6, 70, 30, change, event);
  card.AddTextEditor(l, 2, "T", 3, 5, 6, 70, 30, change, event);
  card.AddEnvelopeEditor(l, 2, "E", 4, 5, 6, 70, 30, change, event, 0);
  // The trailing number lands in different fields: the envelope's 9 becomes Count, while the
  // multi-controller's 3 becomes Mode.
  card.AddEnvelopeEditor(l, 2, "E2", 5, 5, 6, 70, 30, change, event, 9);
  card.AddMultiController(l, 2, "M", 6, 5, 6, 70, 30, change, event, 3);
  card.AddOscImageEditor(l, 2, "O", 7, 5, 6, 70, 30, change, event);
  struct TRow {
    TEditorControlKind Kind;
    const char* Caption;
    int32_t Width, Count, Mode;
    bool Click, Lock;
  } const kRows[] = {
      {TEditorControlKind::Button, "B", 0, 0, 0, true, false},
      {TEditorControlKind::ValueArrayEditor, "V", 70, 0, 0, false, false},
      {TEditorControlKind::TextEditor, "T", 70, 0, 0, false, false},
      {TEditorControlKind::EnvelopeEditor, "E", 70, 0, 0, false, true},
      {TEditorControlKind::EnvelopeEditor, "E2", 70, 9, 0, false, true},
      {TEditorControlKind::MultiController, "M", 70, 0, 3, false, false},
      {TEditorControlKind::OscImageEditor, "O", 70, 0, 0, false, false},
  };
  // Also shows that the card's layout brings no Controls entries of its own, so control i belongs
  // to row i and carries tag i + 1.
  ASSERT_EQ(l.Controls.size(), std::size(kRows));
  for (size_t i = 0; i < l.Controls.size(); ++i) {
    const TEditorControl& c = l.Controls[i];
    const TRow& r = kRows[i];
    SCOPED_TRACE(r.Caption);
    EXPECT_EQ(c.Kind, r.Kind);
    EXPECT_EQ(c.Caption, r.Caption);
    EXPECT_EQ(c.Tag, static_cast<int32_t>(i) + 1);
    EXPECT_EQ(c.Panel, 2);
    EXPECT_EQ(c.Left, 5);
    EXPECT_EQ(c.Top, 6);
    EXPECT_EQ(c.Width, r.Width);
    EXPECT_EQ(c.Count, r.Count);
    EXPECT_EQ(c.Mode, r.Mode);
    EXPECT_EQ(static_cast<bool>(c.OnClick), r.Click);
    EXPECT_EQ(static_cast<bool>(c.OnChange), !r.Click);
    EXPECT_EQ(static_cast<bool>(c.OnEvent), !r.Click);
    EXPECT_EQ(static_cast<bool>(c.OnBeginEdit) && static_cast<bool>(c.OnEndEdit), r.Lock);
    if (r.Click) c.OnClick(c.Tag);
    else {
      c.OnChange(c.Tag);
      c.OnEvent(c.Tag);
    }
    if (r.Lock) {
      // The envelope editor edits under the card's lock.
      c.OnBeginEdit();
      EXPECT_TRUE(AudioLockHeldByThisThread());
      c.OnEndEdit();
      EXPECT_FALSE(AudioLockHeldByThisThread());
    }
  }
  EXPECT_EQ(changes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  // Tag 1 is absent because the button has no OnEvent.
  EXPECT_EQ(events, (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
}

}  // namespace
