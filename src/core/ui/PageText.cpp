/*
 * Thin adapters between the core and Qt for page windows. Texts are looked up by key in the
 * message table, and information and Yes/No boxes go through the dialogs service under the
 * strLX_MESSAGE_HEADER500 caption. The platform's stored date-time is split into a QDate and a
 * QTime, and turned back.
 */
#include "core/ui/PageText.h"

#include "core/MessageTable.h"
#include "platform/Dialogs.h"

namespace lumexa::core::ui {

QString Text(const char* key)
{
    return QString::fromStdString(Msg(key));
}

void Inform(const std::string& text)
{
    platform::Dialogs().MessageBox(
        {text, Msg("strLX_MESSAGE_HEADER500"), platform::MessageIcon::Information, platform::MessageButtons::Ok});
}

bool AskYesNo(const std::string& text)
{
    // Only a Yes result counts as true; any other result the dialogs service returns gives false.
    return platform::Dialogs().MessageBox({text,
                                           Msg("strLX_MESSAGE_HEADER500"),
                                           platform::MessageIcon::Question,
                                           platform::MessageButtons::YesNo}) == platform::DialogResult::Yes;
}

QDate ToQDate(platform::TDateTime value)
{
    const platform::DateTimeParts parts = platform::DecodeDateTime(value);
    // The date part alone; the hour, minute and second of the stored value are dropped here and
    // read by ToQTime.
    return QDate(parts.year, parts.month, parts.day);
}

QTime ToQTime(platform::TDateTime value)
{
    const platform::DateTimeParts parts = platform::DecodeDateTime(value);
    return QTime(parts.hour, parts.minute, parts.second);
}

platform::TDateTime FromQDate(const QDate& date)
{
    // When EncodeDateTime gives no value, the result falls back to 0 instead of reporting an
    // error.
    return platform::EncodeDateTime(date.year(), date.month(), date.day()).value_or(0);
}

platform::TDateTime FromQTime(const QTime& time)
{
    // A time of day alone is the fraction of the date 30 December 1899.
    return platform::EncodeDateTime(1899, 12, 30, time.hour(), time.minute(), time.second()).value_or(0);
}

} // namespace lumexa::core::ui
