#include "app/CliSupport.h"

#include <ostream>
#include <utility>

namespace lumexa::app {

bool TCliContext::OpenMachine()
{
    if (machine)
        return true;
    const std::string root = machineGiven ? machineRoot : platform::Machine::DefaultRoot();
    auto opened = machineGiven ? platform::Machine::Open(root) : platform::Machine::OpenOrCreate(root);
    if (!opened) {
        Fail(opened.ErrorMessage());
        return false;
    }
    machine = std::move(opened).Value();
    platform::Machine::SetCurrent(machine);
    return true;
}

int TCliContext::Fail(const std::string& message) const
{
    err << "lumexa-cli: " << message << "\n";
    return 1;
}

int TCliContext::Usage(const std::string& message) const
{
    err << "lumexa-cli: " << message << "\n";
    return 2;
}

} // namespace lumexa::app
