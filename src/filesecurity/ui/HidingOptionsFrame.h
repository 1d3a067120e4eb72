#pragma once

#include <QWidget>

#include "filesecurity/FileHider/HiderOptions.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The hider's options frame, embedded in both hider pages: "Encrypt Files and Folders", the
// cipher and hash catalogues and the passphrase with its confirmation. It keeps its own copy of
// the options and tells its page of every change.
namespace lumexa::filesecurity::ui {

class THidingOptionsFrame : public QWidget
{
    Q_OBJECT

public:
    explicit THidingOptionsFrame(QWidget* parent = nullptr);

    // Copies the options in: the check box from Encrypt, the cipher and hash by their positions
    // (0 when none is chosen), a stored password into both fields; the lists and fields are
    // enabled only while the check box is ticked.
    void LoadParams(const hider::TParams& params);
    // The two fields are equal and not empty.
    bool PasswordsMatch() const;
    // False, after "Please check your password", when encryption is on and the passphrase is
    // empty or differs from its confirmation; otherwise the options out.
    bool GetParams(hider::TParams& params);
    // The unhide page's use: its caption, the check box hidden and ticked.
    void SetDecryptMode(const QString& caption);
    bool Encrypt() const;

signals:
    void Changed();

private:
    void ApplyCheckBox();
    void Retranslate();

    hider::TParams m_params;
    bool m_filled = false;
    QGroupBox* m_group = nullptr;
    QCheckBox* m_encrypt = nullptr;
    QLabel* m_cipherLabel = nullptr;
    QLabel* m_hashLabel = nullptr;
    QLabel* m_passLabel = nullptr;
    QLabel* m_confirmLabel = nullptr;
    QLabel* m_keySize = nullptr;
    QComboBox* m_cipher = nullptr;
    QComboBox* m_hash = nullptr;
    QLineEdit* m_pass = nullptr;
    QLineEdit* m_confirm = nullptr;
};

} // namespace lumexa::filesecurity::ui
