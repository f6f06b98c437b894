#include "app/gui/DeviceNotice.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/GlobalSettings.h"

namespace {

std::vector<std::string> g_notices;
bool g_scheduled = false;
QPointer<QMessageBox> g_noticeBox;

// A stable fingerprint of the situation, kept in the settings.
std::string Fingerprint(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace

void ShowDeviceNotice(const std::string& text) {
  for (const std::string& n : g_notices)
    if (n == text) return;
  g_notices.push_back(text);
  if (g_scheduled || !qApp) return;
  g_scheduled = true;
  QTimer::singleShot(0, qApp, [] { FlushDeviceNotices(); });
}

void FlushDeviceNotices() {
  g_scheduled = false;
  if (g_notices.empty()) return;
  std::string text;
  for (const std::string& n : g_notices) text += (text.empty() ? "" : "\n\n") + n;
  const std::string key = Fingerprint(text);
  if (ReadGlobalString("NOTICES", "DEVICES", "") == key) return;
  WriteGlobalString("NOTICES", "DEVICES", key);
  if (!g_noticeBox) {
    g_noticeBox = new QMessageBox(QMessageBox::Information, "Sound and MIDI devices", QString(), QMessageBox::Ok);
    g_noticeBox->setObjectName("DeviceNotice");
    g_noticeBox->setAttribute(Qt::WA_DeleteOnClose);
    g_noticeBox->setWindowModality(Qt::NonModal);
  }
  g_noticeBox->setText(QString::fromStdString(text));
  g_noticeBox->show();
}

QWidget* DeviceNoticeWindow() { return g_noticeBox; }

void ResetDeviceNotices() {
  g_notices.clear();
  if (g_noticeBox) g_noticeBox->close();
}
