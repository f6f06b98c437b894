#pragma once
// Skins of the card editors: a theme is a named set of style lists, one list
// per kind of panel control; a style holds two drawing states. Panel controls
// keep only indices (theme, style) and look the style up on every paint.
// The record and file format is in SkinFile.cpp, drawing in ui/gui.
//
// Everything belongs to the GUI thread. Colours are 0x00BBGGRR.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/FontStyle.h"
#include "base/MenuModel.h"
#include "base/PictureFontBlocks.h"
#include "base/Streams.h"
#include "ui/PictureDecoder.h"

class TSPTheme;
class TSPThemeControl;

// The version a theme record is written with; readers take 1 to 4.
constexpr uint32_t kSPThemeVersion = 4;

// One drawing state of a style.
class TSPThemeControlStyle {
 public:
  TSPThemeControlStyle();
  virtual ~TSPThemeControlStyle();
  TSPThemeControlStyle(const TSPThemeControlStyle&) = delete;
  TSPThemeControlStyle& operator=(const TSPThemeControlStyle&) = delete;

  // Fields may be read directly; change them through the setters so the work
  // image follows (BorderWidth is written directly).
  bool Transparent = false;  // no fill and no picture, only the border
  bool RepeatX = false;      // tile the picture
  bool RepeatY = false;
  int8_t BorderWidth = 1;  // one-pixel rings; 0 or less draws none
  uint32_t BorderShadow = 0x444444;     // bottom and right edges
  uint32_t BorderHighlight = 0x666666;  // top and left edges
  uint32_t Color = 0x555555;            // fill
  TFontData Font;                       // colour 0xCCCCCC at creation
  TPictureData Picture;                 // the picture file's bytes, as loaded
  int32_t HAlign = 0;                   // 0 left, 1 centre, 2 right
  int32_t VAlign = 0;                   // 0 top, 1 middle, 2 bottom
  int32_t SavedHAlign = 0;              // kept by SaveAlign
  int32_t SavedVAlign = 0;
  int32_t FrameCount = 0;  // frames in a picture strip; below 2 a single picture
  bool PictureTransparent = false;  // the work image's transparent colour shows through
  int32_t SplitMode = 0;  // 0 none, 1 quarters, 2 left/right halves, 3 top/bottom halves
  std::function<void(TSPThemeControlStyle&)> OnChange;  // the owning control's Update
  std::string PictureName;    // resource name + "." + type, or a file name; its extension names the format
  uint32_t OffTextColor = 0;  // value text of a control that is off
  int16_t XGradient = 0;      // fill shade in percent; 0 a plain fill
  int16_t BorderShade = 0;    // non-zero: border colours derive from Color
  bool IgnorePicture = false;  // paint without the picture, keep its size

  void SetTransparent(bool v);
  void SetRepeatX(bool v);
  void SetRepeatY(bool v);
  void SetBorderShadow(uint32_t v);
  void SetBorderHighlight(uint32_t v);
  void SetColor(uint32_t v);
  void SetHAlign(int32_t v);
  void SetVAlign(int32_t v);
  void SetFrameCount(int32_t v);
  void SetOffTextColor(uint32_t v);
  // These three notify only when the value differs.
  void SetXGradient(int16_t v);
  void SetBorderShade(int16_t v);
  void SetIgnorePicture(bool v);
  // These three only store.
  void SetPictureTransparent(bool v) { PictureTransparent = v; }
  void SetSplitMode(int32_t v) { SplitMode = v; }
  void SetPictureName(const std::string& v) { PictureName = v; }
  // Font changes (no notification; the font is not part of the work image).
  void SetFont(const TFontData& font) { Font = font; }

  void BeginUpdate() { ++UpdateCount_; }
  void EndUpdate();
  // Nothing while an update is open; otherwise rebuilds the work image and calls OnChange.
  void Changed();
  // The work image from Picture and PictureName: decoded in memory by the
  // name's extension (an unknown one keeps the bytes and draws nothing), laid
  // on white, and with PictureTransparent the bottom-left pixel's colour
  // becomes alpha 0 wherever it occurs. Styles holding the same picture share
  // one image (the built-in themes use each picture many times).
  virtual void BuildBitmap();
  // PictureName empty and an empty picture, without Changed; the old work image stays.
  virtual void Clear();
  void FreeWorkBitmap() { WorkBitmap_.reset(); }
  // An empty picture, then Changed.
  void ResetPicture();
  // Picture and name from a registered resource (base/ResourceRegistry.h);
  // false and no change when it is missing or empty.
  bool LoadPictureResource(const std::string& resourceName, const std::string& resourceType);
  // Picture and name from file bytes (the editor's picture button); then Changed.
  void LoadPictureBytes(std::vector<uint8_t> bytes, const std::string& name);
  void Assign(const TSPThemeControlStyle& source);  // all but IgnorePicture
  int32_t GetFrameCount() const { return FrameCount; }

  // Null when the style draws without a picture.
  const TPicture* WorkBitmap() const { return WorkBitmap_.get(); }
  int WorkWidth() const { return WorkBitmap_ ? WorkBitmap_->Width : 0; }
  int WorkHeight() const { return WorkBitmap_ ? WorkBitmap_->Height : 0; }
  int UpdateCount() const { return UpdateCount_; }

  // The style-state block of the skin record (SkinFile.cpp).
  void SaveToStream(TStream& s) const;
  void LoadFromStream(TStream& s, uint32_t version);

 private:
  friend class TSPThemeControl;  // SaveAlign/RestoreAlign move the update count without Changed
  int32_t UpdateCount_ = 0;
  // Shared with every style that holds the same picture bytes, name and keying.
  std::shared_ptr<const TPicture> WorkBitmap_;
};

// The kinds of style; a list holds one kind.
enum class TSPThemeKind { Fader, VUMeter, Switch, Label, Scope, Envelope, Button, ValueEdit, Surface };

// One named style of a control kind.
class TSPThemeControl {
 public:
  virtual ~TSPThemeControl();
  TSPThemeControl(const TSPThemeControl&) = delete;
  TSPThemeControl& operator=(const TSPThemeControl&) = delete;

  std::string Name;
  TSPThemeControlStyle Background;  // normal/off state; its font is the caption font
  TSPThemeControlStyle Foreground;  // on state, thumb, lit part, value display; its font is the value font

  virtual TSPThemeKind Kind() const = 0;
  // A new style of the same kind with default values (not a copy).
  virtual std::unique_ptr<TSPThemeControl> CreateSame() const = 0;

  void SetName(const std::string& text) { Name = text; }
  // Bracket a temporary alignment change of both styles (no OnChange, no rebuild).
  void SaveAlign();
  void RestoreAlign();
  virtual void ClearStyles();  // no pictures, FrameCount -1, names cleared
  virtual void Clear();        // Name and both styles' pictures
  virtual void Update();       // either style's OnChange; calls Changed
  virtual void SetDefaults();
  virtual void Changed() {}
  virtual void LoadFromStream(TStream& s, uint32_t version);
  virtual void SaveToStream(TStream& s) const;
  virtual void Assign(const TSPThemeControl& source);

 protected:
  // Kinds call SetDefaults themselves, with their own fields as they are then.
  explicit TSPThemeControl(TSPTheme* owner);
  // The base defaults of both styles, which every kind's SetDefaults starts from.
  void SetBaseDefaults();
};

// Knobs and sliders.
class TSPThemeFader : public TSPThemeControl {
 public:
  explicit TSPThemeFader(TSPTheme* owner = nullptr);
  bool Horizontal = false;
  int32_t PointerKind = 0;  // 0 a dot, 1 a line, 2 none
  bool IsSlider = false;    // 1 slider, 0 knob
  int32_t PointerWidth = 0;
  uint32_t PointerColor = 0;

  TSPThemeKind Kind() const override { return TSPThemeKind::Fader; }
  std::unique_ptr<TSPThemeControl> CreateSame() const override;
  void SetDefaults() override;  // the knob or the slider row by IsSlider
  void LoadFromStream(TStream& s, uint32_t version) override;
  void SaveToStream(TStream& s) const override;
  void Assign(const TSPThemeControl& source) override;
};

// Meters and LEDs.
class TSPThemeVUMeter : public TSPThemeControl {
 public:
  explicit TSPThemeVUMeter(TSPTheme* owner = nullptr);
  bool IsLed = false;
  bool Horizontal = false;

  TSPThemeKind Kind() const override { return TSPThemeKind::VUMeter; }
  std::unique_ptr<TSPThemeControl> CreateSame() const override;
  void SetDefaults() override;
  void LoadFromStream(TStream& s, uint32_t version) override;
  void SaveToStream(TStream& s) const override;
  void Assign(const TSPThemeControl& source) override;
};

// The kinds without fields of their own differ by their defaults.
template <TSPThemeKind K>
class TSPThemePlainControl : public TSPThemeControl {
 public:
  explicit TSPThemePlainControl(TSPTheme* owner = nullptr) : TSPThemeControl(owner) { SetDefaults(); }
  TSPThemeKind Kind() const override { return K; }
  std::unique_ptr<TSPThemeControl> CreateSame() const override {
    return std::make_unique<TSPThemePlainControl<K>>();
  }
  void SetDefaults() override;
};
using TSPThemeSwitch = TSPThemePlainControl<TSPThemeKind::Switch>;
using TSPThemeLabel = TSPThemePlainControl<TSPThemeKind::Label>;
using TSPThemeScope = TSPThemePlainControl<TSPThemeKind::Scope>;
using TSPThemeEnvelope = TSPThemePlainControl<TSPThemeKind::Envelope>;
using TSPThemeButton = TSPThemePlainControl<TSPThemeKind::Button>;
using TSPThemeValueEdit = TSPThemePlainControl<TSPThemeKind::ValueEdit>;
using TSPThemeSurface = TSPThemePlainControl<TSPThemeKind::Surface>;
template <> void TSPThemeSwitch::SetDefaults();
template <> void TSPThemeLabel::SetDefaults();
template <> void TSPThemeScope::SetDefaults();
template <> void TSPThemeEnvelope::SetDefaults();
template <> void TSPThemeButton::SetDefaults();
template <> void TSPThemeValueEdit::SetDefaults();
template <> void TSPThemeSurface::SetDefaults();

// An owned list of styles of one kind.
class TSPThemeControlList {
 public:
  TSPThemeControlList(TSPTheme* owner, TSPThemeKind kind) : Owner_(owner), Kind_(kind) {}
  virtual ~TSPThemeControlList() = default;
  TSPThemeControlList(const TSPThemeControlList&) = delete;
  TSPThemeControlList& operator=(const TSPThemeControlList&) = delete;

  int Count() const { return static_cast<int>(Items_.size()); }
  // Null outside 0..Count-1.
  TSPThemeControl* Get(int index) const;
  // The style a panel control uses: an index past the end wraps (truncating
  // remainder); an empty list or a negative remainder gives null.
  TSPThemeControl* GetWrapped(int index) const;
  TSPTheme* Owner() const { return Owner_; }
  TSPThemeKind Kind() const { return Kind_; }

  // A new style of this list's kind with its defaults, not yet in the list.
  std::unique_ptr<TSPThemeControl> NewItem() const;
  // The same, appended.
  TSPThemeControl* Create();
  // Appends; the style must be of this list's kind (else refused, null).
  TSPThemeControl* Append(std::unique_ptr<TSPThemeControl> item);
  void Delete(int index);
  virtual void Clear() { Items_.clear(); }
  // Appends a copy of each of source's styles (does not clear first).
  void AssignItems(const TSPThemeControlList& source);
  // One item per style: caption the name, checked at selectedIndex; onClick gets the index.
  void FillMenu(TMenuModel& menu, int selectedIndex, const std::function<void(int)>& onClick) const;

  // The list block of the skin record (SkinFile.cpp).
  void LoadFromStream(TStream& s, uint32_t version);
  void SaveToStream(TStream& s) const;

 protected:
  TSPTheme* Owner_;
  TSPThemeKind Kind_;
  std::vector<std::unique_ptr<TSPThemeControl>> Items_;
};

// A list that hands out its own item class.
template <class T, TSPThemeKind K>
class TSPThemeControlListOf : public TSPThemeControlList {
 public:
  explicit TSPThemeControlListOf(TSPTheme* owner) : TSPThemeControlList(owner, K) {}
  T* Get(int index) const { return static_cast<T*>(TSPThemeControlList::Get(index)); }
  T* GetWrapped(int index) const { return static_cast<T*>(TSPThemeControlList::GetWrapped(index)); }
  T* Add() { return static_cast<T*>(TSPThemeControlList::Create()); }
};
using TSPThemeFaders = TSPThemeControlListOf<TSPThemeFader, TSPThemeKind::Fader>;
using TSPThemeVUMeters = TSPThemeControlListOf<TSPThemeVUMeter, TSPThemeKind::VUMeter>;
using TSPThemeSwitches = TSPThemeControlListOf<TSPThemeSwitch, TSPThemeKind::Switch>;
using TSPThemeLabels = TSPThemeControlListOf<TSPThemeLabel, TSPThemeKind::Label>;
using TSPThemeSurfaces = TSPThemeControlListOf<TSPThemeSurface, TSPThemeKind::Surface>;
using TSPThemeButtons = TSPThemeControlListOf<TSPThemeButton, TSPThemeKind::Button>;
using TSPThemeEnvelopes = TSPThemeControlListOf<TSPThemeEnvelope, TSPThemeKind::Envelope>;
using TSPThemeValueEdits = TSPThemeControlListOf<TSPThemeValueEdit, TSPThemeKind::ValueEdit>;
using TSPThemeScopes = TSPThemeControlListOf<TSPThemeScope, TSPThemeKind::Scope>;

// The skin editor's kind indices (0..10) and captions.
constexpr int kSPThemeEditorKinds = 11;

class TSPTheme {
 public:
  TSPTheme();
  ~TSPTheme();
  TSPTheme(const TSPTheme&) = delete;
  TSPTheme& operator=(const TSPTheme&) = delete;

  std::string Name;
  TSPThemeSwitches Switches{this};
  TSPThemeFaders HorzSliders{this};
  TSPThemeFaders Knobs{this};
  TSPThemeFaders VertSliders{this};
  TSPThemeLabels Labels{this};
  TSPThemeVUMeters HorzMeters{this};
  TSPThemeVUMeters Leds{this};
  TSPThemeVUMeters VertMeters{this};
  TSPThemeSurfaces Surfaces{this};
  TSPThemeButtons Buttons{this};
  TSPThemeEnvelopes Envelopes{this};
  TSPThemeValueEdits ValueEdits{this};
  TSPThemeScopes Scopes{this};

  void SetName(const std::string& text) { Name = text; }
  void Clear();  // every list
  // Clear, the name, then a copy of each of source's styles.
  void Assign(const TSPTheme& source);

  // The list of an editor kind index: 0 VertSliders, 1 HorzSliders, 2 Knobs,
  // 3 Leds, 4 VertMeters, 5 HorzMeters, 6 Switches, 7 Labels, 8 Surfaces,
  // 9 ValueEdits, 10 Buttons; null otherwise.
  TSPThemeControlList* ListOfEditorKind(int kind);
  // The thirteen lists in the order of the record.
  std::vector<TSPThemeControlList*> ListsInFileOrder();
  std::vector<const TSPThemeControlList*> ListsInFileOrder() const;

  // The record "SPTT" (SkinFile.cpp). Reading appends to the lists (pass a
  // fresh theme). Another tag leaves the theme and the 4 bytes consumed.
  // A truncated or lying record throws EStreamError; the styles read so far stay.
  void ReadFromStream(TStream& s);
  void WriteToStream(TStream& s) const;
  // Throws EStreamError (naming the file) when it cannot be read or written;
  // saving goes through the safe writer, so a failed save keeps the old file.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
};

// A list of owned themes.
class TSPThemes {
 public:
  TSPThemes() = default;
  TSPThemes(const TSPThemes&) = delete;
  TSPThemes& operator=(const TSPThemes&) = delete;

  int Count() const { return static_cast<int>(Items_.size()); }
  // Null outside 0..Count-1; the first time for each bad index it writes
  // "EXCEPTION in  TSPThemes.GetAItem() - Index = <n>" to the trace log.
  TSPTheme* GetAItem(int index) const;
  TSPTheme* Add(std::unique_ptr<TSPTheme> theme);
  // A new theme loaded from the file, appended (a file that is no skin gives
  // an empty unnamed theme). Throws EStreamError and appends nothing when the
  // file cannot be read or its record is broken.
  TSPTheme* AddFromFile(const std::string& fileName);
  // One item per theme: caption its name, onClick gets baseTag + index,
  // checked when baseTag + index equals selectedTag.
  void FillMenu(TMenuModel& menu, int baseTag, int selectedTag, const std::function<void(int)>& onClick) const;
  void Clear() { Items_.clear(); }

 private:
  std::vector<std::unique_ptr<TSPTheme>> Items_;
  mutable std::set<int> LoggedBadIndices_;
};

// The one global list of the built-in themes: created and filled by the
// start-up units, freed at shut-down; null before and after.
extern std::unique_ptr<TSPThemes> Themes;

// The skinned popups' value menus: (text, value) pairs.
struct TStrValue {
  std::string Text;
  int32_t Value = 0;
};
using TStrValueList = std::vector<TStrValue>;
