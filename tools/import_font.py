#!/usr/bin/python3
"""Imports OpenType/TrueType files of one family, one file per master, into one JSON font file.

    tools/import_font.py -o Family.json Family-Light.ttf Family-Bold.ttf
"""

import argparse
import logging
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zvimport import fontjson, subset  # noqa: E402  (the standard library only)

PROGRAM = "import_font"
FONTTOOLS_MISSING = (f"{PROGRAM}: fontTools is not installed for {sys.executable}; install it "
                     "(Debian and Ubuntu: apt install python3-fonttools; elsewhere: pip install fonttools)")


class Stopped(BaseException):
    """The program was asked to stop (a signal) before it had written its output; like
    KeyboardInterrupt it passes the handlers of errors in the fonts."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


def _stop(number, _frame):
    raise Stopped(number)


def _fail(message):
    print(f"{PROGRAM}: {message}", file=sys.stderr)
    return 1


def _output_problem(output):
    """Answers why `output` cannot be written, checked before the import's work, or None."""
    target = os.path.realpath(output)
    if os.path.isdir(target):
        return f"{output}: is a folder; name the JSON file to write"
    folder = os.path.dirname(target)
    if not os.path.isdir(folder):
        return f"{output}: the folder {folder} does not exist"
    if not os.access(folder, os.W_OK | os.X_OK):
        return f"{output}: the folder {folder} is not writable"
    return None


def _new_file_mode(target):
    """Answers the permissions the written file gets: those of the file it replaces, else the usual
    ones of a new file."""
    try:
        return os.stat(target).st_mode & 0o7777
    except OSError:
        umask = os.umask(0)
        os.umask(umask)
        return 0o666 & ~umask


def _write_all(fd, data):
    """Writes all of `data` to a file descriptor (a write may take only part of it; the next one then
    tells why)."""
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def write_replacing(output, data):
    """Writes `data` to `output` through a new file beside it that is then renamed over it, so that
    a failure or a stop leaves an existing file as it was. Raises OSError naming nothing."""
    target = os.path.realpath(output)  # a link keeps pointing at the file it names
    folder, name = os.path.split(target)
    handle, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp", dir=folder)
    try:
        try:
            os.fchmod(handle, _new_file_mode(target))
            _write_all(handle, data)
            os.fsync(handle)
        finally:
            os.close(handle)
        os.replace(temporary, target)
    except BaseException:
        try:
            os.remove(temporary)
        except OSError:
            pass
        raise
    try:  # the rename itself survives a crash only once the folder is on disk
        directory = os.open(folder, os.O_RDONLY)
        try:
            os.fsync(directory)
        finally:
            os.close(directory)
    except OSError:
        pass


def _write_stdout(data):
    try:
        sys.stdout.flush()
        _write_all(sys.stdout.fileno(), data)
    except OSError:
        # Nothing more can reach a closed or failing standard output, not even at exit.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        raise


def main(argv=None):
    summary, _, example = __doc__.partition("\n")
    parser = argparse.ArgumentParser(
        prog="import_font.py", description=summary, epilog="example:\n" + example.strip("\n") +
        "\n\nA font of a collection (.ttc) is named by its number: Family.ttc#0 is its first font.",
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("fonts", nargs="+", help="font files, one per master, in master order")
    parser.add_argument("-o", "--output", required=True, help="JSON font file to write ('-' for stdout)")
    parser.add_argument(
        "--latin-subset",
        action="store_true",
        help=f"keep only the glyphs reachable from the code points of Latin text ({subset.describe()}), "
        "with substitutes and component bases",
    )
    parser.add_argument(
        "--keep-glyph-names",
        action="store_true",
        help="keep fontTools' glyph00123 names of nameless glyphs instead of names derived from GSUB",
    )
    args = parser.parse_args(argv)
    try:
        from zvimport.family import read_family
    except ModuleNotFoundError as error:
        if error.name and error.name.split(".")[0] == "fontTools":
            print(FONTTOOLS_MISSING, file=sys.stderr)
            return 1
        return _fail(f"the importer is incomplete: {error}")
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, _stop)
    output = args.output
    if output != "-":
        problem = _output_problem(output)
        if problem:
            return _fail(problem)
    # fontTools warns about harmless oddities (old creation dates); errors still stop the import.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    unchanged = f"; {output} is left as it was" if output != "-" and os.path.exists(output) else ""
    try:
        font = read_family(args.fonts, rename_synthetic=not args.keep_glyph_names)
        if args.latin_subset:
            subset.restrict(font)
        text = fontjson.dumps(font)
        try:
            data = text.encode("utf-8")
        except UnicodeEncodeError as error:
            near = text[max(0, error.start - 40):error.start]
            return _fail(f"{output}: text that is not UTF-8 after ...{near!r}{unchanged}")
        if output == "-":
            _write_stdout(data)
        else:
            write_replacing(output, data)
    except ValueError as error:  # the importer's errors name the file and the place
        return _fail(f"{error}{unchanged}")
    except OSError as error:
        where = "standard output" if output == "-" else output
        return _fail(f"{where}: cannot write: {error.strerror or error}{unchanged}")
    except Stopped as stop:
        print(f"{PROGRAM}: stopped by {stop}{unchanged}", file=sys.stderr)
        return 128 + stop.number
    except Exception as error:  # a fault of the importer: still one line, and the files are safe
        return _fail(f"{', '.join(args.fonts)}: {type(error).__name__}: {error}{unchanged}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
