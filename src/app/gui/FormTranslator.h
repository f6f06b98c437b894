#pragma once
// Applies a language file's section to a window: each key is a path of Qt
// object names ending in a property ("mnuFile.Caption", "Memo1.Lines[2]",
// "List1.Columns[0].Caption"); Caption is a widget's text or title.

#include <QString>
#include <string>

class QObject;

// Applies section (the form's class name when empty) of the global
// localizer's file; nothing when no file is open. Keys that name nothing are
// skipped without a word.
void TranslateForm(QObject* form, const std::string& section);
// Applies one value along one path; false when the path named nothing.
bool ApplyLanguageValue(QObject* form, const std::string& path, const QString& value);
