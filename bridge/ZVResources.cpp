/*
 * Locates files in the plug-in's bundle and reports resources that exist but cannot be read.
 * ZVunreadableResources gives one message per problem: one for the bundle's info plist, and one
 * for each of the two data files, each saying what Zelvar goes on without.
 */
#include "bridge/ZVResources.h"

#include "platform/FileContents.h"
#include "platform/NSBundle.h"

#include <filesystem>

// Gives the empty string when the bundle or the resource is not found.
std::string ZVpathForResource(const std::string &name, const std::string &type) {
    const std::shared_ptr<const NSBundle> bundle = NSBundle::bundleForClass(ZVPluginClassName);
    if (!bundle)
        return "";
    return bundle->pathForResource(name, type).value_or("");
}

// symlink_status also counts a dangling link as present, so it is reported rather than passed
// over. An empty or absent path, or a file that reads, gives nothing.
std::optional<std::string> ZVwhyUnreadable(const std::string &path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return std::nullopt;
    std::string why;
    if (zv_files::readRegularFile(path, &why))
        return std::nullopt;
    return path + " cannot be read: " + why;
}

std::vector<std::string> ZVunreadableResources() {
    std::vector<std::string> out;
    const std::shared_ptr<const NSBundle> bundle = NSBundle::bundleForClass(ZVPluginClassName);
    if (!bundle)
        return out;
    if (bundle->infoPlistProblem())
        out.push_back(*bundle->infoPlistProblem() +
                      "; Zelvar goes on without its version and update check.");
    // A resource that is missing is not listed; only one that is present but unreadable is.
    const struct {
        const char *file, *without;
    } resources[] = {
        {"pair_frequencies.txt", "without its pair frequencies"},
        {"default_groups.txt", "without its default special spacing groups"},
    };
    for (const auto &r : resources)
        if (const std::optional<std::string> why = ZVwhyUnreadable(
                (std::filesystem::path(bundle->resourcePath()) / r.file).string()))
            out.push_back(*why + "; Zelvar goes on " + r.without + ".");
    return out;
}
