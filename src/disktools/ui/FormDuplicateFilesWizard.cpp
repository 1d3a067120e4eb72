/*
 * Fits the shared disk wizard to the duplicate files scan and adds a grouped view of its results.
 * The drive tree is pre-ticked from the settings' named search folders at construction, and again
 * each time the page shows while no scan or removal runs. "Group Files" sets m_grouped. While it
 * is set, ShowResults builds one parent per case-folded name over the first m_visible results, and
 * SortBy only flips the name order. A finished scan or ClearResults returns to the flat list. The
 * group button is enabled only while the list is ungrouped, idle and not empty.
 */
#include "disktools/ui/FormDuplicateFilesWizard.h"

#include <map>
#include <memory>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "core/MessageTable.h"
#include "core/ui/PageText.h"
#include "disktools/DuplicateCleaner.h"
#include "platform/Text.h"

namespace lumexa::disktools::ui {

namespace {

using core::ui::Text;

const TDiskWizardTexts Texts = {
    "TFormDuplicateFilesWizard",
    "strQRZ_CAPTION643",
    "strQRZ_CAPTION644",
    "DeleteResults",
    "strQRZ_MESSAGE532",
    "strLX_MESSAGE1400",
    "strQRZ_MESSAGE531",
    "strQRZ_MESSAGE533", // one question for every method
    "strQRZ_MESSAGE533",
    DuplicateDrivesKey,
    core::KindDuplicateCleaner,
};

} // namespace

TFormDuplicateFilesWizard::TFormDuplicateFilesWizard(QWidget* parent, std::function<TDuplicateOption()> options)
    : TDiskWizardBase(parent, Texts)
    , m_options(options ? std::move(options) : [] { return TDuplicateOption::Load(); })
{
    Build();
    // Runs after Build, so the tree it ticks already exists.
    TickSearchFolders();
}

void TFormDuplicateFilesWizard::PageShown()
{
    TDiskWizardBase::PageShown();
    // The settings page may have named other folders since.
    if (!Scanning() && !Removing())
        TickSearchFolders();
}

void TFormDuplicateFilesWizard::TickSearchFolders()
{
    const TDuplicateOption options = m_options();
    // With every folder searched, nothing is pre-ticked.
    if (options.AllFolders)
        return;
    // The named folders stay scan roots: leaving them out, as the tree once did, would leave
    // them unsearched.
    const TMatcher skip = SkipMatcher();
    for (const std::string& folder : options.CheckedSearchFolders()) {
        // A named folder that the skip matcher excludes is left unticked.
        if (skip.InExcludedFolders(folder))
            continue;
        // Only a found node that is not fully checked is set, so ticks already in place are left
        // alone.
        if (QTreeWidgetItem* node = FindNode(folder, true); node && node->checkState(0) != Qt::Checked)
            SetNodeChecked(node, true);
    }
}

void TFormDuplicateFilesWizard::AddResultButtons(QWidget* page, QHBoxLayout* row)
{
    m_group = new QPushButton(Text("strQRZ_CAPTION645"), page);
    m_group->setObjectName(QStringLiteral("btnGroupFiles"));
    row->addWidget(m_group);
    m_grouping = new QProgressBar(page);
    m_grouping->setObjectName(QStringLiteral("pbGrouping"));
    // The bar is shown only while GroupFiles runs.
    m_grouping->hide();
    row->addWidget(m_grouping);
    connect(m_group, &QPushButton::clicked, this, &TFormDuplicateFilesWizard::GroupFiles);
}

TMatcher TFormDuplicateFilesWizard::SkipMatcher() const
{
    return TMatcher("", "", "", m_options().GetExcludedFolders());
}

void TFormDuplicateFilesWizard::CreateScan(const std::vector<std::string>& roots)
{
    Launch(std::make_unique<TDuplicateCleaner>(roots, m_options()));
}

void TFormDuplicateFilesWizard::ScanFinished()
{
    // A finished scan's results are shown flat again.
    m_grouped = false;
}

void TFormDuplicateFilesWizard::ClearResults()
{
    TDiskWizardBase::ClearResults();
    m_grouped = false;
}

void TFormDuplicateFilesWizard::UpdateButtons()
{
    TDiskWizardBase::UpdateButtons();
    if (m_group)
        m_group->setEnabled(!m_grouped && !Scanning() && !Removing() && !m_results.empty());
}

void TFormDuplicateFilesWizard::GroupFiles()
{
    // These are the same conditions that disable the group button, so a direct call in those
    // states does nothing.
    if (m_grouped || Scanning() || Removing() || m_results.empty())
        return;
    // Grouping a long list takes a while: the labels and the bar show how far it is.
    const QString total = m_total->text();
    m_total->setText(Text("strQRZ_CAPTION646"));
    // The bar counts the visible results. For example, 250 visible results give a range of 0 to
    // 250, stepped once per result.
    m_grouping->setRange(0, static_cast<int>(m_visible));
    m_grouping->setValue(0);
    m_grouping->show();
    // This loop changes only the labels and the bar; the grouping itself is done by ShowResults.
    for (std::size_t i = 0; i < m_visible; ++i) {
        m_searching->setText(QString::fromStdString(m_results[i].FullPath()));
        m_grouping->setValue(static_cast<int>(i + 1));
    }
    m_grouped = true;
    ShowResults();
    m_grouping->hide();
    m_searching->clear();
    // Restores the total caption saved before the loop.
    m_total->setText(total);
    UpdateButtons();
}

void TFormDuplicateFilesWizard::ShowResults()
{
    if (!m_grouped) {
        m_resultTree->setRootIsDecorated(false);
        TDiskWizardBase::ShowResults();
        return;
    }
    // Held true while the rows are rebuilt, and cleared only after the total is shown.
    m_updatingTree = true;
    m_resultTree->clear();
    m_resultTree->setRootIsDecorated(true);
    // Parents in order of first appearance; a name with no visible result has none.
    std::map<std::string, QTreeWidgetItem*> parents;
    for (std::size_t i = 0; i < m_visible; ++i) {
        // The key is the upper-cased name, so "a.txt" and "A.TXT" share one parent. That parent's
        // caption and icon come from the first of them.
        const std::string key = platform::UpperCase(m_results[i].data.name);
        // operator[] inserts a null pointer for a new key, and the check below turns it into a new
        // top-level item.
        QTreeWidgetItem*& parent = parents[key];
        if (!parent) {
            parent = new QTreeWidgetItem(m_resultTree);
            parent->setText(0, QString::fromStdString(m_results[i].data.name));
            parent->setIcon(0, ShellIcon(m_results[i].iconIndex));
        }
        // NewResultRow is given the result's index i, so the child stays tied to m_results[i].
        NewResultRow(parent, i);
    }
    m_resultTree->expandAll();
    // The children stand indented under their parent: keep their names readable.
    m_resultTree->resizeColumnToContents(0);
    ShowTotal();
    m_updatingTree = false;
    UpdateButtons();
}

void TFormDuplicateFilesWizard::SortBy(TFileColumn column)
{
    if (!m_grouped) {
        TDiskWizardBase::SortBy(column);
        return;
    }
    // Grouped, the tree sorts its parents by name itself; no other column sorts.
    if (column != TFileColumn::Name)
        return;
    // Each Name request flips the order. The flag starts false, so the first sort is ascending.
    m_nameAscending = !m_nameAscending;
    m_resultTree->sortItems(0, m_nameAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

} // namespace lumexa::disktools::ui
