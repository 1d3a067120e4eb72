/*
 * Helpers that build controls shared by the settings pages. The small factories create a widget
 * under a Qt parent, give it an object name and set its text from the page text table. The list
 * helpers move rows and check marks between a QListWidget and an option object's pair of vectors.
 * MakeSizeBounds gives two spin boxes that report losing the focus, so a page can keep Min at or
 * below Max. The date and attribute builders return structs of raw pointers whose widgets are
 * owned by their group box.
 */
#include "disktools/ui/OptionPageParts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/MessageTable.h"
#include "core/ui/PageText.h"
#include "platform/Dialogs.h"

namespace lumexa::disktools::ui::parts {

namespace {

using core::ui::Text;

// A spin box that reports losing the focus.
class TBoundBox : public QSpinBox
{
public:
    // Called after each focus loss; left empty, nothing is called.
    std::function<void()> OnLeft;
    using QSpinBox::QSpinBox;

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        // The base handler runs first, so the spin box finishes its own focus-out handling before
        // the callback reads its value.
        QSpinBox::focusOutEvent(event);
        if (OnLeft)
            OnLeft();
    }
};

} // namespace

QPushButton* Button(QWidget* parent, const char* name, const char* key)
{
    auto* button = new QPushButton(Text(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* key)
{
    auto* box = new QCheckBox(Text(key), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* key)
{
    auto* button = new QRadioButton(Text(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

void Fill(QListWidget* list, const std::vector<std::string>& entries, const std::vector<bool>& checked)
{
    list->clear();
    // The bound on checked.size() lets a shorter marks vector leave the remaining rows unchecked
    // instead of reading past its end.
    for (std::size_t i = 0; i < entries.size(); ++i)
        AddChecked(list, QString::fromStdString(entries[i]), i < checked.size() && checked[i]);
}

void Read(const QListWidget* list, std::vector<std::string>& entries, std::vector<bool>& checked)
{
    entries.clear();
    checked.clear();
    for (int i = 0; i < list->count(); ++i) {
        entries.push_back(list->item(i)->text().toStdString());
        // Only a full check counts; any other state is read back as false.
        checked.push_back(list->item(i)->checkState() == Qt::Checked);
    }
}

void AddChecked(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    // Adds the user-checkable flag so the row shows a box the user can toggle.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int Chosen(const QListWidget* list)
{
    if (list->count() == 0)
        return -1;
    const int row = list->currentRow();
    // With rows present but none current (currentRow is -1), the first row is used.
    return row >= 0 ? row : 0;
}

void RemoveChosen(QListWidget* list)
{
    const int row = Chosen(list);
    // takeItem hands the item over to the caller, so it is deleted here.
    if (row >= 0)
        delete list->takeItem(row);
}

void Warn(const char* key)
{
    platform::Dialogs().MessageBox({core::Msg(key),
                                    core::Msg("strQRZ_MESSAGE_HEADER501"),
                                    platform::MessageIcon::Warning,
                                    platform::MessageButtons::Ok});
}

TSizeBounds MakeSizeBounds(QWidget* parent, const std::function<void()>& left)
{
    auto* atLeast = new TBoundBox(parent);
    auto* atMost = new TBoundBox(parent);
    atLeast->setObjectName(QStringLiteral("AtLeast"));
    atMost->setObjectName(QStringLiteral("AtMost"));
    for (TBoundBox* box : {atLeast, atMost}) {
        // Each box is limited to 0..SizeBoundLimit and shows the unit text after a space.
        box->setRange(0, SizeBoundLimit);
        box->setSuffix(QStringLiteral(" ") + Text("strQRZ_CAPTION577"));
        box->OnLeft = left;
    }
    return {atLeast, atMost};
}

void OrderSizeBounds(QSpinBox* atLeast, QSpinBox* atMost)
{
    // Equal bounds stay as they are; for example, 500 and 100 become 100 and 500. The lower value
    // is saved first because atMost is overwritten before atLeast is set.
    if (atLeast->value() > atMost->value()) {
        const int low = atMost->value();
        atMost->setValue(atLeast->value());
        atLeast->setValue(low);
    }
}

TDateKind TDateControls::Kind() const
{
    // Checks Modified, then Accessed, and returns Created when neither is checked.
    return Modified->isChecked()   ? TDateKind::Modified
           : Accessed->isChecked() ? TDateKind::Accessed
                                   : TDateKind::Created;
}

void TDateControls::SetKind(TDateKind kind)
{
    // Checks exactly one radio button; the three share the group as parent, which keeps them
    // mutually exclusive.
    Created->setChecked(kind == TDateKind::Created);
    Modified->setChecked(kind == TDateKind::Modified);
    Accessed->setChecked(kind == TDateKind::Accessed);
}

TDateControls MakeDateControls(QWidget* parent)
{
    TDateControls c;
    c.Group = new QGroupBox(Text("strQRZ_CAPTION578"), parent);
    auto* layout = new QGridLayout(c.Group);
    c.Created = Radio(c.Group, "Created", "strQRZ_CAPTION579");
    c.Modified = Radio(c.Group, "Modified", "strQRZ_CAPTION580");
    c.Accessed = Radio(c.Group, "Accessed", "strQRZ_CAPTION581");
    layout->addWidget(c.Created, 0, 0);
    layout->addWidget(c.Modified, 0, 1);
    layout->addWidget(c.Accessed, 0, 2);
    c.Before = Check(c.Group, "ckbBeforeDate", "strQRZ_CAPTION582");
    c.BeforeDate = new QDateEdit(c.Group);
    c.BeforeDate->setObjectName(QStringLiteral("DatePickerBefore"));
    c.After = Check(c.Group, "ckbAfterDate", "strQRZ_CAPTION583");
    c.AfterDate = new QDateEdit(c.Group);
    c.AfterDate->setObjectName(QStringLiteral("DatePickerAfter"));
    // Both date edits open a calendar instead of relying only on typing.
    for (QDateEdit* edit : {c.BeforeDate, c.AfterDate})
        edit->setCalendarPopup(true);
    layout->addWidget(c.Before, 1, 0);
    layout->addWidget(c.BeforeDate, 1, 1);
    layout->addWidget(c.After, 2, 0);
    layout->addWidget(c.AfterDate, 2, 1);
    return c;
}

TAttributeControls MakeAttributeControls(QWidget* parent)
{
    TAttributeControls c;
    c.Group = new QGroupBox(Text("strQRZ_CAPTION569"), parent);
    auto* layout = new QHBoxLayout(c.Group);
    c.Archive = Check(c.Group, "ckbArchive", "strQRZ_CAPTION570");
    c.ReadOnly = Check(c.Group, "ckbReadOnly", "strQRZ_CAPTION571");
    c.Hidden = Check(c.Group, "ckbHidden", "strQRZ_CAPTION572");
    c.System = Check(c.Group, "ckbSystem", "strLX_CAPTION512");
    for (QCheckBox* box : {c.Archive, c.ReadOnly, c.Hidden, c.System})
        layout->addWidget(box);
    return c;
}

} // namespace lumexa::disktools::ui::parts
