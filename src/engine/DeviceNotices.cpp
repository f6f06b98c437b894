/*
 * Passes a device notice to the installed handler, or shows it as an error message while none is
 * set.
 */
#include "engine/DeviceNotices.h"

#include "base/UiServices.h"

namespace {
// Created on first use, so a handler can be installed even during static initialization.
std::function<void(const std::string&)>& Handler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}
}  // namespace

void ReportDeviceNotice(const std::string& text) {
  if (Handler())
    Handler()(text);
  else
    ShowErrorMessage(text);
}

void SetDeviceNoticeHandler(std::function<void(const std::string&)> handler) { Handler() = std::move(handler); }
