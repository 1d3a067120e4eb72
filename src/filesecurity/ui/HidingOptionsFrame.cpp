/*
 * Builds a group of encryption controls (a check box, cipher and hash lists, a passphrase and its
 * confirmation) and copies every edit into its own hider::TParams, emitting Changed after each
 * one. LoadParams fills both lists from the cipher and hash catalogues on its first call only. It
 * then pushes the given options into the widgets and reads them back, so the stored copy matches
 * what is shown. GetParams hands the copy out only when the passphrase check passes. ApplyCheckBox
 * keeps the lists and fields usable only while encryption is ticked.
 */
#include "filesecurity/ui/HidingOptionsFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/MessageTable.h"
#include "filesecurity/crypto/Catalogue.h"
#include "platform/Dialogs.h"

namespace lumexa::filesecurity::ui {

namespace {

// Looks up a message-table key and converts the text for Qt widgets.
QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

} // namespace

THidingOptionsFrame::THidingOptionsFrame(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HidingOptionsFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("grpHidingOptions"));
    outer->addWidget(m_group);
    auto* grid = new QGridLayout(m_group);
    m_encrypt = new QCheckBox(m_group);
    m_encrypt->setObjectName(QStringLiteral("cbx_encrypt"));
    grid->addWidget(m_encrypt, 0, 0, 1, 2);
    m_cipherLabel = new QLabel(m_group);
    m_cipher = new QComboBox(m_group);
    m_cipher->setObjectName(QStringLiteral("cbxCipherbx"));
    m_hashLabel = new QLabel(m_group);
    m_hash = new QComboBox(m_group);
    m_hash->setObjectName(QStringLiteral("cbxHashbx"));
    m_passLabel = new QLabel(m_group);
    m_pass = new QLineEdit(m_group);
    m_pass->setObjectName(QStringLiteral("boxPass"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_confirmLabel = new QLabel(m_group);
    m_confirm = new QLineEdit(m_group);
    m_confirm->setObjectName(QStringLiteral("boxPassConfirm"));
    m_confirm->setEchoMode(QLineEdit::Password);
    // The effective key size exists but is not shown in the hider.
    m_keySize = new QLabel(m_group);
    m_keySize->setObjectName(QStringLiteral("lblKeySize"));
    m_keySize->hide();
    grid->addWidget(m_cipherLabel, 1, 0);
    grid->addWidget(m_cipher, 1, 1);
    grid->addWidget(m_hashLabel, 2, 0);
    grid->addWidget(m_hash, 2, 1);
    grid->addWidget(m_passLabel, 3, 0);
    grid->addWidget(m_pass, 3, 1);
    grid->addWidget(m_confirmLabel, 4, 0);
    grid->addWidget(m_confirm, 4, 1);
    // The second column takes the spare width, so the lists and fields stretch while the captions
    // keep their size.
    grid->setColumnStretch(1, 1);
    Retranslate();

    // Each handler writes the one field it edits into m_params before emitting Changed, so the
    // page re-evaluates its buttons against the new state.
    connect(m_encrypt, &QCheckBox::toggled, this, [this](bool on) {
        m_params.Hiding.Encrypt = on;
        ApplyCheckBox();
        emit Changed();
    });
    connect(m_cipher, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_params.Crypto.CipherIndex = index;
        emit Changed();
    });
    connect(m_hash, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_params.Crypto.HashIndex = index;
        emit Changed();
    });
    connect(m_pass, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_params.Crypto.Password = text.toStdString();
        emit Changed();
    });
    // The confirmation is never stored; it only triggers Changed so that the page can check
    // PasswordsMatch again.
    connect(m_confirm, &QLineEdit::textChanged, this, [this] { emit Changed(); });
    // Sets the initial enabled state; the box starts unticked, so the lists and fields start
    // disabled.
    ApplyCheckBox();
}

void THidingOptionsFrame::Retranslate()
{
    m_encrypt->setText(Text("strFH_CAPTION528"));
    m_cipherLabel->setText(Text("strFH_CAPTION529"));
    m_hashLabel->setText(Text("strFH_CAPTION530"));
    m_passLabel->setText(Text("strFH_CAPTION531"));
    m_confirmLabel->setText(Text("strFH_CAPTION532"));
}

void THidingOptionsFrame::LoadParams(const hider::TParams& params)
{
    // The copy is taken first because the setters below fire the handlers, which write m_params;
    // if the caller passed this frame's own m_params, it would change part-way through.
    const hider::TParams copy = params;
    // The catalogues are added only once. Signals are blocked meanwhile, so the first item added,
    // which becomes current, neither writes an index into m_params nor emits Changed.
    if (!m_filled) {
        const QSignalBlocker cipherBlock(m_cipher);
        const QSignalBlocker hashBlock(m_hash);
        for (const TCipherInfo& cipher : CipherCatalogue())
            m_cipher->addItem(QString::fromUtf8(cipher.name.data(), static_cast<qsizetype>(cipher.name.size())));
        for (const THashInfo& hash : HashCatalogue())
            m_hash->addItem(QString::fromUtf8(hash.name.data(), static_cast<qsizetype>(hash.name.size())));
        m_filled = true;
        // An empty catalogue is reported, but loading goes on with an empty list.
        if (m_cipher->count() == 0)
            platform::Dialogs().MessageBox({core::Msg("strFH_MESSAGE041"),
                                            core::Msg("strFH_MESSAGE_HEADER005"),
                                            platform::MessageIcon::Error,
                                            platform::MessageButtons::Ok});
        if (m_hash->count() == 0)
            platform::Dialogs().MessageBox({core::Msg("strFH_MESSAGE042"),
                                            core::Msg("strFH_MESSAGE_HEADER005"),
                                            platform::MessageIcon::Error,
                                            platform::MessageButtons::Ok});
    }
    const int cipher = static_cast<int>(hider::CatalogueIndex(copy.Crypto.CipherIndex));
    const int hash = static_cast<int>(hider::CatalogueIndex(copy.Crypto.HashIndex));
    m_encrypt->setChecked(copy.Hiding.Encrypt);
    // A stored index beyond the list falls back to the first entry; for example, index 5 with
    // three ciphers selects 0.
    m_cipher->setCurrentIndex(cipher < m_cipher->count() ? cipher : 0);
    m_hash->setCurrentIndex(hash < m_hash->count() ? hash : 0);
    m_pass->setText(QString::fromStdString(copy.Crypto.Password));
    m_confirm->setText(QString::fromStdString(copy.Crypto.Password));
    // The copy replaces whatever the handlers wrote. The three values are then read back from the
    // widgets, so GetParams returns a clamped index rather than the stored one.
    m_params = copy;
    m_params.Hiding.Encrypt = m_encrypt->isChecked();
    m_params.Crypto.CipherIndex = m_cipher->currentIndex();
    m_params.Crypto.HashIndex = m_hash->currentIndex();
    ApplyCheckBox();
}

void THidingOptionsFrame::ApplyCheckBox()
{
    const bool on = m_encrypt->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(m_cipher),
                            static_cast<QWidget*>(m_hash),
                            static_cast<QWidget*>(m_pass),
                            static_cast<QWidget*>(m_confirm)})
        widget->setEnabled(on);
}

// Requires a non-empty passphrase, so two empty fields do not match.
bool THidingOptionsFrame::PasswordsMatch() const
{
    return !m_pass->text().isEmpty() && m_pass->text() == m_confirm->text();
}

bool THidingOptionsFrame::Encrypt() const
{
    return m_encrypt->isChecked();
}

// With encryption off, no passphrase is required. Either way, the check box and passphrase are
// read from the widgets at this point, over the values the handlers kept.
bool THidingOptionsFrame::GetParams(hider::TParams& params)
{
    if (m_encrypt->isChecked() && !PasswordsMatch()) {
        platform::Dialogs().MessageBox({core::Msg("strFH_MESSAGE006"),
                                        core::Msg("strFH_MESSAGE_HEADER005"),
                                        platform::MessageIcon::Error,
                                        platform::MessageButtons::Ok});
        return false;
    }
    m_params.Hiding.Encrypt = m_encrypt->isChecked();
    m_params.Crypto.Password = m_pass->text().toStdString();
    params = m_params;
    return true;
}

// Ticking the box fires its toggled handler, which enables the lists and fields and emits Changed.
// The box is then hidden so that decryption cannot be switched off.
void THidingOptionsFrame::SetDecryptMode(const QString& caption)
{
    m_group->setTitle(caption);
    m_encrypt->setChecked(true);
    m_encrypt->hide();
}

} // namespace lumexa::filesecurity::ui
