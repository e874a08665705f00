// The programs run as a person runs them: --help lists every option and ends well, --version
// names the plug-in's version, a mistake is answered with the usage, an OpenType file with the
// importer's command line; the session's --round-trip on a small font, and the re-work road's
// progress lines.
#include "session_fixture.h"

#include "host/GSFontJSON.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct Ran {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `program` with `args` (each quoted for the shell) and answers its exit status and output.
Ran run(const std::string &program, const std::vector<std::string> &args) {
    zvtest::TempFolder folder;
    std::string command = "'" + program + "'";
    for (const std::string &a : args)
        command += " '" + a + "'";
    command += " >'" + (folder.path() / "out").string() + "' 2>'" +
               (folder.path() / "err").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    Ran ran;
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ran.out = slurp(folder.path() / "out");
    ran.err = slurp(folder.path() / "err");
    return ran;
}

struct Program {
    const char *name, *path;
    std::vector<std::string> options;
};

const Program kPrograms[] = {
    {"zelvar_session", ZV_SESSION_PROGRAM,
     {"FONT.json", "--write OUT.json", "--round-trip", "--serial", "--pairs TEXT", "--bundle DIR"}},
    {"zelvar_rework", ZV_REWORK_PROGRAM,
     {"FONT.json", "--write OUT.json", "--dump STATE.txt", "--serial", "--bundle DIR"}},
    {"zelvar_designer", ZV_DESIGNER_PROGRAM,
     {"FONT.json", "--script FILE", "--reuse", "--bundle DIR"}},
    {"zelvar", ZV_PROFILE_PROGRAM, {"FONT.json", "GROUPS.txt", "--demo"}},
};

using QuietBundle = zvsessiontest::BundleFolderWithoutFeed;

TEST(Commands, HelpListsEveryOptionOnALineAndEndsWell) {
    for (const Program &p : kPrograms)
        for (const char *asked : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(p.name) + " " + asked);
            const Ran ran = run(p.path, {asked});
            EXPECT_EQ(ran.status, 0);
            EXPECT_EQ(ran.err, "");
            EXPECT_EQ(ran.out.rfind(std::string("usage: ") + p.name + " [FONT.json]", 0), 0u)
                << ran.out;
            std::vector<std::string> expected = p.options;
            expected.insert(expected.end(), {"-h, --help", "--version"});
            for (const std::string &o : expected)
                EXPECT_NE(ran.out.find("\n  " + o + "  "), std::string::npos) << o << "\n" << ran.out;
        }
}

TEST(Commands, VersionNamesThePluginsVersion) {
    const QuietBundle bundle;
    for (const Program &p : kPrograms) {
        SCOPED_TRACE(p.name);
        const Ran ran = run(p.path, {"--version"});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, "Zelvar " ZV_PROJECT_VERSION " (build " ZV_PROJECT_BUILD ")\n");
    }
    // The version of the bundle a program runs with, wherever --bundle stands.
    const Ran other = run(ZV_SESSION_PROGRAM, {"--version", "--bundle", bundle.path().string()});
    EXPECT_EQ(other.out, "Zelvar 1.31 (build 131)\n");
}

TEST(Commands, AMistakeIsAnsweredWithTheUsage) {
    const struct {
        std::vector<std::string> args;
        const char *mistake;
    } cases[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--bundle"}, "--bundle needs DIR"},
        // An empty value would be taken for the option left out.
        {{"--bundle", ""}, "--bundle needs DIR, not an empty word"},
        // Bytes that are not UTF-8 are shown escaped, never raw.
        {{"--\xff\xfe"}, "unknown option \"--\\xFF\\xFE\""},
        {{"a.json", "b.json", "c.json"}, "is one word too many"},
    };
    for (const Program &p : kPrograms)
        for (const auto &c : cases) {
            if (std::string(p.name) == "zelvar" && c.args[0] == "--bundle")
                continue;
            SCOPED_TRACE(std::string(p.name) + " " + c.args[0]);
            const bool zelvar = std::string(p.name) == "zelvar"; // it takes two words
            std::string mistake = c.mistake;
            if (c.args.size() == 3)
                mistake = (zelvar ? "\"c.json\" " : "\"b.json\" ") + mistake;
            const Ran ran = run(p.path, c.args);
            EXPECT_EQ(ran.status, 2);
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(ran.err, std::string(p.name) + ": " + mistake + "\nusage: " + p.name +
                                   " [FONT.json]" + (zelvar ? " [GROUPS.txt]" : "") +
                                   " [options]\n(" + p.name + " --help lists the options)\n");
        }
}

TEST(Commands, AnOpenTypeOrTrueTypeFileIsAnsweredWithTheImporter) {
    zvtest::TempFolder folder;
    const struct {
        const char *file, *kind;
        std::string bytes;
    } cases[] = {
        {"Face-Bold.otf", "an OpenType font", std::string("OTTO\0\x0b\0\x80", 8)},
        {"Face-Bold.ttf", "a TrueType font", std::string("\0\1\0\0\0\x0b\0\x80", 8)},
    };
    for (const auto &c : cases) {
        const std::string path = (folder.path() / c.file).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        for (const Program &p : kPrograms) {
            SCOPED_TRACE(std::string(p.name) + " " + c.file);
            const Ran ran = run(p.path, {path});
            EXPECT_EQ(ran.status, 1);
            EXPECT_EQ(ran.err, std::string(p.name) + ": " + path + " is " + c.kind +
                                   ", not a JSON font: import it first (one file per master, in "
                                   "master order) with\n  " ZV_TOOLS_DIR "/import_font.py -o " +
                                   "Face-Bold.json " + path + "\nand name the JSON font here.\n");
        }
    }
}

// A small font kerned before, saved as a JSON file; `flat`: no glyph has an advance, so that no
// master can start.
std::string smallKernedFont(const std::filesystem::path &folder, bool flat = false) {
    zvtesting::GSFontBuilder b;
    std::unique_ptr<GSFont> font = zvsessiontest::preKernedFont(b).build();
    if (flat)
        for (GSGlyph *g : font->glyphs())
            for (const GSFontMaster *m : font->fontMasters())
                g->layerWithId(m->id())->setWidth(0);
    const std::string path = (folder / (flat ? "Flat.json" : "Small.json")).string();
    std::string error;
    if (!writeFontJSONFile(*font, path, &error))
        throw std::runtime_error(error);
    return path;
}

TEST(Commands, TheSessionsRoundTripGivesBackWhatItWrote) {
    zvtest::TempFolder folder;
    const QuietBundle bundle;
    const std::string font = smallKernedFont(folder.path());
    const std::string saved = (folder.path() / "Kerned.json").string();

    // One session: the font is saved, not opened again.
    const Ran once = run(ZV_SESSION_PROGRAM,
                         {font, "--serial", "--write", saved, "--bundle", bundle.path().string()});
    ASSERT_EQ(once.status, 0) << once.err;
    EXPECT_NE(once.out.find("re-working its existing kerning"), std::string::npos) << once.out;
    EXPECT_EQ(once.out.find("Reopened"), std::string::npos) << once.out;
    EXPECT_TRUE(std::filesystem::exists(saved));

    // The saved font opened again: its kerning before is what the first session wrote, and it
    // gives back the same state.
    const Ran twice = run(ZV_SESSION_PROGRAM,
                          {saved, "--serial", "--round-trip", "--bundle", bundle.path().string()});
    ASSERT_EQ(twice.status, 0) << twice.out << twice.err;
    EXPECT_NE(twice.out.find("set up earlier: started from its stored state"), std::string::npos);
    // Every master holds before what it holds after, the kerning the first session wrote: no
    // entry changes, over the engine's pairs (the tabular one one the engine never kerns keeps
    // its entry, and is no difference) and over the whole kerning.
    std::istringstream lines(twice.out);
    std::size_t masters = 0, distances = 0;
    for (std::string line; std::getline(lines, line);) {
        std::size_t before = 0, now = 0;
        if (line.rfind("  against the kerning before, over ", 0) == 0) {
            ++distances;
            EXPECT_NE(line.find("pairs compared, mean |difference| 0.00 units, 100.0% within 10 "
                                "units"),
                      std::string::npos)
                << line;
        }
        if (line.rfind("  host entries: ", 0) == 0) {
            EXPECT_EQ(line.rfind("  host entries: 0 of the engine's pairs written (0 replacing the "
                                 "font's), 0 removed, ",
                                 0),
                      0u)
                << line;
        }
        if (std::sscanf(line.c_str(),
                        "  kerned pairs, as a text engine applies the kerning: %zu before, %zu after",
                        &before, &now) != 2)
            continue;
        ++masters;
        EXPECT_GT(now, 0u) << line;
        EXPECT_EQ(before, now) << line;
    }
    EXPECT_EQ(masters, 6u) << "three masters, two sessions\n" << twice.out;
    EXPECT_EQ(distances, 12u) << "two a master\n" << twice.out;
    EXPECT_NE(twice.out.find("Reopened: the same models"), std::string::npos) << twice.out;
    EXPECT_EQ(twice.out.find("written to"), std::string::npos) << "no --write, no file kept";
}

// The session's figures of the font's entries, its kerned pairs and its distance over the whole
// kerning are those an independent count finds in the font it opened and the font it wrote
// (tests/apps/session_figures.py, which also runs on the sample family as a test of its own); its
// distance over the engine's pairs is the re-work road's.
TEST(Commands, TheSessionsFiguresAreWhatTheFilesHold) {
#ifndef ZV_PYTHON
    GTEST_SKIP() << "no python3 to count with";
#else
    zvtest::TempFolder folder;
    const QuietBundle bundle;
    const std::string font = smallKernedFont(folder.path());
    const Ran counted = run(ZV_PYTHON, {ZV_TESTS_DIR "/apps/session_figures.py", "--run",
                                        ZV_SESSION_PROGRAM, font, "--serial", "--bundle",
                                        bundle.path().string()});
    EXPECT_EQ(counted.status, 0) << counted.out << counted.err;
    EXPECT_EQ(counted.out.find("instead"), std::string::npos) << counted.out;

    const Ran session = run(ZV_SESSION_PROGRAM, {font, "--serial", "--bundle", bundle.path().string()});
    const Ran rework = run(ZV_REWORK_PROGRAM, {font, "--serial", "--bundle", bundle.path().string()});
    ASSERT_EQ(session.status, 0) << session.err;
    ASSERT_EQ(rework.status, 0) << rework.err;
    // Per master in font order, what follows the words of each.
    auto figures = [](const std::string &out, const std::string &words) {
        std::vector<std::string> found;
        for (std::size_t at = 0; (at = out.find(words, at)) != std::string::npos;) {
            at += words.size();
            found.push_back(out.substr(at, out.find('\n', at) - at));
        }
        return found;
    };
    const std::vector<std::string> engine =
        figures(session.out, "  against the kerning before, over the engine's pairs: ");
    EXPECT_EQ(engine.size(), 3u) << session.out;
    EXPECT_EQ(engine, figures(rework.out, "  against the existing kerning: ")) << rework.out;
#endif
}

// A program asked to write a file that it cannot write says why and fails; one that writes
// nothing of its own accord still says why.
TEST(Commands, WritingNothingThatWasAskedForFails) {
    zvtest::TempFolder folder;
    const QuietBundle bundle;
    const std::string flat = smallKernedFont(folder.path(), true);
    const std::string out = (folder.path() / "Out.json").string();
    for (const char *program : {ZV_SESSION_PROGRAM, ZV_REWORK_PROGRAM}) {
        SCOPED_TRACE(program);
        const Ran ran = run(program, {flat, "--write", out, "--bundle", bundle.path().string()});
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE((ran.out + ran.err).find("none of its glyphs can be measured"),
                  std::string::npos)
            << ran.out << ran.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    const Ran rework = run(ZV_REWORK_PROGRAM, {flat, "--dump", out, "--bundle", bundle.path().string()});
    EXPECT_EQ(rework.status, 1);
    EXPECT_NE(rework.err.find(out + " not written: " + flat + " has no master the engine can measure"),
              std::string::npos)
        << rework.err;
    // An empty file name is refused before the font is opened.
    for (const char *program : {ZV_SESSION_PROGRAM, ZV_REWORK_PROGRAM}) {
        SCOPED_TRACE(program);
        const Ran ran = run(program, {smallKernedFont(folder.path()), "--write", ""});
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.out, "");
        EXPECT_NE(ran.err.find(": --write needs OUT.json, not an empty word\nusage: "),
                  std::string::npos)
            << ran.err;
    }
}

// A plug-in bundle whose Info.plist, pair frequencies or default groups are there but cannot be
// read: each is named on standard error, and the programs go on with what they can read.
TEST(Commands, FilesOfTheBundleThatCannotBeReadAreNamed) {
    namespace fs = std::filesystem;
    zvtest::TempFolder folder;
    const std::string font = smallKernedFont(folder.path());
    const fs::path bundle = folder.path() / "Zelvar.bundle", resources = bundle / "Contents" / "Resources";
    fs::create_directories(resources);
    for (const fs::directory_entry &e :
         fs::directory_iterator(fs::path(ZV_BUNDLE_DIR) / "Contents" / "Resources"))
        fs::create_symlink(e.path(), resources / e.path().filename());
    fs::create_directory(bundle / "Contents" / "Info.plist");
    fs::remove(resources / "default_groups.txt");
    fs::create_directory(resources / "default_groups.txt");
    fs::remove(resources / "pair_frequencies.txt");
    ASSERT_EQ(::mkfifo((resources / "pair_frequencies.txt").c_str(), 0600), 0);
    const std::string said[] = {
        (bundle / "Contents" / "Info.plist").string() +
            " cannot be read: Is a directory; Zelvar goes on without its version and update check.\n",
        (resources / "pair_frequencies.txt").string() +
            " cannot be read: it is not a regular file; Zelvar goes on without its pair "
            "frequencies.\n",
        (resources / "default_groups.txt").string() +
            " cannot be read: Is a directory; Zelvar goes on without its default special spacing "
            "groups.\n"};
    for (const char *program : {ZV_SESSION_PROGRAM, ZV_REWORK_PROGRAM}) {
        SCOPED_TRACE(program);
        const Ran ran = run(program, {font, "--serial", "--bundle", bundle.string()});
        for (const std::string &s : said)
            EXPECT_NE(ran.err.find(s), std::string::npos) << s << "\n" << ran.err;
        // Then it goes on: the re-work road with the font's own pairs for frequent pairs, the
        // session to the pairs road (a font kerned on no frequent pair), which wants --pairs.
        if (program == std::string(ZV_REWORK_PROGRAM))
            EXPECT_EQ(ran.status, 0) << ran.err;
        else
            EXPECT_NE(ran.err.find("Please type at least 10 pairs"), std::string::npos) << ran.err;
    }
    EXPECT_EQ(run(ZV_SESSION_PROGRAM, {"--version", "--bundle", bundle.string()}).out,
              "Zelvar (" + (bundle / "Contents" / "Info.plist").string() +
                  " cannot be read: Is a directory)\n");
    // The profile's groups file named on its line.
    const Ran profile = run(ZV_PROFILE_PROGRAM, {font, (resources / "default_groups.txt").string()});
    EXPECT_EQ(profile.status, 0);
    EXPECT_EQ(profile.err, "zelvar: " + (resources / "default_groups.txt").string() +
                               " cannot be read: Is a directory; the glyphs go without special "
                               "spacing groups\n");
}

TEST(Commands, TheReworkRoadShowsItsProgress) {
    zvtest::TempFolder folder;
    const QuietBundle bundle;
    const Ran ran = run(ZV_REWORK_PROGRAM, {smallKernedFont(folder.path()), "--serial", "--bundle",
                                            bundle.path().string()});
    ASSERT_EQ(ran.status, 0) << ran.err;
    for (const char *line : {"Opening ", "Engine built in ", "Light: starting\n",
                             "Light: started in ", "; kerning ", "Bold: kerned in "})
        EXPECT_NE(ran.err.find(line), std::string::npos) << line << "\n" << ran.err;
}

} // namespace
