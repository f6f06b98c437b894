/*
 * Moves picture files between disk and a TPictureData through the open and save dialogs, reporting
 * failures to the user. Both directions work on local copies and change the caller's arguments
 * only after the last check has passed. They share one remembered folder, which each success
 * updates and the next dialog starts from.
 */
#include "designer/PictureFiles.h"

#include <filesystem>
#include <string_view>

#include "base/GlobalSettings.h"
#include "base/RegularFile.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "ui/PictureDecoder.h"

namespace fs = std::filesystem;

namespace {

std::string PictureFolder() { return ReadGlobalString("PATHS", "PICTUREFILES", ""); }

void RememberPictureFolder(const std::string& fileName) {
  WriteGlobalString("PATHS", "PICTUREFILES", fs::path(fileName).parent_path().string());
}

// Folds ASCII letters only, whatever the locale; the bytes of other characters stay as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

bool LoadPictureThroughDialog(TPictureData& picture, std::string& fileName) {
  std::string name = PictureFolder();
  if (!Ui().OpenFileDialog("Open Picture", "Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.svg)", name)) return false;
  TPictureData loaded;
  try {
    loaded.Bytes = ReadRegularFile(name);
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(std::string("Cannot load the picture: ") + e.what());
    return false;
  }
  // Bytes that do not decode would draw as nothing: they are refused here.
  TPicture probe;
  if (!DecodePicture(std::string(loaded.Bytes.begin(), loaded.Bytes.end()), probe) || probe.Empty()) {
    Ui().ShowErrorMessage("Cannot load the picture: " + name + " is not a picture that can be read.");
    return false;
  }
  picture = std::move(loaded);
  fileName = name;
  RememberPictureFolder(name);
  return true;
}

bool CanSavePicture(const TPictureData& picture, const std::string& fileName) {
  return !TrimControl(fileName).empty() && !picture.Empty();
}

bool SavePictureThroughDialog(const TPictureData& picture, std::string& fileName) {
  if (!CanSavePicture(picture, fileName)) return false;
  const fs::path current(TrimControl(fileName));
  const std::string ext = current.extension().string();
  const std::string folder = PictureFolder();
  // The remembered folder replaces the picture's own: with "/pics" remembered, "/old/cat.png" is
  // offered as "/pics/cat.png".
  std::string name = folder.empty() ? current.string() : (fs::path(folder) / current.filename()).string();
  const std::string filter = ext.empty() ? std::string("All files (*)") : "Pictures (*" + ext + ")";
  if (!Ui().SaveFileDialog("Save Picture As ...", filter, name) || name.empty()) return false;
  // The extension is appended, not exchanged: for a .png picture "cat.jpg" becomes "cat.jpg.png",
  // while "CAT.PNG" stays, as case is ignored.
  if (!ext.empty() && Lower(fs::path(name).extension().string()) != Lower(ext)) name += ext;
  std::string error;
  const std::string_view data(reinterpret_cast<const char*>(picture.Bytes.data()), picture.Bytes.size());
  if (!TryWriteFileSafely(name, data, &error)) {
    Ui().ShowErrorMessage("Cannot save the picture: " + error);
    return false;
  }
  fileName = name;
  RememberPictureFolder(name);
  return true;
}
