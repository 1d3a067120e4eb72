/*
 * Keeps the process-wide dialogs service behind a mutex and implements the scripted service used
 * until another one is installed. Scripted answers and path lists are consumed first in, first
 * out. SaveFile and SelectFolder draw from the same path queue as OpenFiles and return only the
 * first path of the entry they take.
 */
#include "platform/Dialogs.h"

#include <mutex>

namespace lumexa::platform {

namespace {
// Guards only the creation and replacement of the shared pointer; callers use the returned
// reference without it.
std::mutex g_dialogsMutex;
std::shared_ptr<IDialogs> g_dialogs;
} // namespace

DialogResult TScriptedDialogs::MessageBox(const MessageBoxRequest& request)
{
    // Recorded before answering, so Shown lists boxes whether or not an answer was queued.
    m_shown.push_back(request);
    if (!m_answers.empty()) {
        const DialogResult answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    }
    switch (request.buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return DialogResult::Yes;
    default:
        return DialogResult::Ok;
    }
}

std::vector<std::string> TScriptedDialogs::OpenFiles(const FileDialogRequest&)
{
    if (m_paths.empty())
        return {};
    auto paths = std::move(m_paths.front());
    m_paths.erase(m_paths.begin());
    return paths;
}

std::optional<std::string> TScriptedDialogs::SaveFile(const FileDialogRequest& request)
{
    auto paths = OpenFiles(request);
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

// Records title and folder, then takes the next queued path list, just as SaveFile does.
std::optional<std::string> TScriptedDialogs::SelectFolder(const std::string& title, const std::string& initialFolder)
{
    m_folderRequests.emplace_back(title, initialFolder);
    auto paths = OpenFiles({});
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

// The first call made before any SetDialogs creates the scripted service.
IDialogs& Dialogs()
{
    std::lock_guard lock(g_dialogsMutex);
    if (!g_dialogs)
        g_dialogs = std::make_shared<TScriptedDialogs>();
    return *g_dialogs;
}

void SetDialogs(std::shared_ptr<IDialogs> dialogs)
{
    std::lock_guard lock(g_dialogsMutex);
    g_dialogs = std::move(dialogs);
}

} // namespace lumexa::platform
