"""The import command: it replaces its output whole or not at all, and every failure ends with one
line that names the file and the reason, and a non-zero exit."""

import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

import fixtures

IMPORTER = os.path.join(fixtures.TOOLS, "import_font.py")
OLD = b"the designer's earlier import\n"


def square(pen):
    fixtures.rectangle(pen, 0, 0, 100, 100)


def small_font(**options):
    return fixtures.tt_font({".notdef": None, "a": square}, cmap={0x61: "a"}, **options)


def without_style_names(font):
    font["name"].removeNames(nameID=2)
    font["name"].removeNames(nameID=4)
    font["name"].removeNames(nameID=17)


class Importing(unittest.TestCase):
    """A folder with a font and an earlier output."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.output = os.path.join(self.folder, "Family.json")
        with open(self.output, "wb") as out:
            out.write(OLD)
        self.font = self.place("Family-Regular.ttf", font=small_font())

    def place(self, name, font=None, data=None):
        folder = self.folder if isinstance(name, str) else os.fsencode(self.folder)
        return fixtures.write(os.path.join(folder, name), font, data)

    def run_importer(self, *arguments, python=(sys.executable,), before=None, stdout=subprocess.PIPE):
        return subprocess.run(list(python) + [IMPORTER] + list(arguments), stdout=stdout, stderr=subprocess.PIPE,
                              check=False, preexec_fn=before)

    def assert_refused(self, run, *words):
        """The run failed with one line naming what it says, and left the output as it was."""
        self.assertNotEqual(run.returncode, 0)
        lines = run.stderr.decode(errors="backslashreplace").splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("import_font: "), lines[0])
        for word in words:
            self.assertIn(word, lines[0])
        with open(self.output, "rb") as handle:
            self.assertEqual(handle.read(), OLD)
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if n.endswith(".tmp")), [])


class Failures(Importing):
    def test_fonts_that_cannot_be_read_are_refused(self):
        with open(self.font, "rb") as handle:
            data = handle.read()
        cases = [
            ("missing", os.path.join(self.folder, "Missing.ttf"), "No such file"),
            ("a folder", self.folder, "is a folder"),
            ("empty", self.place("Empty.ttf", data=b""), "is empty"),
            ("not a font", self.place("Text.ttf", data=b"hello, world\n" * 4), "not an OpenType/TrueType file"),
            ("cut in its directory", self.place("Cut.ttf", data=data[:40]), "truncated"),
            ("cut in a table", self.place("Cut2.ttf", data=data[: len(data) - 30]), "truncated: its '"),
        ]
        for what, path, reason in cases:
            with self.subTest(what):
                self.assert_refused(self.run_importer("-o", self.output, path), path, reason)

    def test_outputs_that_cannot_be_written_are_refused_before_the_import(self):
        cases = [
            ("a folder", self.folder, "is a folder"),
            ("in a missing folder", os.path.join(self.folder, "new", "Family.json"), "does not exist"),
        ]
        for what, output, reason in cases:
            with self.subTest(what):
                self.assert_refused(self.run_importer("-o", output, self.font), output, reason)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "new")))

    def test_a_master_name_that_cannot_be_written_is_refused(self):
        # Without a style name the master is named after its file, here not UTF-8.
        path = self.place(b"\xff.ttf", font=small_font(extra=without_style_names))
        self.assert_refused(self.run_importer(b"-o", self.output, path), "not UTF-8")

    def test_a_failed_write_leaves_the_old_file(self):
        def small_files():  # a full disk, as far as the importer can tell
            resource.setrlimit(resource.RLIMIT_FSIZE, (512, 512))

        self.assert_refused(self.run_importer("-o", self.output, self.font, before=small_files),
                            self.output, "cannot write: File too large", "left as it was")

    def test_a_stop_while_writing_leaves_the_old_file(self):
        # The importer is stopped just before its new file would take the old one's place.
        for number, status in [(signal.SIGTERM, 128 + signal.SIGTERM), (signal.SIGKILL, -signal.SIGKILL)]:
            with self.subTest(signal.Signals(number).name):
                code = ("import os, runpy, signal, sys\n"
                        f"os.fsync = lambda fd: os.kill(os.getpid(), {int(number)})\n"
                        f"sys.argv = [{IMPORTER!r}, '-o', {self.output!r}, {self.font!r}]\n"
                        f"runpy.run_path({IMPORTER!r}, run_name='__main__')\n")
                run = subprocess.run([sys.executable, "-c", code], capture_output=True, check=False)
                self.assertEqual(run.returncode, status, run.stderr)
                with open(self.output, "rb") as handle:
                    self.assertEqual(handle.read(), OLD)
                if number == signal.SIGTERM:
                    self.assert_refused(run, "stopped by SIGTERM", "left as it was")
                for name in os.listdir(self.folder):  # what a killed process cannot remove
                    if name.endswith(".tmp"):
                        os.remove(os.path.join(self.folder, name))

    def test_standard_output_that_takes_only_part_is_a_failure(self):
        # More than a pipe holds, so that the reader's end comes while the importer still writes.
        glyphs = {".notdef": None, **{f"g{k}": square for k in range(1500)}}
        font = self.place("Large.ttf", font=fixtures.tt_font(glyphs))
        reader = subprocess.Popen([sys.executable, "-c", "import sys; sys.stdin.buffer.read(5)"],
                                  stdin=subprocess.PIPE)
        run = self.run_importer("-o", "-", font, stdout=reader.stdin)
        reader.stdin.close()
        reader.wait()
        self.assertEqual((run.returncode, run.stderr), (1, b"import_font: standard output: cannot write: Broken pipe\n"))

    def test_the_new_file_replaces_the_old_whole_keeping_its_permissions_and_links(self):
        os.chmod(self.output, 0o640)
        link = os.path.join(self.folder, "Link.json")
        os.symlink("Family.json", link)
        run = self.run_importer("-o", link, self.font)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertTrue(os.path.islink(link))
        with open(self.output, "rb") as handle:
            self.assertTrue(handle.read().startswith(b'{"format":"zelvar-font"'))
        self.assertEqual(stat.S_IMODE(os.stat(self.output).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.folder)), ["Family-Regular.ttf", "Family.json", "Link.json"])

    def test_a_python_without_fonttools_names_the_package(self):
        # -S leaves out the site packages, where Debian installs fontTools.
        run = self.run_importer("-o", self.output, self.font, python=(sys.executable, "-S"))
        self.assert_refused(run, "fontTools is not installed", "python3-fonttools")


class Collections(Importing):
    def setUp(self):
        super().setUp()
        from fontTools.ttLib.ttCollection import TTCollection

        collection = TTCollection()
        collection.fonts = [small_font(weight=300, style="Light"), small_font(weight=700, style="Bold")]
        self.collection = os.path.join(self.folder, "Family.ttc")
        collection.save(self.collection)

    def test_a_collection_is_refused_with_its_fonts_listed(self):
        self.assert_refused(self.run_importer("-o", self.output, self.collection),
                            "a font collection of 2 fonts (#0 Fixture Light, #1 Fixture Bold); "
                            f"name one as {self.collection}#N")
        self.assert_refused(self.run_importer("-o", self.output, self.collection + "#2"), "#0 to #1")
        self.assert_refused(self.run_importer("-o", self.output, self.font + "#0"), "is not a font collection")

    def test_fonts_of_a_collection_are_named_by_number(self):
        run = self.run_importer("-o", "-", self.collection + "#1", self.collection + "#0")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b'"masters":[{"id":"m0","name":"Bold"', run.stdout)
        self.assertIn(b'{"id":"m1","name":"Light"', run.stdout)


if __name__ == "__main__":
    unittest.main()
