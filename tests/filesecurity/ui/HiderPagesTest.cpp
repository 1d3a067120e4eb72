/*
 * Drives the hide and unhide wizard forms through their pages as a user would, on the simulated
 * machine with the documents and carriers written in SetUp. The dialogs fixture answers file
 * pickers and message boxes from queued paths and answers, and records each box shown, which
 * LastBox reads back. Next starts a step on a worker thread. Go presses Next and waits for Busy to
 * drop, so page numbers are checked only after the step has ended. THold hooks a step's progress
 * callback to pause its worker mid-run, so the busy-state tests can inspect the window, try to
 * leave the page and cancel.
 */
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include "Carriers.h"
#include "UiTest.h"
#include "core/MessageTable.h"
#include "filesecurity/FileHider/BaseContainer.h"
#include "filesecurity/FileHider/HiderOptions.h"
#include "filesecurity/FileHider/MainSource.h"
#include "filesecurity/ui/HideFilesForm.h"
#include "filesecurity/ui/HiderStep.h"
#include "filesecurity/ui/UnHideFilesForm.h"
#include "platform/Dialogs.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "support/Noise.h"

namespace lumexa::filesecurity::ui {
namespace {

using platform::DialogResult;

// Holds a wizard's step on its worker at the step's first progress report above 0, until the test
// releases it, so that the test acts while the step is certainly running. Declare it after the
// window: it releases the worker when it goes, before the window waits for it.
class THold
{
public:
    // Replaces the step's OnWorkerProgress with a callback that owns its own share of the state,
    // so a report that arrives after this object is gone still finds it; the constructing thread
    // is taken as the window's thread.
    explicit THold(THiderStep& step)
        : m_state(std::make_shared<State>())
    {
        step.OnWorkerProgress = [state = m_state, window = std::this_thread::get_id()](int percent) {
            std::unique_lock lock(state->mutex);
            // A report of 0 or below passes through untouched, and so does every report after the
            // first hold since Arm, so each arming holds the worker once.
            if (percent <= 0 || !state->armed)
                return;
            state->armed = false;
            state->reached = true;
            state->changed.notify_all();
            // A step run on the window's own thread is not held (it would wait for itself): the
            // test sees it reached but no longer busy.
            if (std::this_thread::get_id() != window)
                state->changed.wait(lock, [&] { return state->released; });
        };
    }
    // Releasing in the destructor frees a worker that is still waiting; declaring THold after the
    // form makes this run before the form is destroyed.
    ~THold() { Release(); }
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

    // Holds the next step again.
    void Arm()
    {
        // Clears reached and released as well, so the next hold waits for a fresh Release instead
        // of passing on an old one.
        std::lock_guard lock(m_state->mutex);
        m_state->armed = true;
        m_state->reached = false;
        m_state->released = false;
    }
    bool Reached() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->reached;
    }
    void Release()
    {
        // Wakes every waiting worker; if none waits, released simply stays set until the next Arm.
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        // Starts armed, so the first step after construction is held without a call to Arm.
        bool armed = true;
        bool reached = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};

class HiderPagesTest : public test::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Docs holds 5 + 2000 bytes in two files; the carriers are a BMP, a WAV and a noise file
        // with a .jpg name.
        WriteFile(R"(C:\Docs\a.txt)", "alpha");
        WriteFile(R"(C:\Docs\sub\b.txt)", test::Noise(2000));
        WriteFile(R"(C:\Carriers\pic.bmp)", test::MakeBmp(120, 80));
        WriteFile(R"(C:\Carriers\song.wav)", test::MakeWav(16, 40000));
        WriteFile(R"(C:\Carriers\photo.jpg)", test::Noise(3000, 4));
    }

    template <class T> T* Find(QWidget* page, const char* name)
    {
        // Looks a child up by object name; a missing one is recorded as a failure that names it,
        // and null is returned.
        T* widget = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    std::string LabelText(QWidget* page, const char* name) { return Find<QLabel>(page, name)->text().toStdString(); }

    std::string LastBox()
    {
        // The placeholder keeps comparisons and failure messages readable when no box was shown.
        return dialogs().Shown().empty() ? std::string("(no box)") : dialogs().Shown().back().text;
    }

    // "Next", and the step it starts on the worker run to its end.
    template <class Form> void Go(Form& form)
    {
        // The page changes only once the worker finishes, so callers check CurrentPage after this
        // wait; a step that never ends fails the calling test.
        form.Next();
        ASSERT_TRUE(WaitFor([&] { return !form.Busy(); })) << "the step did not end";
    }

    // Walks the hide wizard to the container page with C:\Docs chosen.
    void ToContainerPage(THideFilesForm& form, bool encrypt = false)
    {
        ASSERT_TRUE(form.AddSource(R"(C:\Docs)"));
        Go(form);
        ASSERT_EQ(form.CurrentPage(), 1);
        // With encryption on, both passphrase fields get the same text, because the options page
        // keeps Next off until they match.
        if (encrypt) {
            Find<QCheckBox>(&form, "cbx_encrypt")->setChecked(true);
            Find<QLineEdit>(&form, "boxPass")->setText(QStringLiteral("pw"));
            Find<QLineEdit>(&form, "boxPassConfirm")->setText(QStringLiteral("pw"));
        }
        Go(form);
        ASSERT_EQ(form.CurrentPage(), 2) << LastBox();
    }
};

TEST_F(HiderPagesTest, BothWizardsCarryTheirControlsUnderTheirNames)
{
    THideFilesForm hide;
    for (const char* name : {"lv_sources",
                             "sbr_payload_ratio",
                             "cbx_encrypt",
                             "cbxCipherbx",
                             "cbxHashbx",
                             "boxPass",
                             "boxPassConfirm",
                             "btnNext",
                             "btnBack",
                             "btnSelectContainer"})
        EXPECT_NE(hide.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    auto* list = Find<QTreeWidget>(&hide, "lv_sources");
    const std::vector<std::string> columns{"File name", "Path", "Type", "Size"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->headerItem()->text(i).toStdString(), columns[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Find<QLineEdit>(&hide, "boxPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QComboBox>(&hide, "cbxCipherbx")->count(), 0); // filled when the options page opens

    TUnHideFilesForm unhide;
    for (const char* name :
         {"edtContainer", "btnSelectContainer", "cbx_add_container_name", "edtExtractPath", "btnNext"})
        EXPECT_NE(unhide.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(Find<QCheckBox>(&unhide, "cbx_add_container_name")->text().toStdString(),
              "Extract all files and folders in a folder with container name");
}

TEST_F(HiderPagesTest, FilesDroppedFromTheFileManagerAreAddedThroughZ)
{
    THideFilesForm form;
    auto* list = Find<QTreeWidget>(&form, "lv_sources");
    // A host file outside the machine, as the file manager drops it, and a name that is no file.
    const std::string host = tempDir().Path() + "/dropped.txt";
    // The host temp path becomes a machine path by prefixing Z: and turning slashes into
    // backslashes, which is how the list shows a dropped host file.
    std::string onZ = "Z:" + host;
    std::replace(onZ.begin(), onZ.end(), '/', '\\');
    WriteFile(onZ, "from the desktop");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(host)),
                  QUrl::fromLocalFile(QString::fromStdString(host + ".missing"))});
    // The enter event must be accepted before a drop is delivered; the second URL names no file
    // and adds no row, leaving one.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "dropped.txt");
    // The machine reaches the host file through Z:.
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), onZ.substr(0, onZ.rfind('\\')));
}

TEST_F(HiderPagesTest, HideWizardHidesTheListInTheChosenCarrierUnderTheOutputNameItForms)
{
    THideFilesForm form;
    auto* next = Find<QPushButton>(&form, "btnNext");
    EXPECT_FALSE(next->isEnabled());
    ASSERT_TRUE(form.AddSource(R"(C:\Docs)"));
    // A file with the bare name Docs is refused, even though its full path differs from the folder
    // already listed.
    WriteFile(R"(C:\Other\Docs)", "same bare name");
    EXPECT_FALSE(form.AddSource(R"(C:\Other\Docs)"));
    auto* list = Find<QTreeWidget>(&form, "lv_sources");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "Docs");
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "C:\\");
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "Folder");
    // A folder's size is the sum of its files: 2005 bytes, shown as 1.96 KB (2005 / 1024).
    EXPECT_EQ(list->topLevelItem(0)->text(3).toStdString(), "1.96 KB");
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&form, "btnBack")->isVisible());

    Go(form);
    ASSERT_EQ(form.CurrentPage(), 1);
    // The cipher box shows Blowfish but stays disabled while encryption is off.
    EXPECT_EQ(Find<QComboBox>(&form, "cbxCipherbx")->currentText().toStdString(), "Blowfish");
    EXPECT_FALSE(Find<QComboBox>(&form, "cbxCipherbx")->isEnabled());
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 2);
    // Page 2 is reached only after the payload was prepared, so its bar stands at 100.
    EXPECT_EQ(Find<QProgressBar>(&form, "pbPrepare")->value(), 100);
    // No carrier yet.
    EXPECT_EQ(LabelText(&form, "lblContainerPath"), "Not selected");
    EXPECT_EQ(LabelText(&form, "lblContainerSize"), "0,000 KB");
    EXPECT_EQ(LabelText(&form, "lblContainerType"), "None");
    EXPECT_FALSE(next->isEnabled());

    // The queued path answers the open dialog that SelectContainer shows.
    dialogs().QueuePaths({R"(C:\Carriers\pic.bmp)"});
    form.SelectContainer();
    ASSERT_NE(form.Container(), nullptr);
    EXPECT_EQ(LabelText(&form, "lblContainerType"), "BMP");
    EXPECT_EQ(LabelText(&form, "lblContainerPath"), R"(C:\Carriers\pic.bmp)");
    EXPECT_TRUE(next->isEnabled());
    auto* qualityButton = Find<QPushButton>(&form, "btnQuality");
    auto* slider = Find<QSlider>(&form, "sbr_payload_ratio");
    EXPECT_FALSE(qualityButton->isHidden());
    EXPECT_TRUE(Find<QGroupBox>(&form, "grpQuality")->isHidden());
    qualityButton->click();
    EXPECT_EQ(qualityButton->text().toStdString(), "<<");
    EXPECT_FALSE(Find<QGroupBox>(&form, "grpQuality")->isHidden());
    // A BMP offers qualities 1 to 8, while the WAV in a later test offers up to 16; moving the
    // slider sets the loaded container's quality directly.
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 8);
    slider->setValue(3);
    EXPECT_EQ(form.Container()->GetQuality(), 3);

    // A name without extension gets the carrier's, lower-cased with the rest of the name.
    dialogs().QueuePaths({R"(C:\Carriers\Hidden)"});
    // The output dialog is given "Hidden" without an extension; the file appears as hidden.bmp.
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 3) << LastBox();
    EXPECT_EQ(next->text().toStdString(), "Finish");
    EXPECT_EQ(LabelText(&form, "lblSuccessText"),
              "All selected files and folders have been sucessfully hidden inside the container");
    EXPECT_EQ(Names(R"(C:\Carriers)"), (std::vector<std::string>{"hidden.bmp", "photo.jpg", "pic.bmp", "song.wav"}));
    // The output is loaded and unhidden apart from the form, to show that it carries an archive.
    std::unique_ptr<hider::TBaseContainer> back = hider::CreateContainer(R"(C:\Carriers\hidden.bmp)");
    ASSERT_TRUE(back->LoadContainer());
    ASSERT_TRUE(back->UnhideData());
    EXPECT_EQ(back->State(), hider::TUnhideState::Archive);

    // Finish on the last page returns to page 0, with the source list emptied and the button named
    // Next again.
    Go(form);
    EXPECT_EQ(form.CurrentPage(), 0);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(next->text().toStdString(), "Next");
}

TEST_F(HiderPagesTest, TheCarrierItselfIsRefusedAsTheOutputAndAnExistingOutputIsReplacedOnlyOnYes)
{
    THideFilesForm form;
    ToContainerPage(form);
    ASSERT_TRUE(form.LoadContainer(R"(C:\Carriers\pic.bmp)"));
    // "PIC" without an extension resolves to pic.bmp, the loaded carrier itself, matched
    // regardless of case, so the step fails and the page stays.
    dialogs().QueuePaths({R"(C:\Carriers\PIC)"});
    Go(form);
    EXPECT_EQ(form.CurrentPage(), 2);
    EXPECT_EQ(LastBox(), "Error hiding the selected files and folders in the container!");

    WriteFile(R"(C:\Carriers\out.bmp)", "older");
    dialogs().QueuePaths({R"(C:\Carriers\out.bmp)"});
    // Answering No keeps the older file and the page; the question quotes the path in lower case.
    dialogs().QueueAnswer(DialogResult::No);
    Go(form);
    EXPECT_EQ(form.CurrentPage(), 2);
    EXPECT_EQ(LastBox(), "File c:\\carriers\\out.bmp already exists.\nDo you want to rewrite it?");
    EXPECT_EQ(ReadFile(R"(C:\Carriers\out.bmp)"), "older");
    dialogs().QueuePaths({R"(C:\Carriers\out.bmp)"});
    // Yes lets the hide go on and overwrite the file.
    dialogs().QueueAnswer(DialogResult::Yes);
    Go(form);
    EXPECT_EQ(form.CurrentPage(), 3) << LastBox();
    EXPECT_NE(ReadFile(R"(C:\Carriers\out.bmp)"), "older");
}

TEST_F(HiderPagesTest, AJpegCarrierOffersNoQualityAndAWaveOffersItsBits)
{
    THideFilesForm form;
    ToContainerPage(form);
    ASSERT_TRUE(form.LoadContainer(R"(C:\Carriers\photo.jpg)"));
    EXPECT_EQ(LabelText(&form, "lblContainerType"), "JPEG");
    // A JPEG carrier hides both the quality button and its group.
    EXPECT_TRUE(Find<QPushButton>(&form, "btnQuality")->isHidden());
    EXPECT_TRUE(Find<QGroupBox>(&form, "grpQuality")->isHidden());
    EXPECT_EQ(LabelText(&form, "lblMinContainerSize"), "630 bytes");
    ASSERT_TRUE(form.LoadContainer(R"(C:\Carriers\song.wav)"));
    EXPECT_FALSE(Find<QPushButton>(&form, "btnQuality")->isHidden());
    EXPECT_EQ(Find<QSlider>(&form, "sbr_payload_ratio")->maximum(), 16);
    // A text file is no carrier: loading it fails, and the WAV loaded before stays shown.
    EXPECT_FALSE(form.LoadContainer(R"(C:\Docs\a.txt)"));
    EXPECT_EQ(LabelText(&form, "lblContainerType"), "WAV");
}

TEST_F(HiderPagesTest, ATooSmallCarrierIsShownInRedAndAnotherIsOffered)
{
    WriteFile(R"(C:\Carriers\tiny.bmp)", test::MakeBmp(10, 10));
    THideFilesForm form;
    ToContainerPage(form);
    // Three queued replies: tiny.bmp for the first pick, Yes to the too-small question, then
    // pic.bmp for the second pick, which is taken without a question.
    dialogs().QueuePaths({R"(C:\Carriers\tiny.bmp)"});
    dialogs().QueueAnswer(DialogResult::Yes);
    dialogs().QueuePaths({R"(C:\Carriers\pic.bmp)"});
    form.SelectContainer();
    ASSERT_GE(dialogs().Shown().size(), 1u);
    EXPECT_EQ(dialogs().Shown().back().text, "The container selected is too small.\n Do you want to select another?");
    EXPECT_EQ(LabelText(&form, "lblContainerPath"), R"(C:\Carriers\pic.bmp)");

    dialogs().QueuePaths({R"(C:\Carriers\tiny.bmp)"});
    // Answering No keeps the small carrier: its size label turns red and Next stays off.
    dialogs().QueueAnswer(DialogResult::No);
    form.SelectContainer();
    EXPECT_EQ(LabelText(&form, "lblContainerPath"), R"(C:\Carriers\tiny.bmp)");
    EXPECT_NE(Find<QLabel>(&form, "lblContainerSize")->styleSheet().indexOf(QStringLiteral("red")), -1);
    EXPECT_FALSE(Find<QPushButton>(&form, "btnNext")->isEnabled());
}

TEST_F(HiderPagesTest, TheOptionsPageAsksForMatchingPassphrasesAndSavesTheOptions)
{
    THideFilesForm form;
    ASSERT_TRUE(form.AddSource(R"(C:\Docs\a.txt)"));
    Go(form);
    auto* next = Find<QPushButton>(&form, "btnNext");
    // Checking encrypt enables the cipher box and turns Next off until both passphrases are given
    // and equal.
    Find<QCheckBox>(&form, "cbx_encrypt")->setChecked(true);
    EXPECT_TRUE(Find<QComboBox>(&form, "cbxCipherbx")->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    Find<QLineEdit>(&form, "boxPass")->setText(QStringLiteral("one"));
    Find<QLineEdit>(&form, "boxPassConfirm")->setText(QStringLiteral("two"));
    EXPECT_FALSE(next->isEnabled());
    Find<QLineEdit>(&form, "boxPassConfirm")->setText(QStringLiteral("one"));
    EXPECT_TRUE(next->isEnabled());
    // Non-default cipher and hash indexes, to show that the step stores them in the options file.
    Find<QComboBox>(&form, "cbxCipherbx")->setCurrentIndex(8);
    Find<QComboBox>(&form, "cbxHashbx")->setCurrentIndex(6);
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 2) << LastBox();
    // An encrypted payload ends in .lxe.
    EXPECT_EQ(form.Source().PayloadPath().substr(form.Source().PayloadPath().size() - 4), ".lxe");
    const hider::TParams saved = hider::LoadHiderOptions();
    EXPECT_TRUE(saved.Hiding.Encrypt);
    EXPECT_EQ(saved.Crypto.CipherIndex, 8);
    EXPECT_EQ(saved.Crypto.HashIndex, 6);
    // The passphrase itself is not written to the options file.
    EXPECT_EQ(ReadFile(hider::HiderOptionsPath()).find("one"), std::string::npos);

    // Back to the options releases the payload.
    const std::string payload = form.Source().PayloadPath();
    // Going back deletes the prepared payload, so a new one can be made with changed options.
    form.Back();
    EXPECT_EQ(form.CurrentPage(), 1);
    EXPECT_FALSE(Exists(payload));
}

TEST_F(HiderPagesTest, UnhideWizardDecryptsWithTheRightPassphraseAndExtractsIntoAFolderNamedAfterTheCarrier)
{
    {
        // Builds an encrypted carrier apart from the form, with passphrase "right", cipher index 2
        // and hash index 3; the form picks the same indexes below. The scope ends these objects
        // before the form opens.
        hider::TMainSource source;
        ASSERT_TRUE(source.AddItem(R"(C:\Docs)"));
        hider::TParams params;
        params.Hiding.Encrypt = true;
        params.Crypto = {"right", 2, 3};
        ASSERT_TRUE(source.Prepare(params));
        auto carrier = hider::CreateContainer(R"(C:\Carriers\song.wav)");
        ASSERT_TRUE(carrier->LoadContainer());
        carrier->SetQuality(4);
        ASSERT_TRUE(carrier->Hide(source.PayloadPath(), R"(C:\Carriers\hidden.wav)", params));
    }
    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Out)"));
    TUnHideFilesForm form;
    auto* next = Find<QPushButton>(&form, "btnNext");
    EXPECT_FALSE(next->isEnabled());
    dialogs().QueuePaths({R"(C:\Carriers\hidden.wav)"});
    form.SelectContainer();
    EXPECT_EQ(LabelText(&form, "lblContainerType"), "WAV");
    EXPECT_EQ(LabelText(&form, "lblContainerSize"), "78.2 KB");
    ASSERT_TRUE(next->isEnabled());
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 1) << LastBox();
    // The carrier is marked encrypted, so the checkbox is checked but hidden and the group is
    // titled for decryption.
    EXPECT_TRUE(Find<QCheckBox>(&form, "cbx_encrypt")->isHidden());
    EXPECT_TRUE(Find<QCheckBox>(&form, "cbx_encrypt")->isChecked());
    EXPECT_EQ(Find<QGroupBox>(&form, "grpHidingOptions")->title().toStdString(), " Decrypt Container ");

    Find<QComboBox>(&form, "cbxCipherbx")->setCurrentIndex(2);
    Find<QComboBox>(&form, "cbxHashbx")->setCurrentIndex(3);
    Find<QLineEdit>(&form, "boxPass")->setText(QStringLiteral("wrong"));
    Find<QLineEdit>(&form, "boxPassConfirm")->setText(QStringLiteral("wrong"));
    // A wrong passphrase keeps page 1, shows the decryption box, leaves the container encrypted
    // and extracts nothing.
    Go(form);
    EXPECT_EQ(form.CurrentPage(), 1);
    ASSERT_FALSE(dialogs().Shown().empty());
    EXPECT_EQ(dialogs().Shown().back().caption, "Decryption");
    EXPECT_EQ(LastBox(), core::Msg("strFH_MESSAGE040"));
    EXPECT_EQ(form.Container()->State(), hider::TUnhideState::Encrypted);
    EXPECT_EQ(Names(R"(C:\Out)"), std::vector<std::string>{});

    Find<QLineEdit>(&form, "boxPass")->setText(QStringLiteral("right"));
    Find<QLineEdit>(&form, "boxPassConfirm")->setText(QStringLiteral("right"));
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 2) << LastBox();
    auto* extractPath = Find<QLineEdit>(&form, "edtExtractPath");
    // The extraction path starts from the saved options, here the drive root in lower case.
    EXPECT_EQ(extractPath->text().toStdString(), "c:\\");
    EXPECT_TRUE(Find<QCheckBox>(&form, "cbx_add_container_name")->isChecked());
    extractPath->setText(QStringLiteral("C:\\Out"));
    // No answers the closing question whether to look at the extracted files.
    dialogs().QueueAnswer(DialogResult::No);
    Go(form);
    // A trailing backslash is added to the typed path.
    EXPECT_EQ(extractPath->text().toStdString(), "C:\\Out\\");
    ASSERT_EQ(form.CurrentPage(), 3) << LastBox();
    EXPECT_EQ(dialogs().Shown().back().caption, "Uncompressing Container");
    EXPECT_EQ(LastBox(), "Files Extracted: 2.\rDo you want to look at this?");
    // With the container-name box on, files go under a folder named hidden.wav and keep their Docs
    // paths; the box counts the two files.
    EXPECT_EQ(ReadFile(R"(C:\Out\hidden.wav\Docs\a.txt)"), "alpha");
    EXPECT_EQ(ReadFile(R"(C:\Out\hidden.wav\Docs\sub\b.txt)"), test::Noise(2000));
    EXPECT_EQ(next->text().toStdString(), "Finish");
    // The extraction path and the cipher index are saved for the next run.
    const hider::TParams saved = hider::LoadHiderOptions();
    EXPECT_EQ(saved.UnHiding.ExtractPath, "C:\\Out\\");
    EXPECT_EQ(saved.Crypto.CipherIndex, 2);

    // Finish clears the loaded container and the path field.
    Go(form);
    EXPECT_EQ(form.CurrentPage(), 0);
    EXPECT_EQ(form.Container(), nullptr);
    EXPECT_TRUE(Find<QLineEdit>(&form, "edtContainer")->text().isEmpty());
}

TEST_F(HiderPagesTest, UnhidingACarrierWithoutHiddenDataSaysSo)
{
    TUnHideFilesForm form;
    ASSERT_TRUE(form.LoadContainer(R"(C:\Carriers\photo.jpg)"));
    // A JPEG without hidden data gives two boxes, the reason first and then the failure; the form
    // stays on page 0, drops the container and may be left.
    Go(form);
    EXPECT_EQ(form.CurrentPage(), 0);
    ASSERT_GE(dialogs().Shown().size(), 2u);
    EXPECT_EQ(dialogs().Shown()[dialogs().Shown().size() - 2].text, "No hidden data was found in this image");
    EXPECT_EQ(LastBox(), "Failed to unhide data");
    EXPECT_EQ(form.Container(), nullptr);
    EXPECT_TRUE(form.CanLeavePage());
}

TEST_F(HiderPagesTest, AHideRunsOnAWorkerThePageCannotBeLeftMeanwhileAndCancelWritesNothing)
{
    const std::string data = test::Noise(60000, 7);
    WriteFile(R"(C:\Big\data.bin)", data);
    WriteFile(R"(C:\Carriers\large.bmp)", test::MakeBmp(500, 400));
    WriteFile(R"(C:\Carriers\out.bmp)", "older");
    THideFilesForm form;
    // Set before any step runs, so the first step to report progress above 0 stops there.
    THold hold(form.Step());
    ASSERT_TRUE(form.AddSource(R"(C:\Big\data.bin)"));
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 1);

    // Preparing the payload is a step of its own: the options page waits for it.
    form.Next();
    // Next on the options page prepares the payload on the worker; while it is held, the window is
    // busy and greys its controls, and trying to leave asks the user to wait.
    ASSERT_TRUE(WaitFor([&] { return hold.Reached(); }));
    EXPECT_TRUE(form.Busy());
    EXPECT_FALSE(form.CanLeavePage());
    EXPECT_EQ(LastBox(), "Please wait while Lumexa – Hide Files and Folders locks the selected files and folders");
    EXPECT_FALSE(Find<QPushButton>(&form, "btnNext")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&form, "btnBack")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(&form, "cbx_encrypt")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(&form, "btnCancel")->isHidden()) << "the zip has no cancel point";
    hold.Release();
    ASSERT_TRUE(WaitFor([&] { return !form.Busy(); }));
    ASSERT_EQ(form.CurrentPage(), 2) << LastBox();
    ASSERT_TRUE(form.LoadContainer(R"(C:\Carriers\large.bmp)"));

    auto* next = Find<QPushButton>(&form, "btnNext");
    auto* cancel = Find<QPushButton>(&form, "btnCancel");
    auto* progress = Find<QProgressBar>(&form, "pbHide");
    const std::vector<std::string> carriers = Names(R"(C:\Carriers)");
    struct Case
    {
        const char* name;
        const char* output;
        bool exists;
    } cases[] = {
        {"over an existing output", R"(C:\Carriers\out.bmp)", true},
        {"to a new name", R"(C:\Carriers\fresh.bmp)", false},
    };
    for (const Case& c : cases) {
        // Each case arms the hold again; the queued path answers the output dialog, and a Yes
        // covers the overwrite question for the existing file.
        hold.Arm();
        dialogs().QueuePaths({c.output});
        if (c.exists)
            dialogs().QueueAnswer(DialogResult::Yes);
        form.Next();
        // The window hears of the step while it runs: its caption, its progress, its buttons.
        ASSERT_TRUE(WaitFor([&] { return hold.Reached() && progress->value() > 0; })) << c.name;
        EXPECT_TRUE(form.Busy()) << c.name;
        EXPECT_EQ(LabelText(&form, "stbStatus"), "Hiding data...") << c.name;
        EXPECT_FALSE(next->isEnabled()) << c.name;
        EXPECT_FALSE(Find<QPushButton>(&form, "btnSelectContainer")->isEnabled()) << c.name;
        EXPECT_FALSE(Find<QSlider>(&form, "sbr_payload_ratio")->isEnabled()) << c.name;
        // Back is ignored while the worker runs.
        form.Back();
        EXPECT_EQ(form.CurrentPage(), 2) << c.name << ": Back does nothing while busy";
        // CanLeavePage refuses and shows exactly one wait box.
        const std::size_t shown = dialogs().Shown().size();
        EXPECT_FALSE(form.CanLeavePage()) << c.name;
        ASSERT_EQ(dialogs().Shown().size(), shown + 1) << c.name;
        EXPECT_EQ(dialogs().Shown().back().caption, "Hide Files and Folders");
        EXPECT_EQ(LastBox(), "Please wait while Lumexa – Hide Files and Folders locks the selected files and folders");

        ASSERT_FALSE(cancel->isHidden()) << c.name;
        ASSERT_TRUE(cancel->isEnabled()) << c.name;
        EXPECT_EQ(cancel->text().toStdString(), "Cancel");
        // Cancel is clicked while the worker is still held, so the request is in place before the
        // step resumes.
        cancel->click();
        hold.Release();
        ASSERT_TRUE(WaitFor([&] { return !form.Busy(); })) << c.name;
        // Nothing written: no new carrier, no temporary file beside it, an old one as it was.
        EXPECT_EQ(Names(R"(C:\Carriers)"), carriers) << c.name;
        EXPECT_EQ(ReadFile(R"(C:\Carriers\out.bmp)"), "older") << c.name;
        EXPECT_EQ(form.CurrentPage(), 2) << c.name;
        EXPECT_EQ(LabelText(&form, "stbStatus"), "Cancelled: nothing was written.") << c.name;
        // A cancel shows no box; the status line says nothing was written and the page can be used
        // again.
        EXPECT_EQ(dialogs().Shown().size(), shown + 1) << c.name << ": a cancel is no error";
        EXPECT_TRUE(cancel->isHidden()) << c.name;
        EXPECT_TRUE(next->isEnabled()) << c.name;
        EXPECT_TRUE(form.CanLeavePage()) << c.name;
    }

    // Left alone, the same step hides the payload; an unhide gives the original bytes back.
    dialogs().QueuePaths({R"(C:\Carriers\fresh.bmp)"});
    // The last case left the hold unarmed, so this run goes through to the end.
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 3) << LastBox();
    EXPECT_EQ(LabelText(&form, "stbStatus"), "Hiding complete!");
    EXPECT_EQ(progress->value(), 100);
    EXPECT_EQ(LabelText(&form, "lblSuccessText"),
              "All selected files and folders have been sucessfully hidden inside the container");
    EXPECT_TRUE(form.CanLeavePage());

    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Out)"));
    TUnHideFilesForm unhide;
    ASSERT_TRUE(unhide.LoadContainer(R"(C:\Carriers\fresh.bmp)"));
    // This carrier is not encrypted, and one Next reaches the extraction page.
    Go(unhide);
    ASSERT_EQ(unhide.CurrentPage(), 2) << LastBox();
    Find<QLineEdit>(&unhide, "edtExtractPath")->setText(QStringLiteral("C:\\Out"));
    // With the container-name folder off, the file lands at Out\Big\data.bin, its path without the
    // drive.
    Find<QCheckBox>(&unhide, "cbx_add_container_name")->setChecked(false);
    dialogs().QueueAnswer(DialogResult::No);
    Go(unhide);
    ASSERT_EQ(unhide.CurrentPage(), 3) << LastBox();
    EXPECT_EQ(ReadFile(R"(C:\Out\Big\data.bin)"), data);
}

TEST_F(HiderPagesTest, AnUnhideRunsOnAWorkerThePageCannotBeLeftMeanwhileAndCancelKeepsNothing)
{
    const std::string data = test::Noise(60000, 8);
    WriteFile(R"(C:\Big\data.bin)", data);
    {
        // Builds an unencrypted WAV carrier with quality 16 before the form opens.
        hider::TMainSource source;
        ASSERT_TRUE(source.AddItem(R"(C:\Big\data.bin)"));
        hider::TParams params;
        ASSERT_TRUE(source.Prepare(params));
        auto carrier = hider::CreateContainer(R"(C:\Carriers\song.wav)");
        ASSERT_TRUE(carrier->LoadContainer());
        carrier->SetQuality(16);
        ASSERT_TRUE(carrier->Hide(source.PayloadPath(), R"(C:\Carriers\hidden.wav)", params));
    }
    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Out)"));
    TUnHideFilesForm form;
    // The hold is set before LoadContainer and the first Next, so the unhide step is the one that
    // gets held.
    THold hold(form.Step());
    ASSERT_TRUE(form.LoadContainer(R"(C:\Carriers\hidden.wav)"));
    auto* next = Find<QPushButton>(&form, "btnNext");
    auto* cancel = Find<QPushButton>(&form, "btnCancel");
    const std::string temp = machine().Shell().TempPath();
    // Snapshot of the temp folder, to show that a cancelled unhide keeps nothing there.
    const std::vector<std::string> temporary = Names(temp);

    form.Next();
    ASSERT_TRUE(WaitFor([&] { return hold.Reached() && Find<QProgressBar>(&form, "pbUnhide")->value() > 0; }));
    EXPECT_TRUE(form.Busy());
    EXPECT_EQ(LabelText(&form, "stbStatus"), "Unhiding data...");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&form, "btnSelectContainer")->isEnabled());
    const std::size_t shown = dialogs().Shown().size();
    EXPECT_FALSE(form.CanLeavePage());
    ASSERT_EQ(dialogs().Shown().size(), shown + 1);
    EXPECT_EQ(dialogs().Shown().back().caption, "Hide Files and Folders");
    EXPECT_EQ(LastBox(), "Please wait while Lumexa – Unhide Files and Folders unhides the selected files and folders");
    // A second Next while busy shows nothing and starts nothing.
    form.Next();
    EXPECT_EQ(dialogs().Shown().size(), shown + 1) << "Next does nothing while busy";

    ASSERT_FALSE(cancel->isHidden());
    // Clicked while the worker is held, as in the hide test; afterwards the container is back in
    // state Nothing on page 0, so it can be unhidden again.
    cancel->click();
    hold.Release();
    ASSERT_TRUE(WaitFor([&] { return !form.Busy(); }));
    // Nothing extracted is kept, and the carrier may be unhidden again: no "Failed to unhide data".
    EXPECT_EQ(Names(temp), temporary);
    ASSERT_NE(form.Container(), nullptr);
    EXPECT_EQ(form.Container()->State(), hider::TUnhideState::Nothing);
    EXPECT_EQ(form.CurrentPage(), 0);
    EXPECT_EQ(LabelText(&form, "stbStatus"), "Cancelled: nothing was written.");
    EXPECT_EQ(dialogs().Shown().size(), shown + 1);
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(form.CanLeavePage());

    // The same carrier now unhides to the end, and the container-name folder, on by default, puts
    // the file under hidden.wav.
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 2) << LastBox();
    EXPECT_EQ(LabelText(&form, "stbStatus"), "Unhiding complete!");
    Find<QLineEdit>(&form, "edtExtractPath")->setText(QStringLiteral("C:\\Out"));
    dialogs().QueueAnswer(DialogResult::No);
    Go(form);
    ASSERT_EQ(form.CurrentPage(), 3) << LastBox();
    EXPECT_EQ(ReadFile(R"(C:\Out\hidden.wav\Big\data.bin)"), data);
    EXPECT_TRUE(form.CanLeavePage());
}

} // namespace
} // namespace lumexa::filesecurity::ui
