/*
 * Loads a bundle directory by reading its Contents/Info.plist into a dictionary, keeping a message
 * when that file exists but fails, and finds resource files under Contents/Resources. A
 * process-wide map guarded by one mutex links class names to shared bundles, and registering null
 * removes the entry. Image lookup builds on resource lookup, trying extensions in a fixed order.
 */
#include "platform/NSBundle.h"

#include "platform/FileContents.h"
#include "platform/NSPropertyListSerialization.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::mutex registryMutex;
// Function-local static, so the map is built on first use; every caller holds registryMutex first.
std::map<std::string, std::shared_ptr<const NSBundle>> &registry() {
    static std::map<std::string, std::shared_ptr<const NSBundle>> bundles;
    return bundles;
}

bool isRegularFile(const fs::path &p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

std::shared_ptr<const NSBundle> NSBundle::bundleWithPath(const std::string &path) {
    std::error_code ec;
    // The error_code overload means a path that cannot be examined counts as not a directory
    // instead of throwing.
    if (path.empty() || !fs::is_directory(path, ec))
        return nullptr;
    PlistDictionary info;
    std::optional<std::string> problem;
    const fs::path infoFile = fs::path(path) / "Contents" / "Info.plist";
    // symlink_status makes a dangling symlink count as present, so it reports a read problem
    // instead of looking like a bundle with no Info.plist.
    if (fs::exists(fs::symlink_status(infoFile, ec))) {
        // Something there that cannot be read gives no keys, and the bundle says why: its
        // resources may still be there, and whoever runs with it must not take it for a bundle
        // that simply has none.
        std::string why;
        if (const std::optional<std::string> text = zv_files::readRegularFile(infoFile, &why)) {
            const std::optional<PlistValue> plist =
                NSPropertyListSerialization::propertyListWithData(*text, &why);
            // A plist that parses but is not a dictionary gets a problem message without a reason
            // suffix.
            if (plist && plist->asDictionary())
                info = *plist->asDictionary();
            else
                problem = infoFile.string() + " is no property-list dictionary" +
                          (plist ? std::string() : ": " + why);
        } else {
            problem = infoFile.string() + " cannot be read: " + why;
        }
    }
    // With no Info.plist at all, info stays empty and problem stays unset.
    return std::make_shared<const NSBundle>(path, std::move(info), std::move(problem));
}

void NSBundle::registerBundleForClass(const std::string &className,
                                      std::shared_ptr<const NSBundle> bundle) {
    std::lock_guard lock(registryMutex);
    if (bundle)
        registry()[className] = std::move(bundle);
    else
        registry().erase(className);
}

std::shared_ptr<const NSBundle> NSBundle::bundleForClass(const std::string &className) {
    std::lock_guard lock(registryMutex);
    auto it = registry().find(className);
    return it == registry().end() ? nullptr : it->second;
}

std::string NSBundle::resourcePath() const {
    return (fs::path(path_) / "Contents" / "Resources").string();
}

std::optional<std::string> NSBundle::pathForResource(const std::string &name,
                                                     const std::string &type) const {
    // A resource is a file directly in the resource folder: no separators, no "." or "..".
    const std::string file = type.empty() ? name : name + "." + type;
    // An empty name is rejected even with a type, so ".png" is never looked up; name ".." with
    // type "png" gives "...png", which passes.
    if (name.empty() || file == "." || file == ".." || file.find('/') != std::string::npos ||
        file.find('\0') != std::string::npos)
        return std::nullopt;
    const fs::path p = fs::path(resourcePath()) / file;
    // is_regular_file follows symlinks, so a link to a regular file is accepted.
    if (!isRegularFile(p))
        return std::nullopt;
    return p.string();
}

std::shared_ptr<NSImage> NSBundle::imageForResource(const std::string &name) const {
    // First match wins: with both icon.png and icon.jpg present, icon.png is used.
    for (const char *type : {"png", "tiff", "tif", "jpg", "jpeg"})
        if (auto path = pathForResource(name, type))
            return std::make_shared<NSImage>(*path);
    return nullptr;
}
