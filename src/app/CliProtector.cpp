/*
 * Implements the "protector" command group: on, off, status and set. ProtectedFields pairs each
 * field with a live settings item and a kept copy, and all of them are read and written through
 * TSettingsManager. on passes the current live values, with the enabled flag, to
 * SaveProtectorPage; off clears only the enabled flag and leaves the kept copies in place; set
 * writes one field's live item and its copy. All four subcommands share one TProtectorArgs.
 */
#include <array>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "core/IEProtector.h"
#include "core/SettingsManager.h"

// The Internet Explorer protector without its page: switch it on (keeping the browser's current
// values, as leaving the page does) or off, show what it keeps, and set one kept value.
namespace lumexa::app {

namespace {

using core::TSettingsManager;

struct TProtectorArgs
{
    bool json = false;
    std::string field;
    std::string value;
};

// Fills the array by index from ProtectedFields, so that table must hold no more than eight
// fields. Any slots past its size stay empty.
std::array<std::string, 8> LiveValues()
{
    std::array<std::string, 8> values;
    for (std::size_t i = 0; i < core::ProtectedFields.size(); ++i)
        values[i] = TSettingsManager::ReadString(core::ProtectedFields[i].liveItem);
    return values;
}

int On(TCliContext& context)
{
    // The live values are read first and then saved as the kept copies.
    if (!core::SaveProtectorPage(true, LiveValues()))
        return context.Fail("cannot store the protector's settings");
    context.out << "Internet Explorer Protector on: the current values are kept\n";
    return 0;
}

// Clears only the enabled item and prints nothing on success.
int Off(TCliContext& context)
{
    if (!TSettingsManager::WriteBool(core::ProtectorEnabledItem, false))
        return context.Fail("cannot store item 38");
    return 0;
}

// Text mode prints a tab-separated line per field: name, live value, kept copy. JSON mode prints
// one object with "enabled" and a "fields" array.
int Status(TCliContext& context, const TProtectorArgs& args)
{
    const bool enabled = TSettingsManager::ReadBool(core::ProtectorEnabledItem);
    if (args.json) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::array();
        for (const core::TProtectedField& field : core::ProtectedFields)
            fields.push_back({{"field", field.name},
                              {"live", TSettingsManager::ReadString(field.liveItem)},
                              {"protected", TSettingsManager::ReadString(field.protectedItem)}});
        context.out << nlohmann::ordered_json{{"enabled", enabled}, {"fields", fields}}.dump(2) << "\n";
        return 0;
    }
    context.out << "Enabled: " << (enabled ? "yes" : "no") << "\n";
    for (const core::TProtectedField& field : core::ProtectedFields)
        context.out << field.name << "\t" << TSettingsManager::ReadString(field.liveItem) << "\t"
                    << TSettingsManager::ReadString(field.protectedItem) << "\n";
    return 0;
}

int Set(TCliContext& context, const TProtectorArgs& args)
{
    const auto field = core::ProtectedFieldNamed(args.field);
    if (!field)
        return context.Usage("no field " + args.field +
                             " (Cache, Cookies, Favorites, History, Save, \"Start Page\", Title, Download)");
    // The live item is written first. If writing the copy then fails, the live value has already
    // changed.
    if (!TSettingsManager::WriteString(field->liveItem, args.value) ||
        !TSettingsManager::WriteString(field->protectedItem, args.value))
        return context.Fail("cannot store " + std::string(field->name));
    return 0;
}

} // namespace

void AddProtectorCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    CLI::App* protector = app.add_subcommand("protector", "The Internet Explorer protector: on, off, status, set");
    protector->require_subcommand(1);
    // One argument object serves all four subcommands, since the parser requires exactly one of
    // them per run.
    auto args = std::make_shared<TProtectorArgs>();

    CLI::App* on = protector->add_subcommand("on", "Keep the browser's current values (item 38, copies 47..54)");
    dispatch.On(on, [&context] { return context.OpenMachine() ? On(context) : 1; });
    CLI::App* off = protector->add_subcommand("off", "Stop keeping them (item 38)");
    dispatch.On(off, [&context] { return context.OpenMachine() ? Off(context) : 1; });
    CLI::App* status = protector->add_subcommand("status", "Each field's live value and the copy that is kept");
    status->add_flag("--json", args->json, "Print one JSON document");
    dispatch.On(status, [&context, args] { return context.OpenMachine() ? Status(context, *args) : 1; });
    CLI::App* set = protector->add_subcommand("set", "Set one field's live value and its kept copy");
    set->add_option("FIELD", args->field, "Cache, Cookies, Favorites, History, Save, \"Start Page\", Title, Download")
        ->required();
    set->add_option("VALUE", args->value, "The value")->required();
    dispatch.On(set, [&context, args] { return context.OpenMachine() ? Set(context, *args) : 1; });
}

} // namespace lumexa::app
