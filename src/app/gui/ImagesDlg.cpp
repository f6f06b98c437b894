/*
 * Lets the user pick a wallpaper and see it before it is stored. The settings object holds the
 * state: the click handlers change it and then refill the controls from it through
 * ShowImageSettings, which also asks for a repaint. The paint handler draws the decoded picture
 * held in the same object, so a new choice shows at once. AcceptOk is the step that saves.
 */
#include "app/gui/ImagesDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AudioImages.h"
#include "base/IniFile.h"
#include "base/UiServices.h"

TAForm_Images::TAForm_Images(const std::string& systemFolder)
    : TSeqDialog("011", "Images", 1065),
      Images_(systemFolder.empty() ? std::make_unique<TAudioImages>() : std::make_unique<TAudioImages>(systemFolder)) {
  setObjectName("AForm_Images");
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  grid->addWidget(new QLabel("Backgrounds"), 0, 0);
  edtFilename = new QLineEdit(this);
  edtFilename->setObjectName("edtFilename");
  edtFilename->setReadOnly(true);
  edtFilename->setToolTip("Wallpaper Filename");
  grid->addWidget(edtFilename, 0, 1);
  auto* browse = new QToolButton(this);
  browse->setObjectName("btnBrowseSynthBackGround");
  browse->setText("...");
  connect(browse, &QToolButton::clicked, this, [this] { btnBrowseClick(); });
  grid->addWidget(browse, 0, 2);
  cbxTile = new QCheckBox("Tile", this);
  cbxTile->setObjectName("cbxTile");
  cbxTile->setToolTip("Tiles the wallpaper");
  // Qt sends clicked for a user's click but not for setChecked, so ShowImageSettings can set the
  // boxes without calling these handlers again.
  connect(cbxTile, &QCheckBox::clicked, this, [this] { cbxTileClick(); });
  cbxStretch = new QCheckBox("Stretch", this);
  cbxStretch->setObjectName("cbxStretch");
  cbxStretch->setToolTip("Stretches the image over the whole form");
  connect(cbxStretch, &QCheckBox::clicked, this, [this] { cbxStretchClick(); });
  cbxAllForms = new QCheckBox("All Forms", this);
  cbxAllForms->setObjectName("cbxAllForms");
  cbxAllForms->setToolTip("Creates wallpaper for every form");
  grid->addWidget(cbxTile, 1, 1);
  grid->addWidget(cbxStretch, 2, 1);
  grid->addWidget(cbxAllForms, 3, 1);
  auto* clear = new QPushButton("Clear", this);
  clear->setObjectName("ButtonClear");
  connect(clear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
  grid->addWidget(clear, 4, 1);
  root->addLayout(grid);
  root->addSpacing(180);  // room for the preview
  AddButtonRow(root);
  btnOK->setText("Ok");
  // Filling the controls needs both the loaded settings and the finished widgets, so these two
  // calls come last.
  Images_->Load();
  ShowImageSettings();
  resize(420, 360);
}

// Defined here because the header only declares TAudioImages, and the unique_ptr needs the whole
// type to delete it.
TAForm_Images::~TAForm_Images() = default;

void TAForm_Images::ShowImageSettings() {
  ++Muted_;
  edtFilename->setText(QString::fromStdString(Images_->FileName));
  cbxTile->setChecked(Images_->Tile);
  cbxStretch->setChecked(Images_->Stretch);
  cbxAllForms->setChecked(Images_->AllForms);
  --Muted_;
  update();
}

void TAForm_Images::cbxTileClick() {
  Images_->Tile = cbxTile->isChecked();
  // Tile and Stretch exclude each other and the box clicked last wins: with Stretch on, ticking
  // Tile sets Stretch to false and the refill unticks its box. Unticking Tile leaves both off.
  if (Images_->Tile && Images_->Stretch) Images_->Stretch = false;
  ShowImageSettings();
}

void TAForm_Images::cbxStretchClick() {
  Images_->Stretch = cbxStretch->isChecked();
  if (Images_->Tile && Images_->Stretch) Images_->Tile = false;
  ShowImageSettings();
}

void TAForm_Images::ButtonClearClick() {
  Images_->FileName.clear();
  Images_->Picture = TPicture{};
  ShowImageSettings();
}

void TAForm_Images::btnBrowseClick() {
  std::string file;
  if (!Ui().OpenFileDialog("Open", "Pictures (*.bmp *.png *.jpg);;All files (*)", file)) return;
  std::string bytes;
  TPicture picture;
  // Reading and decoding go into locals, so a file that fails leaves the former name and picture
  // in place.
  if (!ReadWholeFile(file, bytes) || !DecodePicture(bytes, picture)) {
    Ui().ShowErrorMessage(file + ": not a picture that can be read.");
    return;
  }
  Images_->FileName = file;
  Images_->Picture = std::move(picture);
  ShowImageSettings();
}

bool TAForm_Images::AcceptOk() {
  Images_->Save();
  return true;
}

void TAForm_Images::paintEvent(QPaintEvent* e) {
  TSeqDialog::paintEvent(e);
  const TPicture& p = Images_->Picture;
  if (p.Empty() || Images_->FileName.empty()) return;
  // QImage uses the pixel buffer without copying it, so the picture must stay unchanged while the
  // image is in use. Each row is four bytes a pixel: 100 pixels make 400 bytes.
  QImage image(reinterpret_cast<const uchar*>(p.Pixels.data()), p.Width, p.Height, p.Width * 4,
               QImage::Format_ARGB32);
  QPainter painter(this);
  // A QRect made from two points includes both corners, so the preview is 161 by 161 pixels and
  // the picture is stretched to that square whatever its proportions.
  painter.drawImage(QRect(QPoint(80, 80), QPoint(240, 240)), image);
}

bool ExecImagesDlg() {
  TAForm_Images dlg;
  return dlg.Exec() == kModalOk;
}
