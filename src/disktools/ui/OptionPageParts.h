#pragma once

#include <functional>
#include <string>
#include <vector>

#include "disktools/TempOption.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QString;
class QWidget;

// The controls and list handling that the obsolete-files and duplicate-files settings pages
// (TFormTempOption, TFormDuplicateOption) share, so the two pages look and answer alike.
namespace lumexa::disktools::ui::parts {

// Controls named for the tests and with their text from the message table.
QPushButton* Button(QWidget* parent, const char* name, const char* key);
QCheckBox* Check(QWidget* parent, const char* name, const char* key);
QRadioButton* Radio(QWidget* parent, const char* name, const char* key);

// A list of entries with check marks, filled from and read back into an option object's pair
// of vectors; marks beyond the entries count as unset.
void Fill(QListWidget* list, const std::vector<std::string>& entries, const std::vector<bool>& checked);
void Read(const QListWidget* list, std::vector<std::string>& entries, std::vector<bool>& checked);
void AddChecked(QListWidget* list, const QString& text, bool checked);
// The selected row, or the first when none is; -1 for an empty list.
int Chosen(const QListWidget* list);
// Removes the chosen row, if any.
void RemoveChosen(QListWidget* list);

// The page's warning box with that message.
void Warn(const char* key);

// The "Min" and "Max" boxes of the size test ("AtLeast", "AtMost", 0..SizeBoundLimit KB); each
// calls `left` whenever it loses the focus, so the bounds are put in order then.
struct TSizeBounds
{
    QSpinBox* AtLeast = nullptr;
    QSpinBox* AtMost = nullptr;
};
TSizeBounds MakeSizeBounds(QWidget* parent, const std::function<void()>& left);
// "Min" above "Max" swaps them.
void OrderSizeBounds(QSpinBox* atLeast, QSpinBox* atMost);

// The date group: which file time, and the "before" and "after" tests with their dates.
struct TDateControls
{
    QGroupBox* Group = nullptr;
    QRadioButton* Created = nullptr;
    QRadioButton* Modified = nullptr;
    QRadioButton* Accessed = nullptr;
    QCheckBox* Before = nullptr;
    QDateEdit* BeforeDate = nullptr;
    QCheckBox* After = nullptr;
    QDateEdit* AfterDate = nullptr;

    TDateKind Kind() const;
    void SetKind(TDateKind kind);
};
TDateControls MakeDateControls(QWidget* parent);

// The attributes group: a file passes when it has every checked one.
struct TAttributeControls
{
    QGroupBox* Group = nullptr;
    QCheckBox* Archive = nullptr;
    QCheckBox* ReadOnly = nullptr;
    QCheckBox* Hidden = nullptr;
    QCheckBox* System = nullptr;
};
TAttributeControls MakeAttributeControls(QWidget* parent);

} // namespace lumexa::disktools::ui::parts
