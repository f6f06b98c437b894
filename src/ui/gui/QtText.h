#pragma once
// The windows' one spelling of a model text (UTF-8) as a Qt string.

#include <QString>
#include <string>

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
