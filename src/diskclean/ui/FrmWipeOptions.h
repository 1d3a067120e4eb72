#pragma once

#include <QDialog>

#include "core/SecureDeleteOptions.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QSpinBox;

// "Disk Wiper Options": the disk wiper's secure-deletion settings (the DriveCleaner key),
// loaded when the dialog is created and saved whenever it is closed. The custom group
// (passes, pattern, scramble) is enabled exactly while "Custom" is selected.
namespace lumexa::diskclean::ui {

class TFrmWipeOptions : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmWipeOptions(QWidget* parent = nullptr);

    // Modal; the settings are saved however it is closed.
    static void Open(QWidget* parent);

    void done(int result) override;

private:
    void BuildWidgets();
    void ShowOptions();
    void TakeOptions();
    void UpdateCustomGroup();

    core::TSecureDeleteOptions m_options{core::SecureDeleteSourceDriveCleaner};
    QButtonGroup* m_methods = nullptr;
    QButtonGroup* m_patterns = nullptr;
    QCheckBox* m_clusterTips = nullptr;
    QCheckBox* m_mft = nullptr;
    QGroupBox* m_custom = nullptr;
    QCheckBox* m_scramble = nullptr;
    QSpinBox* m_passes = nullptr;
};

} // namespace lumexa::diskclean::ui
