/*
 * Embeds the GIF files of the skin in the program and lists them by resource name, start address
 * and size. One macro list of names is expanded three times: into assembler blocks that include
 * the files, into declarations of the labels around each file, and into the table that
 * BuiltInSkinPictures returns. The sizes come from the distance between a picture's two labels, so
 * no length is kept by hand.
 */
#include "ui/SkinBuiltInPictures.h"

#ifndef ZARVO_SKIN_PICTURE_DIR
#error "ZARVO_SKIN_PICTURE_DIR (the folder resources/skin) comes from CMakeLists.txt"
#endif

// The order here is the order of the returned table. A new name needs a GIF file with the matching
// name in the picture folder, or assembling stops with an error.
#define ZARVO_SKIN_PICTURES(X) \
  X(KNOBDEFAULTSMALL) \
  X(KNOBDEFAULT) \
  X(KNOBDEFAULTBIG) \
  X(SLIDERDEFAULTVSMALL) \
  X(SLIDERDEFAULTV) \
  X(SLIDERDEFAULTVBIG) \
  X(SLIDERDEFAULTHSMALL) \
  X(SLIDERDEFAULTH) \
  X(SLIDERDEFAULTHBIG) \
  X(SWITCHDEFAULTOFFSMALL) \
  X(SWITCHDEFAULTOFF) \
  X(SWITCHDEFAULTOFFBIG) \
  X(SWITCHDEFAULTONSMALL) \
  X(SWITCHDEFAULTON) \
  X(SWITCHDEFAULTONBIG) \
  X(LABELDEFAULTSMALL) \
  X(LABELDEFAULT) \
  X(LABELDEFAULTBIG) \
  X(LEDDEFAULTSMALL) \
  X(LEDDEFAULT) \
  X(LEDDEFAULTBIG) \
  X(VUDEFAULTVSMALL) \
  X(VUDEFAULTV) \
  X(VUDEFAULTVBIG) \
  X(VUDEFAULTHSMALL) \
  X(VUDEFAULTH) \
  X(VUDEFAULTHBIG) \
  X(SURFACEDEFAULT) \
  X(SURFACELIGHT) \
  X(SURFACEDARK) \
  X(VALUEEDITDEFAULTOFFSMALL) \
  X(VALUEEDITDEFAULTOFF) \
  X(VALUEEDITDEFAULTOFFBIG) \
  X(VALUEEDITDEFAULTOFFWIDESMALL) \
  X(VALUEEDITDEFAULTOFFWIDE) \
  X(VALUEEDITDEFAULTOFFWIDEBIG) \
  X(VALUEEDITDEFAULTONSMALL) \
  X(VALUEEDITDEFAULTON) \
  X(VALUEEDITDEFAULTONBIG) \
  X(VALUEEDITDEFAULTONWIDESMALL) \
  X(VALUEEDITDEFAULTONWIDE) \
  X(VALUEEDITDEFAULTONWIDEBIG) \
  X(BUTTONDEFAULTOFFSMALL) \
  X(BUTTONDEFAULTOFF) \
  X(BUTTONDEFAULTOFFBIG) \
  X(BUTTONDEFAULTONSMALL) \
  X(BUTTONDEFAULTON) \
  X(BUTTONDEFAULTONBIG)

// Each file's bytes lie in read-only data between two labels that stay inside
// the library. The assembler reads the files, so no generated source is needed.
#define ZARVO_SKIN_INCBIN(name)                                                         \
  asm(".pushsection .rodata.zarvo_skin,\"a\"\n"                                         \
      ".globl zarvoSkin_" #name "\n.hidden zarvoSkin_" #name "\nzarvoSkin_" #name ":\n" \
      ".incbin \"" ZARVO_SKIN_PICTURE_DIR "/SPTHEMESILVER_" #name ".gif\"\n"            \
      ".globl zarvoSkinEnd_" #name "\n.hidden zarvoSkinEnd_" #name "\n"                 \
      "zarvoSkinEnd_" #name ":\n"                                                       \
      ".popsection\n");
// Stands at file scope, outside any function, so the blocks emit data and no executed code.
ZARVO_SKIN_PICTURES(ZARVO_SKIN_INCBIN)

#define ZARVO_SKIN_DECLARE(name)                                                   \
  extern "C" __attribute__((visibility("hidden"))) const uint8_t zarvoSkin_##name[]; \
  extern "C" __attribute__((visibility("hidden"))) const uint8_t zarvoSkinEnd_##name[];
ZARVO_SKIN_PICTURES(ZARVO_SKIN_DECLARE)

namespace {

// To C++ the two labels are unrelated arrays, and subtracting pointers into different arrays is
// undefined. The integer forms of the addresses avoid that.
size_t Distance(const uint8_t* from, const uint8_t* to) {
  return static_cast<size_t>(reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from));
}

}  // namespace

std::span<const TBuiltInSkinPicture> BuiltInSkinPictures() {
#define ZARVO_SKIN_ENTRY(name) \
  TBuiltInSkinPicture{"SPTHEMESILVER_" #name, zarvoSkin_##name, Distance(zarvoSkin_##name, zarvoSkinEnd_##name)},
  // Static, because the returned span doesn't own the table and would dangle once a local array
  // went out of scope.
  static const TBuiltInSkinPicture kPictures[] = {ZARVO_SKIN_PICTURES(ZARVO_SKIN_ENTRY)};
#undef ZARVO_SKIN_ENTRY
  return kPictures;
}
