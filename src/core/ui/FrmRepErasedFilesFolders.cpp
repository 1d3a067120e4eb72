/*
 * Shows the erased-item records of one day's run reports in four tabbed lists, in one of two modes
 * set through SetPageMode. In ViewReports the user picks a single report time of the chosen date
 * from TFrmSelectReportTime; in SearchErasedFiles every report of that date is read, filtered by
 * the file-name text. ShowReports reads the reports into a TReportLists, fills the trees from it
 * and ends with a box of per-list record counts. ListFields, CountKeys, m_lists and TReportLists
 * are all indexed by the same list number, so their order must stay aligned.
 */
#include "core/ui/FrmRepErasedFilesFolders.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/MessageTable.h"
#include "core/RunReports.h"
#include "core/SecureDeleteHelpers.h"
#include "core/ui/FrmSelectReportTime.h"
#include "core/ui/PageText.h"
#include "platform/Clock.h"
#include "platform/Machine.h"

namespace lumexa::core::ui {

namespace {
// Caption keys and object names of the four lists, in the order of the item groups.
constexpr std::array<std::pair<const char*, const char*>, 4> ListFields{{
    {"strLX_CAPTION594", "lstBrowser"},
    {"strLX_CAPTION535", "lstWindows"},
    {"strLX_CAPTION517", "lstPlugins"},
    {"strLX_CAPTION595", "lstEmail"},
}};
// The record-count lines of the box shown after each report, in the same order.
constexpr std::array<const char*, 4> CountKeys{
    "strLX_MESSAGE512", "strLX_MESSAGE513", "strLX_MESSAGE514", "strLX_MESSAGE515"};

} // namespace

TFrmRepErasedFilesFolders::TFrmRepErasedFilesFolders(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFrmRepErasedFilesFolders"));
    BuildWidgets();
    // Runs after BuildWidgets because it touches m_date, the file-name widgets and, through
    // Retranslate, every caption widget.
    SetPageMode(ViewReports);
}

void TFrmRepErasedFilesFolders::BuildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    layout->addWidget(m_caption);

    auto* controls = new QHBoxLayout;
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("dtpReportDate"));
    m_date->setCalendarPopup(true);
    controls->addWidget(m_date);
    m_fileNameLabel = new QLabel(this);
    m_fileNameLabel->setObjectName(QStringLiteral("lblFileName"));
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("edtFileName"));
    m_fileNameLabel->setBuddy(m_fileName);
    controls->addSpacing(12);
    controls->addWidget(m_fileNameLabel);
    controls->addWidget(m_fileName, 1);
    controls->addStretch(0);
    m_show = new QPushButton(this);
    m_show->setObjectName(QStringLiteral("btnShowReports"));
    m_show->setProperty("accent", true);
    controls->addWidget(m_show);
    layout->addLayout(controls);
    connect(m_show, &QPushButton::clicked, this, &TFrmRepErasedFilesFolders::ShowReports);
    connect(m_fileName, &QLineEdit::returnPressed, this, &TFrmRepErasedFilesFolders::ShowReports);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabReports"));
    // ListFields is indexed by i, so m_lists must not hold more than its four entries.
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        m_lists[i] = new QTreeWidget(m_tabs);
        m_lists[i]->setObjectName(QString::fromLatin1(ListFields[i].second));
        m_lists[i]->setRootIsDecorated(false);
        m_lists[i]->setUniformRowHeights(true);
        m_lists[i]->setColumnCount(3);
        m_lists[i]->header()->setStretchLastSection(false);
        // Only column 1, the path, takes spare width; with the last-section stretch off, the size
        // column keeps its own width.
        m_lists[i]->header()->setSectionResizeMode(1, QHeaderView::Stretch);
        m_tabs->addTab(m_lists[i], QString());
    }
    layout->addWidget(m_tabs, 1);
}

void TFrmRepErasedFilesFolders::SetPageMode(int mode)
{
    // Any mode other than SearchErasedFiles falls back to ViewReports, so the stored mode is
    // always one of the two.
    TFloatingForm::SetPageMode(mode == SearchErasedFiles ? SearchErasedFiles : ViewReports);
    ClearLists();
    // Each mode change empties the lists and resets the date to the current day from the platform
    // clock.
    m_date->setDate(ToQDate(platform::Machine::Current().Clock().Now()));
    const bool search = PageMode() == SearchErasedFiles;
    m_fileNameLabel->setVisible(search);
    m_fileName->setVisible(search);
    Retranslate();
}

void TFrmRepErasedFilesFolders::ClearLists()
{
    for (QTreeWidget* list : m_lists)
        list->clear();
}

void TFrmRepErasedFilesFolders::ShowReports()
{
    ClearLists();
    const QDate chosen = m_date->date();
    // A date that EncodeDateTime rejects becomes 0 and is passed on like any other date.
    const platform::TDateTime date = platform::EncodeDateTime(chosen.year(), chosen.month(), chosen.day()).value_or(0);
    const std::vector<std::string> times = ListReportTimes(date);
    // With no report times for the date, only the message appears and the lists stay empty.
    if (times.empty()) {
        Inform(Msg("strLX_MESSAGE511"));
        return;
    }
    std::vector<std::string> used;
    if (PageMode() == ViewReports) {
        const std::optional<std::string> time = TFrmSelectReportTime::Choose(times, this);
        // Cancelling the time chooser leaves the cleared lists as they are.
        if (!time)
            return;
        used.push_back(*time);
    } else {
        used = times;
    }
    // View mode passes an empty filter string.
    const std::string search = PageMode() == SearchErasedFiles ? m_fileName->text().toStdString() : std::string();
    TReportLists lists;
    for (const std::string& time : used)
        (void)ReadRunReport(RunReportPath(date, time), search, lists);
    // Group i of the read lists goes to tree i; constructing each item with its tree as parent
    // adds it as a top-level row of caption, path and formatted size.
    for (std::size_t i = 0; i < lists.size(); ++i)
        for (const TReportRow& row : lists[i])
            new QTreeWidgetItem(m_lists[i],
                                {QString::fromStdString(row.caption),
                                 QString::fromStdString(row.path),
                                 QString::fromStdString(FormatSize(row.size))});
    ShowCounts();
}

void TFrmRepErasedFilesFolders::ShowCounts()
{
    std::string text;
    int total = 0;
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        const int count = m_lists[i]->topLevelItemCount();
        total += count;
        // Example: trees holding 3, 0, 2 and 1 rows give four count lines, a blank line, then "6"
        // followed by the total text.
        text += std::to_string(count) + Msg(CountKeys[i]) + "\n";
    }
    text += "\n" + std::to_string(total) + Msg("strLX_MESSAGE516");
    Inform(text);
}

void TFrmRepErasedFilesFolders::Retranslate()
{
    const bool search = PageMode() == SearchErasedFiles;
    // The same caption serves as window title and page heading.
    const QString caption = QString::fromStdString(Msg(search ? "strLX_CAPTION542" : "strLX_CAPTION591"));
    setWindowTitle(caption);
    m_caption->setText(caption);
    m_show->setText(QString::fromStdString(Msg(search ? "strLX_CAPTION592" : "strLX_CAPTION590")));
    m_fileNameLabel->setText(QString::fromStdString(Msg("strLX_CAPTION593")));
    const QStringList headers{QString::fromStdString(Msg("strLX_CAPTION593")),
                              QString::fromStdString(Msg("strLX_CAPTION596")),
                              QString::fromStdString(Msg("strLX_CAPTION573"))};
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        m_lists[i]->setHeaderLabels(headers);
        // Tab i is the tree added i-th in BuildWidgets, so the caption keys follow the ListFields
        // order.
        m_tabs->setTabText(static_cast<int>(i), QString::fromStdString(Msg(ListFields[i].first)));
    }
}

} // namespace lumexa::core::ui
