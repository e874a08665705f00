// The plug-in's own resources ("pair_frequencies" and "default_groups", type "txt"), and what of
// its own files it cannot read.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// The plug-in's principal class. Every class of the plug-in, the bridge's among them, lives in
/// the bundle registered for it (NSBundle::bundleForClass), so one registration serves them all.
inline constexpr const char *ZVPluginClassName = "ZelvarPlugin";

/// The full path of resource `name`.`type` in the plug-in's bundle (the one that holds the
/// bridge), or "" when there is no such bundle or resource.
std::string ZVpathForResource(const std::string &name, const std::string &type);

/// Why the file at `path` is there but cannot be read ("PATH cannot be read: Is a directory"):
/// a folder, a named pipe (never waited on), a file this process may not read or that cannot be
/// read to its end. Nothing when it reads, or when nothing is there.
std::optional<std::string> ZVwhyUnreadable(const std::string &path);

/// What of the plug-in's bundle is there but cannot be read, each in a sentence that names the
/// file, why, and what Zelvar goes without: its Info.plist, the pair frequencies, the default
/// groups. A file that is merely absent is not named (the engine goes without it, as it always
/// has), nor is anything when no bundle is registered.
std::vector<std::string> ZVunreadableResources();
