/*
 * Keeps raw pointers to the live controls in a small hash table and walks it to restyle them when
 * the look changes. Controls enter through RegisterQuickControl() and must leave through Remove()
 * before they are freed, because the walk casts the stored pointers. Restyle() picks a branch by
 * class and falls back on the handlers given to AddQuickRestyler(). One recursive lock guards the
 * buckets during adding, removing and walking.
 */
#include "ui/gui/QuickGlobalControls.h"

#include <QApplication>
#include <QPalette>
#include <cstdint>

#include "base/UiServices.h"
#include "ui/SeqTheme.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickForm.h"
#include "ui/gui/QuickPanels.h"

namespace {
std::unique_ptr<TQGlobalControls> gRegistry;
// Set as this file's statics go at program exit (before gRegistry, declared
// after it): a control of a window freed later must not reach the registry.
bool gRegistryGone = false;
struct TRegistryExitMark {
  ~TRegistryExitMark() { gRegistryGone = true; }
} gRegistryExitMark;
// Tests the flag before touching gRegistry, which may already be destroyed. The flag is a plain
// bool without a destructor, so it can still be read that late.
TQGlobalControls* LiveRegistry() { return gRegistryGone ? nullptr : gRegistry.get(); }
// A function-local static is built on first use, so a restyler added while another file's statics
// are being set up finds the list ready.
std::vector<TQuickRestyler>& Restylers() {
  static std::vector<TQuickRestyler> list;
  return list;
}
}  // namespace

TQGlobalControls::TQGlobalControls() = default;
TQGlobalControls::~TQGlobalControls() = default;

TQGlobalControls* TQGlobalControls::Instance() { return LiveRegistry(); }

int TQGlobalControls::BucketOf(const QWidget* control) {
  // Uses the low 32 bits of the address modulo 303, which gives 0 to 302; address 1000 lands in
  // bucket 91. Remove() depends on the same pointer giving the same bucket again.
  auto addr = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(control));
  return static_cast<int>(addr % 303u);
}

// Adds the control to its bucket. There is no check for duplicates: a control registered twice is
// stored twice, and one Remove() clears only the first entry.
void TQGlobalControls::Get(QWidget* control) {
  TQGlobalControls* reg = LiveRegistry();
  if (!reg) return;
  std::lock_guard<std::recursive_mutex> guard(reg->Lock);
  auto& bucket = reg->Buckets[static_cast<size_t>(BucketOf(control))];
  bool placed = false;
  try {
    if (!bucket) bucket = std::make_unique<TQGList>();
    // The flag only hints at a hole, and saves the scan when it is false. With {A, null, C},
    // adding D fills slot 1 and leaves the flag true; adding E then scans in vain, is appended,
    // and the append clears the flag.
    if (bucket->FreeEntries) {
      for (auto& entry : bucket->Items) {
        if (entry == nullptr) {
          entry = control;
          placed = true;
          break;
        }
      }
    }
  } catch (...) {
    Ui().ShowErrorMessage("EXCEPTION 1 in  TQGlobalControls.Get()");
  }
  if (placed) return;
  try {
    if (!bucket) bucket = std::make_unique<TQGList>();
    bucket->Items.push_back(control);
    bucket->FreeEntries = false;
  } catch (...) {
    Ui().ShowErrorMessage("EXCEPTION 2 in  TQGlobalControls.Get()");
  }
}

void TQGlobalControls::Remove(QWidget* control) {
  TQGlobalControls* reg = LiveRegistry();
  if (!reg) return;
  std::lock_guard<std::recursive_mutex> guard(reg->Lock);
  auto& bucket = reg->Buckets[static_cast<size_t>(BucketOf(control))];
  if (!bucket) return;
  for (auto& entry : bucket->Items) {
    if (entry == control) {
      // Set to null, not erased, so the indexes of a walk in progress stay valid.
      entry = nullptr;
      bucket->FreeEntries = true;
      return;
    }
  }
}

void EnsureQuickRegistry() {
  if (!gRegistry) {
    gRegistry = std::make_unique<TQGlobalControls>();
    SetSeqThemeRestyleHook(ReapplyQuickLook);  // a theme change restyles the live controls
  }
  QuickControlsData();
}

void RegisterQuickControl(QWidget* control) {
  EnsureQuickRegistry();
  TQGlobalControls::Get(control);
}

// Registering a control after this builds a fresh, empty registry through EnsureQuickRegistry().
void FreeQuickRegistry() { gRegistry.reset(); }

void AddQuickRestyler(TQuickRestyler restyler) { Restylers().push_back(std::move(restyler)); }

namespace {

// Restyles one control by the first class it matches; false when none matched.
bool Restyle(QWidget* c) {
  // Subclasses match their base's branch: TQuickValueEdit goes through TQuickEdit and
  // TKeySafeCombo through TQuickComboBox, and the virtual call then runs the most derived version.
  // A control with ForceDefaults off still counts as matched, but keeps its present look.
  if (auto* x = dynamic_cast<TQuickPanel*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLookIfForced();
  } else if (auto* x = dynamic_cast<TQuickButton*>(c)) {
    if (x->ForceDefaults()) x->ApplyThemeIfForced();
  } else if (auto* x = dynamic_cast<TQuickTrackBar*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLookIfForced();
  } else if (auto* x = dynamic_cast<TQuickLabel*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickCheckBox*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickListBox*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickRadioButton*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickComboBox*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickEdit*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickMemo*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickRadioGroup*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickGroupBox*>(c)) {
    if (x->ForceDefaults()) x->ApplyQuickLook();
  } else if (auto* x = dynamic_cast<TQuickForm*>(c)) {
    x->ApplyQuickLook();  // a themed form always takes the look
  } else {
    // Handlers are asked in the order they were added, and the first to return true ends the
    // search.
    for (auto& r : Restylers())
      if (r(c)) return true;
    return false;
  }
  return true;
}

}  // namespace

void ReapplyQuickLook() {
  TQGlobalControls* reg = LiveRegistry();
  if (reg) {
    // Held for the whole walk. Restyling may build controls whose registration takes this lock
    // again on the same thread, where a plain mutex would deadlock.
    std::lock_guard<std::recursive_mutex> guard(reg->Lock);
    for (int b = 0; b < reg->BucketCount; ++b) {
      auto& bucket = reg->Buckets[static_cast<size_t>(b)];
      if (!bucket) continue;
      // By index: restyling may register further controls.
      for (size_t i = 0; i < bucket->Items.size(); ++i) {
        QWidget* c = bucket->Items[i];
        if (c && Restyle(c)) c->update();
      }
    }
  }
  // Runs even without a registry, and also reaches plain Qt widgets that were never registered.
  for (QWidget* w : QApplication::allWidgets()) w->update();
}

// ---- look values on Qt widgets --------------------------------------------

void SetLookFont(QWidget* w, const TQFontDesc& desc) {
  w->setFont(MakeQFont(desc));
  SetWidgetFontColor(w, desc.Color);
}

void SetWidgetFontColor(QWidget* w, TColor color) {
  QPalette pal = w->palette();
  // Only the window text: edits and lists inside keep their own text colour.
  pal.setColor(QPalette::WindowText, ToQColor(color));
  w->setPalette(pal);
}

TColor WidgetFontColor(const QWidget* w) { return FromQColor(w->palette().color(QPalette::WindowText)); }

void SetWidgetColor(QWidget* w, TColor color) {
  QPalette pal = w->palette();
  // Both roles are set, so widgets that fill with the Button role follow the colour too.
  // WidgetColor() reads back only Window.
  pal.setColor(QPalette::Window, ToQColor(color));
  pal.setColor(QPalette::Button, ToQColor(color));
  w->setPalette(pal);
}

TColor WidgetColor(const QWidget* w) { return FromQColor(w->palette().color(QPalette::Window)); }

void UseParentColorAndFont(QWidget* w, bool color, bool font) {
  // A default palette sets no roles of its own, so Qt resolves them from the parent or the
  // application. This also drops the font colour, since SetWidgetFontColor() keeps it in the
  // palette and not in the font.
  if (color) w->setPalette(QPalette());
  if (font) w->setFont(QFont());
}
