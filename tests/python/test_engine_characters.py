"""Runs of a cell's rich text from Python: characters, get_characters and set_characters, kept by
files as the runs of their strings."""

import io
import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.file_support import CONVERTERS, Oracles
from tests.python.support import clr_error


def saved(wb):
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return out.getvalue()


def runs_of(cell):
    """Each run of the cell as (start, length, bold, italic, size, name)."""
    runs = cell.get_characters()
    return None if runs is None else [(r.start_index, r.length, r.font.is_bold, r.font.is_italic, r.font.double_size,
                                       r.font.name) for r in runs]


class Characters(Oracles):
    def test_a_run_whose_font_changes_is_saved_and_read_back(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cell = cells.get("A1")
        cell.put_value("plain bold \U0001F600 tail")
        self.assertIsNone(cell.get_characters())
        whole = cell.get_characters(True)
        self.assertEqual([(r.start_index, r.length) for r in whole], [(0, 18)])
        self.assertEqual((cells.get("B1").get_characters(True), cell.get_characters(False)), (None, None))
        run = cell.characters(6, 4)
        self.assertEqual((run.start_index, run.length, run.font.is_bold), (6, 4, False))
        run.font.is_bold = True
        cell.characters(0, 1).font.double_size = 14
        # A run over "😀 " counts its two UTF-16 units.
        emoji = cell.characters(11, 3)
        emoji.font.is_italic = True
        emoji.font.name = "Arial"
        self.assertTrue(run.font.is_bold)
        self.assertFalse(cell.characters(1, 5).font.is_bold)
        want = [(0, 1, False, False, 14.0, "Calibri"), (1, 5, False, False, 11.0, "Calibri"),
                (6, 4, True, False, 11.0, "Calibri"), (10, 1, False, False, 11.0, "Calibri"),
                (11, 3, False, True, 11.0, "Arial"), (14, 4, False, False, 11.0, "Calibri")]
        self.assertEqual(runs_of(cell), want)
        self.assertTrue(cell.is_rich_text())
        data = saved(wb)
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            strings = z.read("xl/sharedStrings.xml").decode()
        self.assertEqual(re.findall(r"<t[^>]*>([^<]*)</t>", strings), ["p", "lain ", "bold", " ", "\U0001F600 ", "tail"])
        self.assertIn("<b/>", strings)
        back = t.Workbook(io.BytesIO(data)).worksheets.get(0).duvov.get("A1")
        self.assertEqual((back.string_value, runs_of(back)), ("plain bold \U0001F600 tail", want))
        # LibreOffice reads the runs as written.
        name, program, command = CONVERTERS[1]
        source = self.write("runs.xlsx", data)
        converted = t.Workbook(self.through(name, program, command, source)).worksheets.get(0).duvov.get("A1")
        self.assertEqual([r[:5] for r in runs_of(converted) if r[2] or r[3] or r[4] != 11.0],
                         [(0, 1, False, False, 14.0), (6, 4, True, False, 11.0), (11, 3, False, True, 11.0)])

    def test_a_run_leaves_the_font_of_a_bold_cell_and_reads_back_so(self):
        wb = t.Workbook()
        cell = wb.worksheets.get(0).duvov.get("B2")
        cell.put_value("heavy light")
        style = cell.get_style()
        style.font.is_bold = True
        cell.set_style(style)
        cell.characters(6, 5).font.is_bold = False
        self.assertEqual([r[:3] for r in runs_of(cell)], [(0, 6, True), (6, 5, False)])
        back = t.Workbook(io.BytesIO(saved(wb))).worksheets.get(0).duvov.get("B2")
        self.assertEqual([r[:3] for r in runs_of(back)], [(0, 6, True), (6, 5, False)])
        # Back to the cell's font, the text holds no runs.
        cell.characters(0, 11).font.is_bold = True
        self.assertEqual((runs_of(cell), cell.is_rich_text()), (None, False))

    def test_set_characters_lays_runs_over_the_text(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        first, second = cells.get("A1"), cells.get("A2")
        first.put_value("abcdef")
        first.characters(2, 2).font.is_bold = True
        second.put_value("uvwxyz")
        made = t.FontSetting(0, 3, wb.worksheets)
        made.font.is_italic = True
        self.assertEqual((made.start_index, made.length, made.font.is_italic), (0, 3, True))
        # Another cell's runs, then one made here in a font of its own over part of them.
        second.set_characters(list(first.get_characters()) + [made])
        self.assertEqual([r[:4] for r in runs_of(second)], [(0, 3, False, True), (3, 1, True, False), (4, 2, False, False)])
        self.assertEqual(second.string_value, "uvwxyz")
        second.set_characters(None)
        self.assertEqual((runs_of(second), second.is_rich_text()), (None, False))
        # A new value drops the runs, and a view of the old text is refused past the new one.
        run = first.characters(4, 2)
        first.put_value("ab")
        self.assertIsNone(first.get_characters())
        self.assertIn("not within the text of A1", clr_error(self, setattr, run.font, "is_bold", True))

    def test_runs_outside_the_text_are_refused_and_change_nothing(self):
        wb = t.Workbook()
        cells = wb.worksheets.get(0).duvov
        cell = cells.get("A1")
        cell.put_value("a\U0001F600b")
        cells.get("A2").put_value(5)
        cases = [
            (lambda: cell.characters(-1, 1), "ArgumentOutOfRangeException", "startIndex must be 0 or more, not -1"),
            (lambda: cell.characters(0, -2), "ArgumentOutOfRangeException", "length must be 0 or more, not -2"),
            (lambda: cell.characters(2, 3), "ArgumentOutOfRangeException", "is not within the text of A1, of 4 characters"),
            (lambda: cell.characters(2, 1), "ArgumentException", "cuts a character of A1 in two"),
            (lambda: cells.get("A2").characters(0, 1), "InvalidOperationException", "The cell A2 holds no text"),
            (lambda: cells.get("A3").characters(0, 0), "InvalidOperationException", "The cell A3 holds no text"),
            (lambda: cell.set_characters([t.FontSetting(3, 5, None)]), "ArgumentOutOfRangeException",
             "from 3 for 5 is not within"),
            (lambda: cell.set_characters([None]), "ArgumentNullException", "characters"),
            (lambda: t.FontSetting(-1, 1, None), "ArgumentOutOfRangeException", "startIndex must be 0 or more"),
            (lambda: cell.characters(0, 1).set_word_art_style(1), "NotSupportedException", "no WordArt styles"),
        ]
        for call, kind, words in cases:
            with self.subTest(words=words):
                message = clr_error(self, call)
                self.assertIn(kind, message)
                self.assertIn(words, message)
        self.assertEqual((cell.string_value, runs_of(cell)), ("a\U0001F600b", None))
        with self.assertRaises(TypeError):
            t.FontSetting(0, 5)


if __name__ == "__main__":
    unittest.main()
