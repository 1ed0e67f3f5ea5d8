"""_StreamWrapper over CLR streams (in memory, over a file, one that cannot seek, one that delivers
short reads) against io.BytesIO doing the same; the delegate calls it makes; and Python file objects
handed to the CLR side, which reads and writes them only through the raw I/O callbacks."""

import contextlib
import ctypes
import io
import os
import sys
import tempfile
import unittest

import orvane.tabrix

from tests.python.clr_side import CollectionsAndStreams, clr_side
from tests.python.untyped_support import handle_of, untyped_side, wrap

side = untyped_side()
clr = CollectionsAndStreams()
interop = orvane.tabrix._lynkfab._interop
Stream = interop._StreamWrapper

DATA = b"ab\ncd\nefg\n\nxyz"
CLOSED = "I/O operation on closed stream"


def clr_stream(data=DATA, behaviour=""):
    return wrap(clr.memory_stream(data, behaviour))


def state(stream):
    content, position, closed = clr.stream_state(handle_of(stream))
    return content, position


@contextlib.contextmanager
def chunk_limit(limit):
    """Lowers the module's largest Read or Write count, so that chunking shows on small buffers."""
    control = ctypes.c_int32.in_dll(ctypes.PyDLL(orvane.tabrix.__file__), "wrpPye_tstc_stream_chunk_limit")
    kept = control.value
    control.value = limit
    try:
        yield
    finally:
        control.value = kept


def calls(operation, stream):
    """The Stream delegates `operation(stream)` made, and its result."""
    side.clear_log()
    try:
        result = operation(stream)
    finally:
        log = side.log()
    return result, [entry for entry in log if not entry.startswith("btp_")]


class RaggedFile(io.RawIOBase):
    """A raw file that answers in small pieces and can misbehave on request."""

    def __init__(self, data=b"", piece=3):
        self.buffer = io.BytesIO(data)
        self.piece = piece
        self.kept = []
        self.answer = None

    def readable(self):
        return True

    def writable(self):
        return True

    def seekable(self):
        return True

    def readinto(self, target):
        self.kept.append(target)
        if self.answer is not None:
            return self.answer
        view = memoryview(target)
        data = self.buffer.read(min(len(view), self.piece))
        view[:len(data)] = data
        return len(data)

    def write(self, data):
        self.kept.append(data)
        if self.answer is not None:
            return self.answer
        view = memoryview(data)[:self.piece]
        return self.buffer.write(view)

    def seek(self, offset, whence=0):
        return self.buffer.seek(offset, whence)

    def tell(self):
        return self.buffer.tell()


# Slots of the raw I/O callback table, called directly as the CLR side calls them (ctypes raises the
# error a slot leaves pending).
READABLE, WRITABLE, SEEKABLE, LENGTH = 7, 8, 9, 11


def rawio_call(slot, file):
    tables = ctypes.c_void_p(clr_side().handed_over(b"SetPyStaticCallbacks")).value
    rawio_table = ctypes.c_void_p.from_address(tables + 8 * 8).value
    address = ctypes.c_void_p.from_address(rawio_table + 8 * slot).value
    restype = ctypes.c_int64 if slot == LENGTH else ctypes.c_int32
    return ctypes.PYFUNCTYPE(restype, ctypes.py_object)(address)(file)


def seek_then(offset, whence, then):
    def run(s):
        return s.seek(offset, whence), then(s)
    return run


def write_then_read(payload):
    def run(s):
        written = s.write(payload)
        s.seek(0)
        return written, s.read()
    return run


def readinto(size):
    def run(s):
        buffer = bytearray(size)
        count = s.readinto(buffer)
        return count, bytes(buffer)
    return run


# (name, operation): each runs on a BytesIO and on a CLR stream over the same bytes; the result or the
# exception, the bytes held and the position afterwards must agree.
CASES = [
    ("read all", lambda s: s.read()),
    ("read None", lambda s: s.read(None)),
    ("read negative", lambda s: s.read(-5)),
    ("read some", lambda s: (s.read(3), s.read(3))),
    ("read zero", lambda s: s.read(0)),
    ("read past end", lambda s: (s.read(100), s.read(1))),
    ("readline", lambda s: (s.readline(), s.readline(), s.readline())),
    ("readline limit", lambda s: (s.readline(1), s.readline(5))),
    ("readline zero", lambda s: s.readline(0)),
    ("readline None", lambda s: s.readline(None)),
    ("readline to end", lambda s: [s.readline() for _ in range(7)]),
    ("readlines", lambda s: s.readlines()),
    ("readlines hint", lambda s: s.readlines(4)),
    ("readlines hint zero", lambda s: s.readlines(0)),
    ("iterate", lambda s: list(s)),
    ("iterate after read", lambda s: (s.read(4), list(s))),
    ("readinto", readinto(4)),
    ("readinto past end", seek_then(-2, 2, readinto(5))),
    ("readinto empty", readinto(0)),
    ("readinto memoryview", lambda s: s.readinto(memoryview(bytearray(3)))),
    ("write", write_then_read(b"XYZ")),
    ("write empty", write_then_read(b"")),
    ("write bytearray", write_then_read(bytearray(b"12"))),
    ("write memoryview", write_then_read(memoryview(b"mv"))),
    ("write past end", seek_then(20, 0, lambda s: (s.write(b"!"), s.tell()))),
    ("writelines", lambda s: (s.writelines([b"1", bytearray(b"23")]), s.tell())),
    ("seek start", seek_then(4, 0, lambda s: s.read(2))),
    ("seek current", lambda s: (s.read(2), s.seek(1, 1), s.read(2))),
    ("seek back", lambda s: (s.read(4), s.seek(-3, 1), s.read(2))),
    ("seek end", seek_then(-3, 2, lambda s: s.read())),
    ("seek past end", seek_then(5, 2, lambda s: (s.tell(), s.read()))),
    ("tell", lambda s: (s.tell(), s.read(5), s.tell())),
    ("truncate here", lambda s: (s.read(4), s.truncate(), s.tell())),
    ("truncate size", lambda s: (s.truncate(3), s.tell(), s.read())),
    ("truncate None", lambda s: (s.seek(2), s.truncate(None))),
    ("flush", lambda s: s.flush()),
    ("capabilities", lambda s: (s.readable(), s.writable(), s.seekable(), s.isatty())),
    ("closed", lambda s: (s.closed, s.close(), s.closed, s.close(), s.closed)),
    ("context manager", lambda s: (s.__enter__() is s, s.__exit__(None, None, None), s.closed)),
    ("bad whence", lambda s: s.seek(0, 3)),
    ("negative whence", lambda s: s.seek(0, -1)),
    ("negative seek", lambda s: s.seek(-1)),
    ("seek float", lambda s: s.seek(1.5)),
    ("truncate str", lambda s: s.truncate("1")),
    ("read two arguments", lambda s: s.read(1, 2)),
    ("read str", lambda s: s.read("1")),
]


def outcome(operation, stream, seen):
    try:
        result = operation(stream)
    except Exception as error:  # the outcome is compared, whatever it is
        return ("raised", type(error))
    return ("returned", result, seen(stream))


class StreamAgainstBytesIO(unittest.TestCase):
    def test_same_operations_same_outcome(self):
        for name, operation in CASES:
            with self.subTest(name):
                reference = io.BytesIO(DATA)
                stream = clr_stream()
                expected = outcome(operation, reference,
                                   lambda s: (s.getvalue(), s.tell()) if not s.closed else "closed")
                actual = outcome(operation, stream, lambda s: state(s) if not s.closed else "closed")
                self.assertEqual(actual, expected)

    def test_operations_on_a_closed_stream(self):
        operations = {
            "flush": lambda s: s.flush(), "readable": lambda s: s.readable(), "seekable": lambda s: s.seekable(),
            "writable": lambda s: s.writable(), "tell": lambda s: s.tell(), "seek": lambda s: s.seek(0),
            "truncate": lambda s: s.truncate(), "write": lambda s: s.write(b"x"),
            "writelines": lambda s: s.writelines([b"x"]), "readline": lambda s: s.readline(),
            "readlines": lambda s: s.readlines(), "readinto": lambda s: s.readinto(bytearray(1)),
            "read": lambda s: s.read(), "readall": lambda s: s.readall(), "isatty": lambda s: s.isatty(),
            "iter": iter,
        }
        stream = clr_stream()
        stream.close()
        for name, operation in operations.items():
            with self.subTest(name):
                result, log = calls(lambda s: self.assertRaisesRegex(ValueError, "^%s$" % CLOSED, operation, s),
                                    stream)
                self.assertEqual(log, [])  # refused before any CLR call
        self.assertIsNone(stream.close())
        with self.assertRaisesRegex(ValueError, "^fileno method is not supported$"):
            stream.fileno()

    def test_error_texts(self):
        stream = clr_stream()
        cases = [
            (lambda: stream.seek(-1), ValueError, "negative seek value -1"),
            (lambda: stream.seek(0, 3), ValueError, "invalid whence (3, should be 0, 1 or 2)"),
            (lambda: stream.seek(0, -1), ValueError, "invalid whence (-1, should be 0, 1 or 2)"),
            (lambda: stream.write("text"), TypeError, "write argument must be bytes-like object, not 'str'"),
            (lambda: stream.write(None), TypeError, "write argument must be bytes-like object, not 'None'"),
            (lambda: stream.writelines([b"ok", 5]), TypeError, "write argument must be bytes-like object, not 'int'"),
            (lambda: stream.readinto(b"12"), TypeError,
             "readinto argument must be read-write bytes-like object, not 'bytes'"),
            (lambda: stream.truncate(1, 2), TypeError, None),
            (lambda: stream.truncate("1"), TypeError, "argument should be integer or None, not 'str'"),
            (lambda: stream.fileno(), ValueError, "fileno method is not supported"),
            (lambda: Stream(), TypeError, "type has no available constructor"),
        ]
        for operation, error, text in cases:
            with self.subTest(text):
                with self.assertRaises(error) as caught:
                    operation()
                if text is not None:
                    self.assertEqual(str(caught.exception), text)
        # writelines stopped at the int, after writing b"ok"; nothing else reached the stream
        self.assertEqual(state(stream), (b"ok" + DATA[2:], 2))

    def test_seek_whence_end_passes_negative_offsets(self):
        stream = clr_stream()
        result, log = calls(lambda s: s.seek(-1, 2), stream)
        self.assertEqual((result, log), (len(DATA) - 1, ["Seek(-1,2)"]))


class DelegateCalls(unittest.TestCase):
    """How the wrapper reads and writes: one Read for a sized read, growth when reading to the end,
    a relative Seek over what a line read took beyond the newline."""

    def test_table(self):
        kilo = bytes(range(256)) * 4
        cases = [
            ("read of an empty stream", b"", "", lambda s: s.read(), b"", ["Read(1024)"]),
            ("read zero", DATA, "", lambda s: s.read(0), b"", ["Read(0)"]),
            ("short read", DATA, "short=4", lambda s: s.read(10), DATA[:4], ["Read(10)"]),
            ("readall of short reads", DATA, "short=4", lambda s: s.readall(), DATA,
             ["Read(1024)", "Read(1020)", "Read(1016)", "Read(1012)", "Read(1010)"]),
            ("read to the end grows once", kilo, "", lambda s: s.read(), kilo, ["Read(1024)", "Read(4096)"]),
            ("readline gives back", b"ab\ncd", "", lambda s: (s.readline(), s.tell()), (b"ab\n", 3),
             ["CanSeek", "Read(1024)", "Seek(-2,1)", "Position"]),
            ("readline at the end", b"cd", "", lambda s: (s.readline(), s.readline()), (b"cd", b""),
             ["CanSeek", "Read(1024)", "Read(1022)", "CanSeek", "Read(1024)"]),
            ("readline limit", b"abc\n", "", lambda s: s.readline(2), b"ab", ["CanSeek", "Read(2)"]),
            ("readline zero", b"abc\n", "", lambda s: s.readline(0), b"", ["CanSeek", "Read(0)"]),
            ("readlines hint", b"ab\ncd\nef\n", "", lambda s: s.readlines(5), [b"ab\n", b"cd\n"],
             ["CanSeek", "CanSeek", "Read(1024)", "Seek(-6,1)", "Read(1024)", "Seek(-3,1)"]),
            ("write empty", b"", "", lambda s: s.write(b""), 0, ["Write(0)"]),
            ("readinto empty", DATA, "", lambda s: s.readinto(bytearray()), 0, ["Read(0)"]),
            ("readinto short", DATA, "short=4", readinto(6), (4, DATA[:4] + b"\0\0"), ["Read(6)"]),
            ("truncate", DATA, "", lambda s: s.truncate(), 0, ["SetLength(1,0)"]),
            ("truncate None", DATA, "", lambda s: s.truncate(None), 0, ["SetLength(1,0)"]),
            ("truncate size", DATA, "", lambda s: s.truncate(7), 7, ["SetLength(0,7)"]),
            ("close twice", DATA, "", lambda s: (s.close(), s.close()), (None, None), ["Close"]),
            ("with block", DATA, "", lambda s: s.__exit__(None, None, None), None, []),
        ]
        for name, data, behaviour, operation, expected, expected_log in cases:
            with self.subTest(name):
                result, log = calls(operation, clr_stream(data, behaviour))
                self.assertEqual((result, log), (expected, expected_log))

    def test_chunks_beyond_the_largest_count(self):
        data = bytes(range(12))
        with chunk_limit(4):
            cases = [
                ("read sized", lambda s: s.read(10), data[:10], ["Read(4)", "Read(4)", "Read(2)"]),
                ("read sized to the end", lambda s: s.read(100), data,
                 ["Read(4)", "Read(4)", "Read(4)", "Read(4)"]),
                ("write", lambda s: (s.write(bytes(10)), s.tell()), (10, 10),
                 ["Write(4)", "Write(4)", "Write(2)", "Position"]),
                ("readinto", readinto(10), (10, data[:10]), ["Read(4)", "Read(4)", "Read(2)"]),
                ("readinto short", readinto(16), (12, data + bytes(4)),
                 ["Read(4)", "Read(4)", "Read(4)", "Read(4)"]),
                ("read sized within the limit", lambda s: s.read(3), data[:3], ["Read(3)"]),
            ]
            for name, operation, expected, expected_log in cases:
                with self.subTest(name):
                    result, log = calls(operation, clr_stream(data))
                    self.assertEqual((result, log), (expected, expected_log))

    def test_with_block_disposes_and_closes(self):
        stream = clr_stream()
        with stream as entered:
            self.assertIs(entered, stream)
            self.assertEqual(stream.read(2), b"ab")
        self.assertTrue(stream.closed)
        self.assertTrue(clr.stream_state(handle_of(stream))[2])
        with self.assertRaisesRegex(ValueError, CLOSED):
            stream.read()


class Unseekable(unittest.TestCase):
    def test_line_reading_needs_a_seekable_stream(self):
        stream = clr_stream(behaviour="unseekable")
        text = "the operation supported only for seekable inner streams. the inner stream is not seekable"
        for operation in (iter, lambda s: s.readline(), lambda s: s.readlines(), lambda s: s.readlines(3)):
            with self.assertRaises(TypeError) as caught:
                operation(stream)
            self.assertEqual(str(caught.exception), text)
        self.assertFalse(stream.seekable())
        self.assertEqual(stream.read(2), b"ab")
        self.assertEqual(stream.read(), DATA[2:])
        with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.NotSupportedException\)"):
            stream.tell()

    def test_a_can_seek_that_raises_is_chained(self):
        class OddClosed(RaggedFile):
            closed = 0

        stream = wrap(clr.python_stream(OddClosed(DATA)))
        for operation in (iter, lambda s: s.readline()):
            with self.assertRaises(TypeError) as caught:
                operation(stream)
            self.assertEqual(str(caught.exception), "the operation supported only for seekable inner streams. "
                                                    "an exception was thrown during 'CanSeek' check")
            cause = caught.exception.__cause__ or caught.exception.__context__
            self.assertIsInstance(cause, RuntimeError)
            self.assertIn("An error occurred while checking if the stream is closed", str(cause))

    def test_a_closed_clr_stream_the_wrapper_does_not_know_of(self):
        stream = clr_stream()
        clr.drive_clr_stream(handle_of(stream), "close")
        self.assertFalse(stream.closed)  # the wrapper's own record
        self.assertFalse(stream.seekable())
        with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.ObjectDisposedException\)"):
            stream.read()


class ClrErrors(unittest.TestCase):
    def test_clr_exceptions_surface_as_runtime_error(self):
        stream = clr_stream(behaviour="fail_read=2")
        self.assertEqual(stream.read(1), b"a")
        with self.assertRaises(RuntimeError) as caught:
            stream.read()
        self.assertEqual(str(caught.exception), "Proxy error(System.IO.IOException): Read failed on call 2.")
        self.assertFalse(stream.closed)
        readonly = clr_stream(behaviour="readonly")
        with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.NotSupportedException\)"):
            readonly.write(b"x")
        self.assertEqual(state(readonly), (DATA, 0))


class FileStreams(unittest.TestCase):
    def test_a_stream_over_a_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "data.bin")
            with open(path, "wb") as f:
                f.write(DATA)
            stream = wrap(clr.file_stream(path, "r+b"))
            reference = io.BytesIO(DATA)
            for target in (stream, reference):
                target.seek(3)
                target.write(b"XY")
                target.seek(0, 2)
                target.write(b"++")
                target.seek(1)
            self.assertEqual(list(stream), list(reference))
            self.assertEqual(stream.truncate(5), 5)
            stream.close()
            with open(path, "rb") as f:
                self.assertEqual(f.read(), reference.getvalue()[:5])

    def test_the_mode_decides_reading_and_writing_as_for_a_python_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "data.bin")
            for mode in ("rb", "wb", "ab", "r+b", "w+b", "a+b"):
                with self.subTest(mode=mode):
                    with open(path, "wb") as f:
                        f.write(DATA)
                    with open(path, mode) as reference:
                        expected = reference.readable(), reference.writable()
                    stream = wrap(clr.file_stream(path, mode))
                    self.assertEqual((stream.readable(), stream.writable()), expected)
                    if not expected[0]:
                        with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.NotSupportedException\)"):
                            stream.read()
                    stream.close()


class PythonFilesGivenToTheClrSide(unittest.TestCase):
    SCRIPT = "canread;canwrite;canseek;length;read:3;tell;seek:0:2;write:5859;seek:-4:2;readall;length"

    def expected(self, data):
        return [True, True, True, len(data), data[:3], 3, len(data), None, len(data) - 2, data[-2:] + b"XY",
                len(data) + 2]

    def test_bytesio_raw_file_and_buffer_stream(self):
        from orvane.streamora import BufferStream
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "raw.bin")
            with open(path, "wb") as f:
                f.write(DATA)
            files = {
                "BytesIO": io.BytesIO(DATA),
                "FileIO": io.FileIO(path, "r+"),
                "BufferedRandom": open(path + ".b", "w+b"),
                "BufferStream": BufferStream(DATA),
                "ragged raw file": RaggedFile(DATA),
            }
            files["BufferedRandom"].write(DATA)
            files["BufferedRandom"].seek(0)
            for name, file in files.items():
                with self.subTest(name):
                    self.assertEqual(clr.drive_python_file(file, self.SCRIPT), self.expected(DATA))
                    file.seek(0)
                    self.assertEqual(file.read(), DATA + b"XY")
                    file.close()

    def test_a_kept_python_stream_and_the_wrapper_over_it(self):
        file = io.BytesIO(DATA)
        stream = wrap(clr.python_stream(file))
        del file  # the CLR stream holds its own reference
        self.assertEqual(stream.readline(), b"ab\n")
        stream.seek(0, 2)
        stream.write(b"!")
        stream.seek(0)
        self.assertEqual(stream.read(), DATA + b"!")
        with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.NotSupportedException\)"):
            stream.truncate()

    def test_a_failing_read_arrives_with_its_traceback(self):
        class Failing(io.RawIOBase):
            def readable(self):
                return True

            def readinto(self, target):
                return 1 // 0

        with self.assertRaises(RuntimeError) as caught:
            clr.drive_python_file(Failing(), "read:4")
        text = str(caught.exception)
        self.assertTrue(text.startswith("Proxy error(Orvane.Lynkfab.Interop.PythonException): "), text)
        self.assertIn("Traceback (most recent call last)", text)
        self.assertIn("in readinto", text)
        self.assertIn("ZeroDivisionError: integer division or modulo by zero", text)

    def test_lent_views_do_not_outlive_the_call(self):
        file = RaggedFile(DATA)
        self.assertEqual(clr.drive_python_file(file, "read:4;write:4142"), [DATA[:3], None])
        self.assertEqual(len(file.kept), 2)
        for view in file.kept:
            with self.assertRaises(ValueError):
                memoryview(view)
            with self.assertRaises(ValueError):
                bytes(view)
        self.assertEqual(file.buffer.getvalue(), DATA[:3] + b"AB" + DATA[5:])

    def test_lent_views_during_the_call(self):
        seen = []

        class Probe(RaggedFile):
            def write(self, data):
                view = memoryview(data)
                try:
                    view[:1] = b"z"
                    refused = None
                except TypeError as error:
                    refused = type(error)
                seen.append(("write", len(view), view.itemsize, view.format, view.readonly, bytes(view), refused))
                return super().write(data)

            def readinto(self, target):
                view = memoryview(target)
                seen.append(("readinto", len(view), view.itemsize, view.format, view.readonly))
                return super().readinto(target)

        file = Probe(piece=10)
        self.assertEqual(clr.drive_python_file(file, "write:0102030405;seek:0:0;read:5;write:"),
                         [None, 0, bytes([1, 2, 3, 4, 5]), None])
        self.assertEqual(seen, [("write", 5, 1, "B", True, bytes([1, 2, 3, 4, 5]), TypeError),
                                ("readinto", 5, 1, "B", False),
                                ("write", 0, 1, "B", True, b"", TypeError)])
        self.assertEqual(file.buffer.getvalue(), bytes([1, 2, 3, 4, 5]))

    def test_counts_outside_the_request_are_errors(self):
        cases = [("read:4", 5, "readinto", 4), ("read:4", -1, "readinto", 4), ("write:4142", 3, "write", 2),
                 ("write:4142", -2, "write", 2), ("readbyte", 2, "readinto", 1)]
        for script, answer, method, asked in cases:
            with self.subTest(script=script, answer=answer):
                file = RaggedFile(DATA)
                file.answer = answer
                with self.assertRaises(RuntimeError) as caught:
                    clr.drive_python_file(file, script)
                self.assertIn("OSError: raw %s() returned invalid length %d (should have been between 0 and %d)"
                              % (method, answer, asked), str(caught.exception))

    def test_single_bytes(self):
        file = RaggedFile(b"\xff")
        self.assertEqual(clr.drive_python_file(file, "readbyte;readbyte;writebyte:300"), [255, -1, 1])
        self.assertEqual(file.buffer.getvalue(), b"\xff\x2c")
        file.answer = None
        blocking = RaggedFile(DATA)
        blocking.answer = 0
        self.assertEqual(clr.drive_python_file(blocking, "readbyte"), [-1])

        class NoData(RaggedFile):
            def readinto(self, target):
                return None

        with self.assertRaises(RuntimeError) as caught:
            clr.drive_python_file(NoData(), "readbyte")
        self.assertIn("OSError: no bytes are available for reading", str(caught.exception))
        self.assertEqual(clr.drive_python_file(NoData(), "read:3"), [b""])  # None reads nothing

    def test_length_closed_and_unseekable_files(self):
        closed = io.BytesIO(DATA)
        closed.close()
        with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.ObjectDisposedException\)"):
            clr.drive_python_file(closed, "length")
        self.assertEqual(clr.drive_python_file(closed, "canread;canwrite;canseek"), [False, False, False])

        class Unseekable(RaggedFile):
            def seekable(self):
                return False

        with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.NotSupportedException\)"):
            clr.drive_python_file(Unseekable(DATA), "length")
        file = io.BytesIO(DATA)
        self.assertEqual(clr.drive_python_file(file, "read:2;length;tell"), [DATA[:2], len(DATA), 2])

    def test_closed_must_be_a_bool(self):
        class OddClosed(RaggedFile):
            closed = 0

        for slot in (READABLE, WRITABLE, SEEKABLE, LENGTH):
            with self.subTest(slot):
                with self.assertRaises(TypeError) as caught:
                    rawio_call(slot, OddClosed(DATA))
                self.assertEqual(str(caught.exception), "An error occurred while checking if the stream is closed")
                self.assertEqual(str(caught.exception.__cause__), "can't build bool from 'int'")
        with self.assertRaisesRegex(RuntimeError, "An error occurred while checking if the stream is closed"):
            clr.drive_python_file(OddClosed(DATA), "canread")

        class OddSeekable(RaggedFile):
            def seekable(self):
                return 1

        with self.assertRaises(TypeError) as caught:
            rawio_call(LENGTH, OddSeekable(DATA))
        self.assertEqual(str(caught.exception), "While calculating the length of the stream, an error occurred.")
        self.assertEqual(str(caught.exception.__cause__), "can't build bool from 'int'")
        with self.assertRaises(TypeError) as caught:
            rawio_call(SEEKABLE, OddSeekable(DATA))
        self.assertEqual(str(caught.exception), "can't build bool from 'int'")

    def test_answers_without_an_error(self):
        closed = io.BytesIO(DATA)
        closed.close()

        class Unseekable(RaggedFile):
            def seekable(self):
                return False

        cases = [(LENGTH, closed, -3), (LENGTH, Unseekable(DATA), -2), (READABLE, closed, 0), (SEEKABLE, closed, 0),
                 (SEEKABLE, Unseekable(DATA), 0), (WRITABLE, io.BytesIO(), 1), (LENGTH, io.BytesIO(DATA), len(DATA))]
        for slot, file, expected in cases:
            with self.subTest(slot=slot, file=file):
                self.assertEqual(rawio_call(slot, file), expected)

    @unittest.skipIf(sys.version_info < (3, 8), "sys.unraisablehook")
    def test_a_failing_close_is_unraisable(self):
        class BadClose(RaggedFile):
            def close(self):
                if not getattr(self, "failed", False):
                    self.failed = True
                    raise OSError("disk gone")
                super().close()

        seen = []
        kept, sys.unraisablehook = sys.unraisablehook, seen.append
        try:
            file = BadClose(DATA)
            self.assertEqual(clr.drive_python_file(file, "close;canread"), [None, False])
        finally:
            sys.unraisablehook = kept
        self.assertEqual([(type(u.exc_value), str(u.exc_value), u.object) for u in seen],
                         [(OSError, "disk gone", file)])


class Leaks(unittest.TestCase):
    """Repeated stream, array and raw I/O work leaves no handle, reference or memory behind."""

    def test_table(self):
        from tests.python import leak_check
        stream = clr_stream(DATA * 20)
        file = io.BytesIO(DATA)
        kept_views = RaggedFile(DATA)
        arr = clr.new_collection([1, "two", 3.0], 0, clr.ARRAY, b"")
        arrlist = clr.new_collection([1, 2], 0, clr.ARRAY_LIST, b"")

        def stream_round():
            stream.seek(0)
            stream.readline()
            stream.read(5)
            stream.readinto(bytearray(3))
            stream.write(b"xy")
            stream.read()

        def drive_round():
            file.seek(0)
            clr.drive_python_file(file, "read:4;write:4142;length;tell;canread")

        def kept_round():
            kept_views.buffer.seek(0)
            clr.drive_python_file(kept_views, "read:4;write:41")
            kept_views.kept.clear()

        def refused_round():
            kept_views.answer = 9
            with contextlib.suppress(RuntimeError):
                clr.drive_python_file(kept_views, "read:4")
            kept_views.answer = None
            kept_views.kept.clear()

        def array_round():
            arr[0:2] = (1, "two")
            arr[::-1] + [4]
            arrlist.extend([3, 4])
            del arrlist[2:]
            arrlist * 2

        def failing_stream_round():
            with contextlib.suppress(RuntimeError):
                wrap(clr.memory_stream(DATA, "fail_read=1")).read()

        rows = [
            ("stream methods", stream_round, [("stream", stream)]),
            ("python file given to the CLR side", drive_round, [("file", file)]),
            ("views kept by the file", kept_round, [("file", kept_views)]),
            ("refused counts", refused_round, [("file", kept_views)]),
            ("array and array list", array_round, [("array", arr), ("array list", arrlist)]),
            ("failing CLR stream", failing_stream_round, []),
        ]
        for name, operation, watched in rows:
            with self.subTest(name):
                grown = leak_check.excess(leak_check.growth(operation, watched))
                self.assertEqual(grown, {})


class Package(unittest.TestCase):
    def test_package_and_interop_module(self):
        package = orvane.tabrix._lynkfab
        names = ["_IDisposableWrapper", "_IterWrapper", "_IterableWrapper", "_IColWrapper", "_IListWrapper",
                 "_RoColBaseWrapper", "_ColBaseWrapper", "_ArrayWrapper", "_ArrListWrapper", "_ShlBufferView",
                 "_StreamWrapper"]
        self.assertEqual(sorted(k for k in vars(interop) if not k.startswith("__")), sorted(names))
        children = sorted(k for k in vars(package) if not k.startswith("__"))
        self.assertIn(children, (["_interop"], ["_generic", "_interop"]))
        self.assertEqual(package.__name__, "orvane.tabrix._lynkfab")
        self.assertEqual(interop.__name__, "orvane.tabrix._lynkfab._interop")
        self.assertNotIn("orvane.tabrix._lynkfab", sys.modules)
        marks = {
            "_IColWrapper": {"_IterableWrapper"},
            "_IListWrapper": {"_IterableWrapper", "_IColWrapper"},
            "_RoColBaseWrapper": {"_IterableWrapper", "_IColWrapper"},
            "_ColBaseWrapper": {"_IterableWrapper", "_IColWrapper", "_IListWrapper"},
            "_ArrayWrapper": {"_IterableWrapper", "_IColWrapper", "_IListWrapper"},
            "_ArrListWrapper": {"_IterableWrapper", "_IColWrapper", "_IListWrapper"},
            "_StreamWrapper": {"_IDisposableWrapper"},
        }
        for name in names:
            with self.subTest(name):
                cls = getattr(interop, name)
                self.assertEqual(cls.__module__ + "." + cls.__name__, "orvane.tabrix._lynkfab._interop." + name)
                own = vars(cls)
                if name == "_ShlBufferView":
                    self.assertFalse(any(k.startswith("_orvane") or k.endswith("_interfaces") for k in own))
                    self.assertFalse(hasattr(cls, "_orvane_clr_host"))
                    continue
                self.assertIsNone(own["_orvane_clr_host"])
                self.assertIsNone(own["_orvane_clr_castable_obj"])
                expected = {getattr(interop, n) for n in marks.get(name, ())}
                for key in ("_additional_interfaces", "_implicit_interfaces"):
                    self.assertEqual(set(own.get(key, ())), expected)
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})

    def test_buffer_view_cannot_be_made_from_python(self):
        with self.assertRaises(TypeError):
            interop._ShlBufferView()


if __name__ == "__main__":
    unittest.main()
