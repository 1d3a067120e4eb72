#pragma once

#include <functional>
#include <string>
#include <vector>

#include "disktools/TempOption.h"
#include "disktools/ui/DiskWizardBase.h"

// "Obsolete and Junk Files Cleaner Wizard" (page 1), in three steps: the drive tree
// ("SelectDriveAndOptions"), the results with their filters, hiding, menus and removal
// ("SearchResults"), and what was removed ("DeleteResuls"). The steps are the disk wizards'
// shared ones; this wizard brings the junk-file scan and the settings page's folders to skip.
namespace lumexa::disktools::ui {

inline constexpr int AbsoluteFilesWizardPage = 1;
inline constexpr const char* DrivesKey = "Software\\Drives\\Absolute";

class TFormAbsoluteFilesWizard : public TDiskWizardBase
{
    Q_OBJECT

public:
    // `options` gives the criteria at the moment a scan starts (the settings page's controls);
    // without it the stored criteria serve.
    explicit TFormAbsoluteFilesWizard(QWidget* parent = nullptr, std::function<TTempOption()> options = {});

protected:
    TMatcher SkipMatcher() const override;
    void CreateScan(const std::vector<std::string>& roots) override;

private:
    std::function<TTempOption()> m_options;
};

} // namespace lumexa::disktools::ui
