#include "app/gui/DeviceNotice.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/GlobalSettings.h"

namespace {

std::vector<std::string> g_notices;
bool g_scheduled = false;
QPointer<QMessageBox> g_noticeBox;
// The notices met at the last start (their fingerprints, read once a run)
// and those met in this run so far, shown or not.
std::set<std::string> g_lastStart, g_thisRun;
bool g_lastStartRead = false;

// A stable fingerprint of one notice, kept in the settings.
std::string Fingerprint(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// Settings texts hold 255 characters: the newest fingerprints that fit.
std::string JoinFingerprints(const std::vector<std::string>& keys) {
  std::string text;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (text.size() + it->size() + 1 > 255) break;
    text = *it + (text.empty() ? "" : ",") + text;
  }
  return text;
}

std::vector<std::string> g_runOrder;

void ScheduleFlush(int delayMs) {
  if (g_scheduled || !qApp) return;
  g_scheduled = true;
  QTimer::singleShot(delayMs, qApp, [] { FlushDeviceNotices(); });
}

}  // namespace

void ShowDeviceNotice(const std::string& text) {
  for (const std::string& n : g_notices)
    if (n == text) return;
  g_notices.push_back(text);
  ScheduleFlush(0);
}

void FlushDeviceNotices() {
  g_scheduled = false;
  if (g_notices.empty()) return;
  // A modal window (the sound setup at the first start) would keep the
  // notice's OK from the user: the notice waits until it has closed.
  if (QApplication::activeModalWidget()) {
    ScheduleFlush(100);
    return;
  }
  if (!g_lastStartRead) {
    g_lastStartRead = true;
    const QString stored = QString::fromStdString(ReadGlobalString("NOTICES", "DEVICES", ""));
    for (const QString& k : stored.split(',', Qt::SkipEmptyParts)) g_lastStart.insert(k.toStdString());
  }
  // Only what the last start did not meet is news; the notices gathered
  // since the last flush are handled now, whenever they arrived.
  std::string text;
  for (const std::string& n : g_notices) {
    const std::string key = Fingerprint(n);
    if (!g_thisRun.insert(key).second) continue;
    g_runOrder.push_back(key);
    if (!g_lastStart.count(key)) text += (text.empty() ? "" : "\n\n") + n;
  }
  WriteGlobalString("NOTICES", "DEVICES", JoinFingerprints(g_runOrder));
  if (text.empty()) return;
  if (!g_noticeBox) {
    g_noticeBox = new QMessageBox(QMessageBox::Information, "Sound and MIDI devices", QString(), QMessageBox::Ok);
    g_noticeBox->setObjectName("DeviceNotice");
    g_noticeBox->setAttribute(Qt::WA_DeleteOnClose);
    g_noticeBox->setWindowModality(Qt::NonModal);
    g_noticeBox->setText(QString::fromStdString(text));
  } else {
    g_noticeBox->setText(g_noticeBox->text() + "\n\n" + QString::fromStdString(text));
  }
  g_noticeBox->show();
}

QWidget* DeviceNoticeWindow() { return g_noticeBox; }

void ResetDeviceNotices() {
  g_notices.clear();
  g_thisRun.clear();
  g_runOrder.clear();
  g_lastStart.clear();
  g_lastStartRead = false;
  if (g_noticeBox) g_noticeBox->close();
}
