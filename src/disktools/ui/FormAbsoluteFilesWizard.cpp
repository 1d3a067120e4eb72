/*
 * Fits the shared disk wizard to the junk-file scan. The constructor hands the base this wizard's
 * text table and calls Build. SkipMatcher turns the criteria's checked folders into a matcher of
 * folders to skip. CreateScan passes the chosen roots and the current criteria to a
 * TAbsoluteCleaner started through Launch.
 */
#include "disktools/ui/FormAbsoluteFilesWizard.h"

#include <memory>

#include "disktools/AbsoluteCleaner.h"

namespace lumexa::disktools::ui {

namespace {

const TDiskWizardTexts Texts = {
    "TFormAbsoluteFilesWizard",
    "strQRZ_CAPTION617",
    "strQRZ_CAPTION618",
    "DeleteResuls",
    "strQRZ_MESSAGE524",
    "strLX_MESSAGE1000",
    "strQRZ_MESSAGE523",
    "strQRZ_MESSAGE521",
    "strQRZ_MESSAGE522",
    DrivesKey,
    core::KindObsoleteCleaner,
};

} // namespace

TFormAbsoluteFilesWizard::TFormAbsoluteFilesWizard(QWidget* parent, std::function<TTempOption()> options)
    : TDiskWizardBase(parent, Texts)
    , m_options(options ? std::move(options) : [] { return TTempOption::Load(); })
{
    Build();
}

TMatcher TFormAbsoluteFilesWizard::SkipMatcher() const
{
    return TMatcher("", "", "", m_options().GetCheckedFolders());
}

void TFormAbsoluteFilesWizard::CreateScan(const std::vector<std::string>& roots)
{
    Launch(std::make_unique<TAbsoluteCleaner>(roots, m_options()));
}

} // namespace lumexa::disktools::ui
