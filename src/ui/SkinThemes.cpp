/*
 * Models card skins in memory: a theme owns lists of controls by kind, and a control pairs a
 * background and a foreground style. A setter stores its value and calls Changed, which outside an
 * update bracket rebuilds the style's work image and then tells the control through OnChange. An
 * update bracket groups several changes into one rebuild, done by the outermost EndUpdate. Work
 * images go through one shared cache, so styles showing the same picture in the same way can share
 * one decoded copy. Copying runs down from theme to list to control to style.
 */
#include "ui/SkinThemes.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "base/FontStyle.h"
#include "base/ResourceRegistry.h"
#include "base/TraceLog.h"

std::unique_ptr<TSPThemes> Themes;

// ---- style ------------------------------------------------------------------------

TSPThemeControlStyle::TSPThemeControlStyle() { Font.Color = 0xCCCCCC; }
TSPThemeControlStyle::~TSPThemeControlStyle() = default;

// This setter and those down to SetOffTextColor call Changed even when the value is the same, so
// outside a bracket setting a field to its present value still rebuilds and notifies.
void TSPThemeControlStyle::SetTransparent(bool v) {
  Transparent = v;
  Changed();
}
void TSPThemeControlStyle::SetRepeatX(bool v) {
  RepeatX = v;
  Changed();
}
void TSPThemeControlStyle::SetRepeatY(bool v) {
  RepeatY = v;
  Changed();
}
void TSPThemeControlStyle::SetBorderShadow(uint32_t v) {
  BorderShadow = v;
  Changed();
}
void TSPThemeControlStyle::SetBorderHighlight(uint32_t v) {
  BorderHighlight = v;
  Changed();
}
void TSPThemeControlStyle::SetColor(uint32_t v) {
  Color = v;
  Changed();
}
void TSPThemeControlStyle::SetHAlign(int32_t v) {
  HAlign = v;
  Changed();
}
void TSPThemeControlStyle::SetVAlign(int32_t v) {
  VAlign = v;
  Changed();
}
void TSPThemeControlStyle::SetFrameCount(int32_t v) {
  FrameCount = v;
  Changed();
}
void TSPThemeControlStyle::SetOffTextColor(uint32_t v) {
  OffTextColor = v;
  Changed();
}
// From here on an equal value returns early, with no rebuild and no OnChange.
void TSPThemeControlStyle::SetXGradient(int16_t v) {
  if (XGradient == v) return;
  XGradient = v;
  Changed();
}
void TSPThemeControlStyle::SetBorderShade(int16_t v) {
  if (BorderShade == v) return;
  BorderShade = v;
  Changed();
}
void TSPThemeControlStyle::SetIgnorePicture(bool v) {
  if (IgnorePicture == v) return;
  IgnorePicture = v;
  Changed();
}

// Brackets nest: going from 2 to 1 Changed returns at once, going from 1 to 0 it rebuilds. The
// count stops at zero, so a call without a matching BeginUpdate cannot make it negative, but it
// still triggers Changed.
void TSPThemeControlStyle::EndUpdate() {
  if (UpdateCount_ > 0) --UpdateCount_;
  Changed();
}

// The image is rebuilt before OnChange runs, so a listener that draws at once sees the new
// picture.
void TSPThemeControlStyle::Changed() {
  if (UpdateCount_ != 0) return;
  BuildBitmap();
  if (OnChange) OnChange(*this);
}

namespace {

// The work images alive, by picture: a style whose picture another style
// already shows takes the same image instead of decoding again.
struct TWorkImageKey {
  // A copy of its own, because an entry can outlive the style whose picture it was made from.
  std::vector<uint8_t> Bytes;
  std::string Name;
  // Part of the key because the same bytes give different pixels with and without the transparent
  // colour.
  bool Keyed;
};

// Holds only weak references: the styles keep an image alive, and once the last holder lets go its
// entry is dead and waits for the next sweep in Add.
class TWorkImageCache {
 public:
  // The hash only narrows the search. Name, flag and the full bytes are compared as well, so two
  // pictures with equal hashes are never mixed up, and a match whose image has expired is passed
  // over.
  std::shared_ptr<const TPicture> Find(size_t hash, const TPictureData& picture, const std::string& name, bool keyed) {
    std::lock_guard<std::mutex> g(Lock_);
    auto [a, b] = Images_.equal_range(hash);
    for (auto it = a; it != b; ++it)
      if (it->second.first.Keyed == keyed && it->second.first.Name == name && it->second.first.Bytes == picture.Bytes)
        if (auto image = it->second.second.lock()) return image;
    return nullptr;
  }
  void Add(size_t hash, const TPictureData& picture, const std::string& name, bool keyed,
           const std::shared_ptr<const TPicture>& image) {
    std::lock_guard<std::mutex> g(Lock_);
    // Dead entries still hold their picture bytes, so they are dropped when the table reaches the
    // limit. The next limit is twice what survived, but at least 64: with 50 left it becomes 100,
    // with 10 left it stays 64. This keeps a table full of live images from being swept on every
    // Add.
    if (Images_.size() >= Sweep_) {
      std::erase_if(Images_, [](const auto& e) { return e.second.second.expired(); });
      Sweep_ = std::max<size_t>(64, 2 * Images_.size());
    }
    Images_.emplace(hash, std::make_pair(TWorkImageKey{picture.Bytes, name, keyed}, image));
  }

 private:
  std::mutex Lock_;
  std::unordered_multimap<size_t, std::pair<TWorkImageKey, std::weak_ptr<const TPicture>>> Images_;
  size_t Sweep_ = 64;
};

// A local static is built at the first call, so the cache exists however early the first style
// asks for an image.
TWorkImageCache& WorkImages() {
  static TWorkImageCache cache;
  return cache;
}

// Gives null when the picture cannot be decoded or has no pixels. The laying on white must come
// before the keying, since it would otherwise paint the pixels just made transparent white.
std::shared_ptr<const TPicture> MakeWorkImage(const TPictureData& picture, const std::string& name, bool keyed) {
  auto work = std::make_shared<TPicture>();
  if (!DecodeNamedPicture(name, picture.Bytes, *work) || work->Empty()) return nullptr;
  // The work image is opaque, as a 24-bit bitmap the picture was drawn into:
  // partly transparent pixels are laid on white.
  for (uint32_t& px : work->Pixels) {
    const uint32_t a = px >> 24;
    if (a == 0xFF) continue;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t c = (px >> shift) & 0xFF;
      // Blends one colour channel with white, and the 127 rounds to the nearest value. Black at
      // alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127; at alpha 0 any colour becomes 255.
      out |= ((c * a + 255 * (255 - a) + 127) / 255) << shift;
    }
    px = out;
  }
  if (keyed) {
    // The transparent colour of a bitmap is its bottom-left pixel.
    const uint32_t key = work->Pixel(0, work->Height - 1);
    // The key was copied out first, so clearing the corner pixel itself does not change the
    // comparison. The match is exact, and only the alpha byte is cleared; the colour bits stay.
    for (uint32_t& px : work->Pixels)
      if (px == key) px &= 0x00FFFFFFu;
  }
  return work;
}

}  // namespace

// The old image is dropped first, so an empty picture, an unknown picture name or a failed decode
// leaves the style with no work image rather than a stale one.
void TSPThemeControlStyle::BuildBitmap() {
  WorkBitmap_.reset();
  if (Picture.Empty() || !IsKnownPictureName(PictureName)) return;
  const size_t hash = std::hash<std::string_view>()(
      std::string_view(reinterpret_cast<const char*>(Picture.Bytes.data()), Picture.Bytes.size()));
  if ((WorkBitmap_ = WorkImages().Find(hash, Picture, PictureName, PictureTransparent))) return;
  WorkBitmap_ = MakeWorkImage(Picture, PictureName, PictureTransparent);
  // A failed decode is not remembered, so the next Changed outside a bracket tries it again.
  if (WorkBitmap_) WorkImages().Add(hash, Picture, PictureName, PictureTransparent, WorkBitmap_);
}

// Does not call Changed: the work image stays until the next rebuild, and no listener is told.
void TSPThemeControlStyle::Clear() {
  PictureName.clear();
  Picture = TPictureData{};
}

// Empties the bytes but keeps PictureName. Outside a bracket the work image goes too, as
// BuildBitmap stops at an empty picture.
void TSPThemeControlStyle::ResetPicture() {
  Picture = TPictureData{};
  Changed();
}

// A missing resource returns false before anything is touched, so the style keeps its present
// picture. The type becomes the extension of PictureName, which BuildBitmap checks and passes to
// the decoder.
bool TSPThemeControlStyle::LoadPictureResource(const std::string& resourceName, const std::string& resourceType) {
  std::unique_ptr<TMemoryStream> res = LoadResourceStream(resourceName);
  if (!res) return false;
  ResetPicture();
  Picture.Bytes = res->Bytes();
  PictureName = resourceName + "." + resourceType;
  Changed();
  return true;
}

// Bytes and name must change together, since the image is built from both; the bracket prevents a
// rebuild with only one of them new.
void TSPThemeControlStyle::LoadPictureBytes(std::vector<uint8_t> bytes, const std::string& name) {
  BeginUpdate();
  Picture.Bytes = std::move(bytes);
  PictureName = name;
  EndUpdate();
}

// The work image is not copied. EndUpdate builds it from the copied picture, and the cache hands
// back the source's image if that is still alive. OnChange and the update count stay this style's
// own, so its control hears of the change.
void TSPThemeControlStyle::Assign(const TSPThemeControlStyle& source) {
  if (&source == this) return;
  BeginUpdate();
  WorkBitmap_.reset();
  Picture = source.Picture;
  PictureName = source.PictureName;
  FrameCount = source.FrameCount;
  PictureTransparent = source.PictureTransparent;
  RepeatX = source.RepeatX;
  RepeatY = source.RepeatY;
  SplitMode = source.SplitMode;
  Font = source.Font;
  Transparent = source.Transparent;
  Color = source.Color;
  OffTextColor = source.OffTextColor;
  BorderWidth = source.BorderWidth;
  BorderHighlight = source.BorderHighlight;
  BorderShadow = source.BorderShadow;
  HAlign = source.HAlign;
  VAlign = source.VAlign;
  XGradient = source.XGradient;
  BorderShade = source.BorderShade;
  EndUpdate();
}

// ---- controls ----------------------------------------------------------------------

namespace {

struct TStateDefaults {
  uint32_t Color;
  int8_t BorderWidth;
  uint32_t Highlight;
  uint32_t Shadow;
  // Null leaves the style's font as it is, and the three font fields below are then ignored.
  const char* FontName;
  int16_t FontSize;
  uint8_t FontStyle;
  uint32_t FontColor;
  bool Transparent;
  bool PictureTransparent;
  int32_t HAlign;
  int32_t VAlign;
};

// Writes the font directly, without Changed, so callers do it inside an update bracket whose end
// brings the rebuild.
void ApplyFont(TSPThemeControlStyle& st, const char* name, int16_t size, uint8_t style, uint32_t color) {
  st.Font.Name = name;
  st.Font.Size = size;
  st.Font.Style = style;
  st.Font.Color = color;
}

// The fields the knob, slider, switch and meter rows all set.
void Apply(TSPThemeControlStyle& st, const TStateDefaults& d) {
  st.BeginUpdate();
  st.SetColor(d.Color);
  st.BorderWidth = d.BorderWidth;
  st.SetBorderHighlight(d.Highlight);
  st.SetBorderShadow(d.Shadow);
  if (d.FontName) ApplyFont(st, d.FontName, d.FontSize, d.FontStyle, d.FontColor);
  st.SetTransparent(d.Transparent);
  st.SetPictureTransparent(d.PictureTransparent);
  st.SetHAlign(d.HAlign);
  st.SetVAlign(d.VAlign);
  st.EndUpdate();
}

}  // namespace

// Both hooks capture this control's address, so the object must stay where it was created. The
// lists keep controls through unique_ptr, which lets their vectors grow without moving a control.
TSPThemeControl::TSPThemeControl(TSPTheme* /*owner: not kept*/) {
  Background.OnChange = [this](TSPThemeControlStyle&) { Update(); };
  Foreground.OnChange = [this](TSPThemeControlStyle&) { Update(); };
}

// The styles are members and are destroyed after this body; with the hooks cleared they cannot
// call back into a control that is already going away.
TSPThemeControl::~TSPThemeControl() {
  Background.OnChange = nullptr;
  Foreground.OnChange = nullptr;
}

// Opens a bracket on both styles, so alignment can be changed for a while without a rebuild or a
// notice. RestoreAlign must follow to close it. There is one saved pair for each style, so a
// second SaveAlign before that overwrites the first.
void TSPThemeControl::SaveAlign() {
  for (TSPThemeControlStyle* st : {&Background, &Foreground}) {
    st->BeginUpdate();
    st->SavedHAlign = st->HAlign;
    st->SavedVAlign = st->VAlign;
  }
}

void TSPThemeControl::RestoreAlign() {
  for (TSPThemeControlStyle* st : {&Background, &Foreground}) {
    // Lower the count without Changed: nothing is rebuilt for the temporary change.
    if (st->UpdateCount_ > 0) --st->UpdateCount_;
    st->HAlign = st->SavedHAlign;
    st->VAlign = st->SavedVAlign;
  }
}

// Works on the fields directly, so no OnChange fires. FrameCount ends at -1, not at the 1 that
// SetBaseDefaults gives.
void TSPThemeControl::ClearStyles() {
  for (TSPThemeControlStyle* st : {&Background, &Foreground}) {
    st->FreeWorkBitmap();
    st->Picture = TPictureData{};
    st->FrameCount = -1;
    st->PictureName.clear();
  }
}

// Only the name and the pictures go; colours, fonts, borders and alignment stay.
void TSPThemeControl::Clear() {
  Name.clear();
  Background.Clear();
  Foreground.Clear();
}

void TSPThemeControl::Update() { Changed(); }

// The common starting point: the SetDefaults of the kinds call this first and then override what
// differs, so whatever they leave out keeps the value from here.
void TSPThemeControl::SetBaseDefaults() {
  Background.BeginUpdate();
  Background.SetColor(0x555555);
  Background.SetOffTextColor(0);
  Background.BorderWidth = 1;
  Background.SetBorderHighlight(0);
  Background.SetBorderShadow(0);
  ApplyFont(Background, "Arial", 8, 0, 0xCCCCCC);
  Background.SetTransparent(false);
  Background.SetPictureTransparent(false);
  Background.SetFrameCount(1);
  Background.SetHAlign(1);
  Background.SetVAlign(0);
  Background.EndUpdate();

  Foreground.BeginUpdate();
  Foreground.SetColor(0x999999);
  Foreground.SetOffTextColor(0);
  Foreground.BorderWidth = 2;
  Foreground.SetBorderHighlight(0xAAAAAA);
  Foreground.SetBorderShadow(0x222222);
  ApplyFont(Foreground, "Small Fonts", 7, 0, 0xCCCCCC);
  Foreground.SetTransparent(false);
  Foreground.SetPictureTransparent(false);
  Foreground.SetFrameCount(1);
  Foreground.SetHAlign(1);
  Foreground.SetVAlign(0);
  Foreground.EndUpdate();

  // The picture goes after the brackets have closed, so BuildBitmap is called by hand. With an
  // empty picture it just lets the work image go, and OnChange is not called again.
  for (TSPThemeControlStyle* st : {&Background, &Foreground}) {
    st->Picture = TPictureData{};
    st->BuildBitmap();
  }
}

void TSPThemeControl::SetDefaults() { SetBaseDefaults(); }

void TSPThemeControl::Assign(const TSPThemeControl& source) {
  if (&source == this) return;
  Background.Assign(source.Background);
  Foreground.Assign(source.Foreground);
  // Copied last, so the notices sent by the two style copies go out while this control still has
  // its old name.
  Name = source.Name;
}

// Creation order as the kinds were always built: the defaults are set while
// the fader's own fields are still zero, so a new fader carries the knob
// defaults in its styles while IsSlider reads 1.
TSPThemeFader::TSPThemeFader(TSPTheme* owner) : TSPThemeControl(owner) {
  SetDefaults();
  IsSlider = true;
  Horizontal = false;
  PointerKind = 1;
  PointerWidth = 2;
  PointerColor = 0xFFFFFF;
}

// Makes a new fader with default values and no owner; nothing is copied from this one, which takes
// a separate Assign.
std::unique_ptr<TSPThemeControl> TSPThemeFader::CreateSame() const { return std::make_unique<TSPThemeFader>(); }

void TSPThemeFader::SetDefaults() {
  SetBaseDefaults();
  // The branches differ mainly in the foreground: the first gives an opaque 0xFFFFFF, the slider
  // branch a transparent 0x999999. As the constructor sets IsSlider afterwards, a later
  // SetDefaults on the same fader takes the slider branch.
  if (!IsSlider) {
    Apply(Background, {0x555555, 1, 0x777777, 0, "Arial", 8, 0, 0xCCCCCC, true, true, 1, 0});
    Apply(Foreground, {0xFFFFFF, 1, 0xAAAAAA, 0x222222, "Small Fonts", 7, 0, 0xCCCCCC, false, true, 1, 2});
  } else {
    Apply(Background, {0x555555, 1, 0, 0, "Arial", 8, 0, 0xCCCCCC, true, true, 1, 0});
    Apply(Foreground, {0x999999, 1, 0xAAAAAA, 0x222222, "Small Fonts", 7, 0, 0xCCCCCC, true, true, 1, 2});
  }
}

void TSPThemeFader::Assign(const TSPThemeControl& source) {
  TSPThemeControl::Assign(source);
  // A source of another kind still gives its name and both styles, while the fader's own fields
  // keep their values.
  if (const auto* f = dynamic_cast<const TSPThemeFader*>(&source)) {
    Horizontal = f->Horizontal;
    IsSlider = f->IsSlider;
    PointerKind = f->PointerKind;
    PointerColor = f->PointerColor;
    PointerWidth = f->PointerWidth;
  }
}

TSPThemeVUMeter::TSPThemeVUMeter(TSPTheme* owner) : TSPThemeControl(owner) { SetDefaults(); }

std::unique_ptr<TSPThemeControl> TSPThemeVUMeter::CreateSame() const { return std::make_unique<TSPThemeVUMeter>(); }

// The rows below pass no font name, so the meter keeps the base fonts, Arial 8 behind and Small
// Fonts 7 in front.
void TSPThemeVUMeter::SetDefaults() {
  SetBaseDefaults();
  Apply(Background, {0, 1, 0x444444, 0x444444, nullptr, 0, 0, 0, true, true, 1, 0});
  Apply(Foreground, {0x00FF00, 0, 0, 0, nullptr, 0, 0, 0, true, true, 1, 2});
}

void TSPThemeVUMeter::Assign(const TSPThemeControl& source) {
  TSPThemeControl::Assign(source);
  if (const auto* m = dynamic_cast<const TSPThemeVUMeter*>(&source)) {
    IsLed = m->IsLed;
    Horizontal = m->Horizontal;
  }
}

template <>
void TSPThemeSwitch::SetDefaults() {
  SetBaseDefaults();
  Apply(Background, {0, 1, 0x777777, 0x777777, "Arial", 8, 0, 0xCCCCCC, true, true, 1, 0});
  // VAlign is passed back in unchanged: SetBaseDefaults has just set it to 0, and the row must
  // supply some value.
  Apply(Foreground, {0x00FF00, 1, 0, 0x777777, "Arial", 8, fsBold | fsUnderline, 0xCCCCCC, true, true, 2,
                     Foreground.VAlign});
}

template <>
void TSPThemeLabel::SetDefaults() {
  SetBaseDefaults();
  Background.BeginUpdate();
  Background.SetColor(0xD2D2D2);
  Background.BorderWidth = 1;
  Background.SetBorderShadow(0);
  Background.SetBorderHighlight(0x333333);
  Background.SetTransparent(false);
  Background.SetPictureTransparent(false);
  Background.EndUpdate();
  // The fields not set here, such as the border colours and the Transparent flag, keep their base
  // values.
  Foreground.BeginUpdate();
  Foreground.BorderWidth = 0;
  Foreground.SetColor(0xFFFFFF);
  ApplyFont(Foreground, "Arial", 10, fsBold, 0x444444);
  Foreground.SetHAlign(1);
  Foreground.SetVAlign(1);
  Foreground.EndUpdate();
}

template <>
void TSPThemeSurface::SetDefaults() {
  SetBaseDefaults();
  Background.BeginUpdate();
  Background.SetBorderHighlight(0xDDDDDD);
  Background.SetBorderShadow(0xBBBBBB);
  Background.SetColor(0xCCCCCC);
  Background.BorderWidth = 1;
  Background.SetTransparent(false);
  Background.SetPictureTransparent(false);
  Background.EndUpdate();
  Foreground.BeginUpdate();
  Foreground.SetHAlign(0);
  Foreground.SetVAlign(0);
  ApplyFont(Foreground, "Arial", 10, fsBold, 0x444444);
  Foreground.BorderWidth = 0;
  // Unlike the label's, this foreground is transparent, so 0x333333 is stored as its colour while
  // the flag is on.
  Foreground.SetTransparent(true);
  Foreground.SetColor(0x333333);
  Foreground.EndUpdate();
}

template <>
void TSPThemeValueEdit::SetDefaults() {
  SetBaseDefaults();
  Apply(Background, {0xFFFFFF, 0, 0, 0, "Arial", 8, 0, 0, false, false, 1, 0});
  Apply(Foreground, {0xEEEEEE, 0, 0xAAAAAA, 0x222222, "Small Fonts", 7, 0, 0, false, false, 1, 1});
  // Apply has closed its bracket by now, so unless a caller holds another one open, this call and
  // those in the loop each run Changed by themselves.
  Foreground.SetOffTextColor(0xEEEEEE);
  for (TSPThemeControlStyle* st : {&Background, &Foreground}) {
    st->SetFrameCount(1);
    st->ResetPicture();
  }
}

// Scope, envelope and button have no values of their own and keep the base defaults.
template <>
void TSPThemeScope::SetDefaults() {
  SetBaseDefaults();
}
template <>
void TSPThemeEnvelope::SetDefaults() {
  SetBaseDefaults();
}
template <>
void TSPThemeButton::SetDefaults() {
  SetBaseDefaults();
}

// ---- lists -------------------------------------------------------------------------

namespace {

// The switch has no default label, so a compiler that checks enum switches can point out a kind
// added without a case here. A value outside the enum gives null, which Append refuses.
std::unique_ptr<TSPThemeControl> NewControl(TSPThemeKind kind, TSPTheme* owner) {
  switch (kind) {
    case TSPThemeKind::Fader: return std::make_unique<TSPThemeFader>(owner);
    case TSPThemeKind::VUMeter: return std::make_unique<TSPThemeVUMeter>(owner);
    case TSPThemeKind::Switch: return std::make_unique<TSPThemeSwitch>(owner);
    case TSPThemeKind::Label: return std::make_unique<TSPThemeLabel>(owner);
    case TSPThemeKind::Scope: return std::make_unique<TSPThemeScope>(owner);
    case TSPThemeKind::Envelope: return std::make_unique<TSPThemeEnvelope>(owner);
    case TSPThemeKind::Button: return std::make_unique<TSPThemeButton>(owner);
    case TSPThemeKind::ValueEdit: return std::make_unique<TSPThemeValueEdit>(owner);
    case TSPThemeKind::Surface: return std::make_unique<TSPThemeSurface>(owner);
  }
  return nullptr;
}

}  // namespace

TSPThemeControl* TSPThemeControlList::Get(int index) const {
  return index >= 0 && index < Count() ? Items_[static_cast<size_t>(index)].get() : nullptr;
}

// An index past the end wraps round, a negative one mostly does not. With 5 items, 7 gives item 2
// and -1 gives null, but -5 leaves remainder 0 and gives item 0.
TSPThemeControl* TSPThemeControlList::GetWrapped(int index) const {
  const int n = Count();
  if (n == 0) return nullptr;
  if (index >= 0 && index < n) return Items_[static_cast<size_t>(index)].get();
  const int r = index % n;  // truncating: keeps the index's sign
  return r >= 0 ? Items_[static_cast<size_t>(r)].get() : nullptr;
}

// The new item is not in the list yet, which lets LoadFromStream drop a half-read record.
std::unique_ptr<TSPThemeControl> TSPThemeControlList::NewItem() const { return NewControl(Kind_, Owner_); }

TSPThemeControl* TSPThemeControlList::Create() { return Append(NewItem()); }

// Takes ownership either way: an item of the wrong kind is freed on return and null comes back.
// The returned pointer stays valid while the list grows, until that item is removed.
TSPThemeControl* TSPThemeControlList::Append(std::unique_ptr<TSPThemeControl> item) {
  if (!item || item->Kind() != Kind_) return nullptr;
  Items_.push_back(std::move(item));
  return Items_.back().get();
}

void TSPThemeControlList::Delete(int index) {
  if (index >= 0 && index < Count()) Items_.erase(Items_.begin() + index);
}

// Adds copies behind the items already here, so a caller that wants an exact copy clears the list
// first, as TSPTheme::Assign does.
void TSPThemeControlList::AssignItems(const TSPThemeControlList& source) {
  if (&source == this) return;
  for (const auto& item : source.Items_) Create()->Assign(*item);
}

// The callback and the index are captured by value, so the entries do not depend on the caller's
// variables. The index is the position at fill time; after a Delete an old menu may point at
// another item.
void TSPThemeControlList::FillMenu(TMenuModel& menu, int selectedIndex,
                                   const std::function<void(int)>& onClick) const {
  for (int i = 0; i < Count(); ++i)
    menu.AddCheck(Items_[static_cast<size_t>(i)]->Name, i == selectedIndex, [onClick, i] {
      if (onClick) onClick(i);
    });
}

// ---- themes ------------------------------------------------------------------------

TSPTheme::TSPTheme() = default;
TSPTheme::~TSPTheme() = default;

// Empties the lists but leaves the theme's name.
void TSPTheme::Clear() {
  for (TSPThemeControlList* l : ListsInFileOrder()) l->Clear();
}

void TSPTheme::Assign(const TSPTheme& source) {
  if (&source == this) return;
  Clear();
  Name = source.Name;
  std::vector<TSPThemeControlList*> mine = ListsInFileOrder();
  std::vector<const TSPThemeControlList*> theirs = source.ListsInFileOrder();
  // Lists are paired by position, which is right only while both versions of ListsInFileOrder name
  // them in the same order.
  for (size_t i = 0; i < mine.size(); ++i) mine[i]->AssignItems(*theirs[i]);
}

// The editor's numbering is not the file order: Switches is 6 here but at index 8 in the file.
// Scopes and Envelopes have no editor number, so they cannot be reached this way.
TSPThemeControlList* TSPTheme::ListOfEditorKind(int kind) {
  switch (kind) {
    case 0: return &VertSliders;
    case 1: return &HorzSliders;
    case 2: return &Knobs;
    case 3: return &Leds;
    case 4: return &VertMeters;
    case 5: return &HorzMeters;
    case 6: return &Switches;
    case 7: return &Labels;
    case 8: return &Surfaces;
    case 9: return &ValueEdits;
    case 10: return &Buttons;
    default: return nullptr;
  }
}

// The order is part of the file format. Records up to version 1 hold just the first nine lists,
// Switches being the last, so inserting or moving a list would make stored skins load into the
// wrong ones. The const version below must match.
std::vector<TSPThemeControlList*> TSPTheme::ListsInFileOrder() {
  return {&VertSliders, &HorzSliders, &Knobs,    &Leds,      &VertMeters, &HorzMeters, &Labels,
          &Surfaces,    &Switches,    &Scopes,   &Envelopes, &Buttons,    &ValueEdits};
}

std::vector<const TSPThemeControlList*> TSPTheme::ListsInFileOrder() const {
  return {&VertSliders, &HorzSliders, &Knobs,    &Leds,      &VertMeters, &HorzMeters, &Labels,
          &Surfaces,    &Switches,    &Scopes,   &Envelopes, &Buttons,    &ValueEdits};
}

TSPTheme* TSPThemes::GetAItem(int index) const {
  if (index >= 0 && index < Count()) return Items_[static_cast<size_t>(index)].get();
  // Reached from paint code: a line in the trace log, once for each index, never a box.
  constexpr size_t kMaxLogged = 64;
  // The size is tested before the insert, so after 64 different bad indices nothing more is stored
  // or logged, and paint code with a changing bad index cannot fill the log.
  if (LoggedBadIndices_.size() < kMaxLogged && LoggedBadIndices_.insert(index).second)
    TraceLog("EXCEPTION in  TSPThemes.GetAItem() - Index = " + std::to_string(index));
  return nullptr;
}

TSPTheme* TSPThemes::Add(std::unique_ptr<TSPTheme> theme) {
  if (!theme) return nullptr;
  Items_.push_back(std::move(theme));
  return Items_.back().get();
}

TSPTheme* TSPThemes::AddFromFile(const std::string& fileName) {
  auto theme = std::make_unique<TSPTheme>();
  // Loaded before it is added, so when reading throws, the list is unchanged and the partly read
  // theme is freed.
  theme->LoadFromFile(fileName);
  return Add(std::move(theme));
}

// Entries are known by tag, not index: with baseTag 100 the third theme has tag 102, which is
// compared with selectedTag and passed to onClick. The caller subtracts baseTag to get the index
// back.
void TSPThemes::FillMenu(TMenuModel& menu, int baseTag, int selectedTag,
                         const std::function<void(int)>& onClick) const {
  for (int i = 0; i < Count(); ++i) {
    const TSPTheme* theme = GetAItem(i);
    if (!theme) continue;
    const int tag = baseTag + i;
    menu.AddCheck(theme->Name, tag == selectedTag, [onClick, tag] {
      if (onClick) onClick(tag);
    });
  }
}
