"""Factories of the plain model's typed collections (Add..., Insert..., Create...): each adds a new
element of the declared type and answers its index or the element, in step with the collection's
length, indexing and iteration; engine-backed collections keep their own factories. The collections
are those of a default-model sheet: a workbook's own sheet refuses the factories of what the engine
does not keep (test_engine_collections_not_kept)."""

import unittest

import orvane.tabrix as t

from tests.python import clr_side

charts, drawing = t.charts, t.drawing


def sheet():
    return clr_side.clr_side().bound_object("Orvane.Tabrix.Worksheet")


class Factories(unittest.TestCase):
    # collection of a fresh sheet, a factory call, the class of the elements it makes
    INDEX_CASES = [
        ("charts", lambda c: c.add(0, 1, 1, 10, 10), charts.Chart),
        ("charts", lambda c: c.add_floating_chart(0, 10, 10, 200, 100), charts.Chart),
        ("pictures", lambda c: c.add(1, 1, 5, 5, "picture.png"), drawing.Picture),
        ("conditional_formattings", lambda c: c.add(), t.FormatConditionCollection),
        ("sparkline_groups", lambda c: c.add(charts.SparklineType.LINE, "A1:A3", True, t.CellArea()),
         charts.SparklineGroup),
    ]

    def test_index_factories_append_what_length_indexing_and_iteration_show(self):
        for name, factory, kind in self.INDEX_CASES:
            with self.subTest(name):
                collection = getattr(sheet(), name)
                self.assertEqual(len(collection), 0)
                self.assertEqual([factory(collection) for _ in range(3)], [0, 1, 2])
                self.assertEqual(len(collection), 3)
                self.assertIsInstance(collection[2], kind)
                self.assertEqual(len(list(collection)), 3)
                self.assertTrue(all(isinstance(e, kind) for e in collection))

    def test_object_factories_answer_the_element_they_added(self):
        shapes = sheet().shapes
        cases = [
            (lambda: shapes.add_text_box(1, 1, 1, 1, 100, 100), drawing.TextBox),
            (lambda: shapes.add_check_box(1, 1, 1, 1, 100, 100), drawing.CheckBox),
            (lambda: shapes.add_spinner(1, 1, 1, 1, 100, 100), drawing.Spinner),
        ]
        for i, (factory, kind) in enumerate(cases):
            with self.subTest(kind.__name__):
                made = factory()
                self.assertIsInstance(made, kind)
                made.name = "shape %d" % i
                self.assertEqual(len(shapes), i + 1)
                self.assertEqual(shapes[i].name, "shape %d" % i)  # the same element, not a copy

    def test_elements_made_are_themselves_fillable(self):
        chart = sheet().charts
        chart.add(0, 1, 1, 10, 10)
        series = chart[0].n_series
        self.assertEqual(series.add("A1:A3", True), 0)
        self.assertEqual(series.add("B1:B3", True), 1)
        self.assertIsInstance(series[1], charts.Series)
        trendlines = series[0].trend_lines
        self.assertEqual(trendlines.add(charts.TrendlineType.LINEAR), 0)
        self.assertEqual(len(trendlines), 1)
        self.assertEqual(len(chart[0].n_series), 2)  # the chart keeps its series

    def test_engine_collections_keep_their_own_factories(self):
        ws = t.Workbook().worksheets.get(0)
        self.assertEqual(ws.hyperlinks.add("B2", 1, 1, "https://example.com"), 0)
        self.assertEqual(ws.hyperlinks[0].address, "https://example.com")
        self.assertEqual(ws.comments.add("C3"), 0)
        self.assertEqual(ws.comments[0].row, 2)
        self.assertEqual(len(ws.comments), 1)


if __name__ == "__main__":
    unittest.main()
