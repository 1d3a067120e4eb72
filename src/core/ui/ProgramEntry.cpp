/*
 * Entry point of the program. It opens or creates the machine root, makes it current and restores
 * the shipped files. It answers "reinstall" before any display exists, then sets up the Qt
 * application, style, dispatcher and dialogs service. It runs TProgram until the main window
 * reports ProgramClosed. The program object is destroyed inside its own scope, before the dialogs,
 * dispatcher and current machine are cleared, in the reverse order of setup.
 */
#include "core/ui/ProgramEntry.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <QTimer>

#include "core/Helpers.h"
#include "core/ShippedFiles.h"
#include "core/ui/Application.h"
#include "core/ui/FrmMain.h"
#include "core/ui/Program.h"
#include "core/ui/QtDialogs.h"
#include "core/ui/QtDispatcher.h"
#include "core/ui/Style.h"
#include "platform/Dialogs.h"
#include "platform/Machine.h"
#include "platform/Thread.h"

namespace lumexa::core::ui {

namespace {
QStringList ProgramArguments(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 to skip argv[0], the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// LUMEXA_SCREENSHOT=<file>: saves a picture of the main window once it is shown, then ends;
// LUMEXA_SCREENSHOT_PAGE=<n> shows that page first. Used to keep the documentation's pictures
// current.
void ScheduleScreenshot(TFrmMain& window)
{
    const QString target = qEnvironmentVariable("LUMEXA_SCREENSHOT");
    if (target.isEmpty())
        return;
    bool hasPage = false;
    const int page = qEnvironmentVariableIntValue("LUMEXA_SCREENSHOT_PAGE", &hasPage);
    if (hasPage)
        QTimer::singleShot(300, &window, [&window, page] { window.ShowPage(page, 0); });
    QTimer::singleShot(hasPage ? 900 : 500, &window, [&window, target] {
        const bool saved = window.grab().save(target, "PNG");
        if (!saved)
            std::fprintf(stderr, "lumexa: cannot write %s\n", target.toLocal8Bit().constData());
        // The exit code tells the caller whether the file was written: 0 when saved, 1 when not.
        QCoreApplication::exit(saved ? 0 : 1);
    });
}
} // namespace

int RunLumexa(int& argc, char** argv, TProgramOptions options)
{
    const std::string root = platform::Machine::DefaultRoot();
    auto opened = platform::Machine::OpenOrCreate(root);
    if (!opened) {
        std::fprintf(stderr, "lumexa: %s\n", opened.ErrorMessage().c_str());
        return 1;
    }
    // Kept in a shared pointer so the current-machine slot and this function share it until it is
    // cleared below.
    std::shared_ptr<platform::Machine> machine = std::move(opened).Value();
    platform::Machine::SetCurrent(machine);
    if (!InstallShippedFiles(*machine))
        LogError("The shipped files could not be restored in " + machine->ProgramFolder(), false);

    const QStringList arguments = ProgramArguments(argc, argv);
    // "reinstall" needs no display: the installer may run it where none is.
    if (TProgram::IsReinstall(arguments)) {
        TProgram::RecordReinstall();
        return 0;
    }

    TApplication application(argc, argv);
    TApplication::InstallTerminateHandler();
    // Closing the last window does not quit; only the ProgramClosed connection below ends the
    // event loop.
    application.setQuitOnLastWindowClosed(false);
    ApplyStyle(application);
    platform::SetDispatcher(std::make_shared<TQtDispatcher>());
    platform::SetDialogs(std::make_shared<TQtDialogs>());

    int result = 0;
    {
        // The inner scope makes the program and its windows go away before the services they use
        // are cleared.
        TProgram program(std::move(options));
        if (const std::optional<int> ended = program.Start(arguments)) {
            result = *ended;
        } else {
            // Queued so quit is handled from the event loop after the main window's close handling
            // has returned.
            QObject::connect(program.MainWindow(),
                             &TFrmMain::ProgramClosed,
                             &application,
                             &QCoreApplication::quit,
                             Qt::QueuedConnection);
            ScheduleScreenshot(*program.MainWindow());
            result = TApplication::exec();
        }
    }
    // Worker threads finishing after this point run their events directly.
    platform::SetDialogs(nullptr);
    platform::SetDispatcher(nullptr);
    platform::Machine::SetCurrent(nullptr);
    return result;
}

} // namespace lumexa::core::ui
