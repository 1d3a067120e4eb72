#pragma once

#include <string>

#include <QDate>
#include <QString>
#include <QTime>

#include "platform/Clock.h"

// What every page window of the core says and asks: texts from the message table, and the
// program's boxes under its own caption through the dialogs service (scripted in tests).
namespace lumexa::core::ui {

QString Text(const char* key);
// An information box with the program's caption.
void Inform(const std::string& text);
// A Yes/No question with the program's caption: true for Yes.
bool AskYesNo(const std::string& text);

// The date and time parts of a stored date-time, and back.
QDate ToQDate(platform::TDateTime value);
QTime ToQTime(platform::TDateTime value);
platform::TDateTime FromQDate(const QDate& date);
platform::TDateTime FromQTime(const QTime& time);

} // namespace lumexa::core::ui
