/*
 * Collects the options and positional words a headless program accepts, each bound to a caller's
 * bool or string, then reads argv once to fill them in. parse matches each word against the
 * registered entries and keeps only the first mistake it meets. Only after the whole line does it
 * choose between printing help, reporting the mistake with status 2, printing the version, or
 * letting the program go on. Help and usage are built from the same entries. The free functions
 * say messages on a stream, read a bundle's version for --version, and spot OpenType or TrueType
 * files given where a JSON font is expected.
 */
#include "ZVcommandLine.h"

#include "platform/NSBundle.h"
#include "platform/UTF8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

// version_ may be empty; parse then prints the bare product name instead of calling it.
ZVcommandLine::ZVcommandLine(std::string program, std::string summary,
                             std::function<std::string()> version)
    : program_(std::move(program)), summary_(std::move(summary)), version_(std::move(version)) {}

// Only a pointer to `given` is kept, so the bool must outlive every parse; a non-null flag pointer
// is what marks the entry as taking no value.
void ZVcommandLine::flag(std::string name, std::string help, bool &given) {
    options_.push_back({std::move(name), "", std::move(help), &given, nullptr});
}

// Like flag, only a pointer to `value` is stored, so the string must stay alive while parse runs.
void ZVcommandLine::option(std::string name, std::string valueName, std::string help,
                           std::string &value) {
    options_.push_back({std::move(name), std::move(valueName), std::move(help), nullptr, &value});
}

// Arguments are filled strictly in registration order: the first non-option word goes to the first
// call's string, the second to the second.
void ZVcommandLine::argument(std::string valueName, std::string help, std::string &value) {
    arguments_.push_back({"", std::move(valueName), std::move(help), nullptr, &value});
}

void ZVcommandLine::fontArgument(std::string &path) {
    argument("FONT.json", "the JSON font (default: the sample family samples/Lato.json)", path);
}

void ZVcommandLine::bundleOption(std::string &path) {
    option("--bundle", "DIR", "runs with the plug-in bundle DIR (default: the build's)", path);
}

// True only when the file's first four bytes carry an OpenType or TrueType tag; an unreadable or
// too short file is not refused here.
bool ZVcommandLine::refusesFont(const std::string &path, std::FILE *err) const {
    const std::optional<std::string> why = ZVfontFileNotJSON(path);
    if (why)
        ZVsay(program_, *why, err);
    return why.has_value();
}

// With one argument FONT.json and a program named zvrun, this gives "usage: zvrun [FONT.json]
// [options]".
std::string ZVcommandLine::usage() const {
    std::string text = "usage: " + program_;
    for (const Entry &a : arguments_)
        text += " [" + a.valueName + "]";
    return text + " [options]";
}

// Every left column is padded to the widest entry plus two spaces so the help texts line up: with
// "--bundle DIR" (12 characters) the widest, "-h, --help" (10) gets four spaces before its text.
std::string ZVcommandLine::help() const {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const Entry &a : arguments_)
        lines.emplace_back(a.valueName, a.help);
    for (const Entry &o : options_)
        lines.emplace_back(o.valueName.empty() ? o.name : o.name + " " + o.valueName, o.help);
    lines.emplace_back("-h, --help", "prints this and ends");
    lines.emplace_back("--version", "prints the plug-in's version and ends");
    std::size_t width = 0;
    for (const auto &[left, right] : lines)
        width = std::max(width, left.size());
    std::string text = usage() + "\n\n" + summary_ + "\n\n";
    for (const auto &[left, right] : lines)
        text += "  " + left + std::string(width - left.size() + 2, ' ') + right + "\n";
    return text;
}

std::optional<int> ZVcommandLine::parse(int argc, const char *const *argv, std::FILE *out,
                                        std::FILE *err) const {
    bool helpAsked = false, versionAsked = false;
    std::optional<std::string> mistake;
    std::size_t nextArgument = 0;
    // Every word is read before acting, so --version or --help placed before --bundle still sees
    // the bundle; a repeated option overwrites the earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            helpAsked = true;
            continue;
        }
        if (a == "--version") {
            versionAsked = true;
            continue;
        }
        const auto o = std::find_if(options_.begin(), options_.end(),
                                    [&](const Entry &e) { return e.name == a; });
        // The word after a value option is taken whatever it looks like, so "--bundle --help" sets
        // the bundle to "--help" instead of asking for help.
        if (o != options_.end()) {
            if (o->flag) {
                *o->flag = true;
            } else if (i + 1 < argc) {
                *o->value = argv[++i];
                // An empty value would be taken for the option left out (no file written, the
                // default used) after the whole run: it is a mistake on the line.
                if (o->value->empty() && !mistake)
                    mistake = a + " needs " + o->valueName + ", not an empty word";
            } else if (!mistake) {
                // A value option as the last word has nothing left to take.
                mistake = a + " needs " + o->valueName;
            }
        } else if (!a.empty() && a[0] != '-') {
            if (nextArgument < arguments_.size())
                *arguments_[nextArgument++].value = a;
            else if (!mistake)
                mistake = "\"" + a + "\" is one word too many";
        } else if (!mistake) {
            mistake = "unknown option \"" + a + "\"";
        }
    }
    // Help wins over a mistake, and a mistake over --version: "prog --help --oops" prints help and
    // returns 0, while "prog --version --oops" returns 2.
    if (helpAsked) {
        std::fputs(help().c_str(), out);
        return 0;
    }
    if (mistake) {
        ZVsay(program_, *mistake + "\n" + usage() + "\n(" + program_ + " --help lists the options)",
              err);
        return 2;
    }
    if (versionAsked) {
        std::fprintf(out, "%s\n", version_ ? version_().c_str() : "Zelvar");
        return 0;
    }
    return std::nullopt;
}

void ZVsay(const std::string &program, const std::string &message, std::FILE *err) {
    std::fprintf(err, "%s: %s\n", program.c_str(), zv_utf8::escapeInvalid(message).c_str());
}

// A missing bundle or missing keys read as empty strings. The plist problem is named only when no
// short version was found, and the build is appended only when present: version "2.3" with no
// build gives "Zelvar 2.3".
std::string ZVpluginVersionText(const std::string &bundlePath) {
    const std::shared_ptr<const NSBundle> bundle = NSBundle::bundleWithPath(bundlePath);
    auto key = [&](const char *name) -> std::string {
        const PlistValue *v = bundle ? bundle->objectForInfoDictionaryKey(name) : nullptr;
        return v && v->asString() ? *v->asString() : std::string();
    };
    const std::string version = key("CFBundleShortVersionString"), build = key("CFBundleVersion");
    if (version.empty() && bundle && bundle->infoPlistProblem())
        return "Zelvar (" + *bundle->infoPlistProblem() + ")";
    if (version.empty())
        return "Zelvar (the plug-in bundle " + bundlePath + " names no version)";
    return "Zelvar " + version + (build.empty() ? "" : " (build " + build + ")");
}

// A file that cannot be opened or holds fewer than four bytes gets no answer, leaving the error to
// the JSON reader.
std::optional<std::string> ZVfontFileNotJSON(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 4> tag{};
    if (!in.read(tag.data(), tag.size()))
        return std::nullopt;
    const char *kind = nullptr;
    if (std::memcmp(tag.data(), "OTTO", 4) == 0)
        kind = "an OpenType font";
    else if (std::memcmp(tag.data(), "\0\1\0\0", 4) == 0 || std::memcmp(tag.data(), "true", 4) == 0)
        kind = "a TrueType font";
    if (!kind)
        return std::nullopt;
    // The suggested output keeps the font's base name in the current directory:
    // fonts/Sans-Bold.otf becomes Sans-Bold.json.
    const std::string stem = std::filesystem::path(path).stem().string();
    return path + " is " + kind + ", not a JSON font: import it first (one file per master, in " +
           "master order) with\n  " + ZV_TOOLS_DIR + "/import_font.py -o " + stem + ".json " +
           path + "\nand name the JSON font here.";
}
