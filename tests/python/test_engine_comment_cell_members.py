"""Members of comments, cells, auto-filters and their neighbours that the engine answers: each one
set, read through another member, saved as XLSX and read again (and, where openpyxl reads the
item, read by openpyxl too)."""

import re
import unittest
import zipfile

import orvane.tabrix as t

from tests.python.test_engine_backed_members import Files as BackedFiles


class Files(BackedFiles):
    def part(self, name, part):
        with zipfile.ZipFile(self.path(name)) as z:
            return z.read(part).decode("utf-8")


def first_comment(book):
    return book.worksheets.get(0).comments[0]


class CommentBox(Files):
    # (member, value set, members read after it with what they read)
    SIZES = [
        ("width", 200, {"width_inch": 200 / 96, "width_cm": 200 / 96 * 2.54}),
        ("height", 120, {"height_inch": 120 / 96, "height_cm": 120 / 96 * 2.54}),
        ("width_cm", 5.08, {"width": 192, "width_inch": 2.0}),
        ("height_inch", 1.5, {"height": 144, "height_cm": 3.81}),
    ]
    SETTINGS = [
        ("auto_size", True),
        ("text_horizontal_alignment", t.TextAlignmentType.CENTER),
        ("text_horizontal_alignment", t.TextAlignmentType.RIGHT),
        ("text_vertical_alignment", t.TextAlignmentType.BOTTOM),
        ("text_vertical_alignment", t.TextAlignmentType.DISTRIBUTED),
        ("text_orientation_type", t.TextOrientationType.CLOCK_WISE),
        ("text_orientation_type", t.TextOrientationType.COUNTER_CLOCK_WISE),
        ("text_orientation_type", t.TextOrientationType.TOP_TO_BOTTOM),
    ]

    def book_with_comment(self):
        book = t.Workbook()
        book.worksheets.get(0).comments.add(1, 2)
        comment = book.worksheets.get(0).duvov.get(1, 2).comment
        comment.note = "a note"
        return book, comment

    def test_a_new_box(self):
        _, c = self.book_with_comment()
        self.assertEqual((c.width, c.height, c.auto_size), (144, 79, False))
        self.assertAlmostEqual(c.width_inch, 1.5)
        self.assertEqual((c.text_horizontal_alignment, c.text_vertical_alignment, c.text_orientation_type),
                         (t.TextAlignmentType.LEFT, t.TextAlignmentType.TOP, t.TextOrientationType.NO_ROTATION))

    def test_sizes_read_in_every_unit_and_kept_by_files(self):
        for member, value, reads in self.SIZES:
            book, c = self.book_with_comment()
            setattr(c, member, value)
            for name, expected in reads.items():
                self.assertAlmostEqual(getattr(c, name), expected, places=2, msg=(member, name))
            again = first_comment(self.reopened(book))
            self.assertAlmostEqual(getattr(again, member), value, places=2, msg=member)
            for name, expected in reads.items():
                self.assertAlmostEqual(getattr(again, name), expected, places=2, msg=(member, name))

    def test_settings_kept_by_files(self):
        for member, value in self.SETTINGS:
            book, c = self.book_with_comment()
            setattr(c, member, value)
            self.assertEqual(getattr(first_comment(book), member), value, member)
            again = first_comment(self.reopened(book))
            self.assertEqual(getattr(again, member), value, member)
            self.assertEqual((again.note, again.row, again.column), ("a note", 1, 2))
            # What was not set stays as a new box has it.
            self.assertEqual(again.width, 144, member)

    def test_the_drawing_says_the_box(self):
        book, c = self.book_with_comment()
        c.width, c.height, c.auto_size = 300, 150, True
        c.text_horizontal_alignment = t.TextAlignmentType.CENTER
        c.text_vertical_alignment = t.TextAlignmentType.CENTER
        c.is_visible = True
        book.save(self.path("box.xlsx"))
        vml = self.part("box.xlsx", "xl/drawings/vmlDrawing1.vml")
        self.assertIn("width:225pt;height:112.5pt", vml)
        self.assertIn("mso-fit-shape-to-text:t", vml)
        self.assertIn("<x:TextHAlign>Center</x:TextHAlign><x:TextVAlign>Center</x:TextVAlign>", vml)
        again = first_comment(t.Workbook(self.path("box.xlsx")))
        self.assertEqual((again.width, again.height, again.is_visible), (300, 150, True))

    def test_sizes_of_other_units_in_a_drawing(self):
        book, _ = self.book_with_comment()
        book.save(self.path("plain.xlsx"))
        with zipfile.ZipFile(self.path("plain.xlsx")) as z, \
                zipfile.ZipFile(self.path("units.xlsx"), "w") as out:
            for item in z.infolist():
                data = z.read(item.filename)
                if item.filename.endswith(".vml"):
                    data = re.sub(rb"width:[^;]*;height:[^;]*;", b"width: 2in; height:3cm;", data)
                out.writestr(item, data)
        c = first_comment(t.Workbook(self.path("units.xlsx")))
        self.assertEqual(c.width, 192)
        self.assertAlmostEqual(c.height_cm, 3.0, places=5)

    def test_bad_values_are_refused_and_change_nothing(self):
        cases = [("width", -1), ("height_cm", float("nan")), ("width_inch", 1e9),
                 ("text_horizontal_alignment", t.TextAlignmentType.FILL),
                 ("text_vertical_alignment", t.TextAlignmentType.LEFT),
                 ("text_orientation_type", 7)]
        _, c = self.book_with_comment()
        for member, value in cases:
            before = getattr(c, member)
            with self.assertRaises(RuntimeError, msg=member) as caught:
                setattr(c, member, value)
            self.assertIn("comment's", str(caught.exception), member)
            self.assertEqual(getattr(c, member), before, member)


if __name__ == "__main__":
    unittest.main()
