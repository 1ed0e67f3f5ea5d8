"""Checks of the API description under api/ and of its loader codegen/apidesc.py."""

import os
import shutil
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
sys.path.insert(0, os.path.join(REPO, "codegen"))

import apidesc  # noqa: E402

API_DIR = os.path.join(REPO, "api")


class DescriptionTest(unittest.TestCase):
    """The checked-in description passes every check."""

    @classmethod
    def setUpClass(cls):
        cls.api = apidesc.load(API_DIR)

    def assertClean(self, problems):
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_delegate_counts_match_the_binding_rule(self):
        self.assertClean(apidesc.check_delegates(self.api))

    def test_python_names_follow_the_naming_rule(self):
        self.assertClean(apidesc.check_names(self.api))

    def test_tags_and_interop_classes_are_unique(self):
        self.assertClean(apidesc.check_tags(self.api))

    def test_every_referenced_type_is_described_or_pending(self):
        self.assertClean(apidesc.check_references(self.api))

    def test_engine_marks_name_bound_delegates(self):
        self.assertClean(apidesc.check_engine(self.api))

    def test_readme_lists_the_classes_the_engine_stands_behind(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            text = " ".join(f.read().split())
        lead = "The classes the engine stands behind, as `api/engine.lst` marks their delegates"
        self.assertIn(lead, text)
        listed = text[text.index(lead):].split(": ", 1)[1].split(".", 1)[0]
        expected = sorted(name.rsplit(".", 1)[1] for name in apidesc.engine_types(self.api))
        self.assertEqual([n.strip(" `") for n in listed.split(",")], expected)

    def test_element_table_and_callback_slots(self):
        self.assertClean(apidesc.check_elements(self.api))

    def test_module_tree_and_registration_lists(self):
        self.assertClean(apidesc.check_modules(self.api))

    def test_transcription_is_complete(self):
        # Every type a list or a registration names is described.
        self.assertEqual(sorted(self.api.pending()), [])

    def test_workbook_binding_list(self):
        # the order of the rule, seen from its joints: constructors, groups,
        # single methods, accessors with setters right after getters, built-ins
        wb = self.api.type("Orvane.Tabrix.Workbook")
        d = wb.delegates()
        self.assertEqual(d[:2], ["ctor_000_Workbook", "ctor_001_Workbook"])
        self.assertEqual(d[5:8], ["ctor_005_Workbook", "call_000_Save", "call_001_Save"])
        self.assertEqual(d[30:34], ["call_000_ExportXml", "call_001_ExportXml",
                                    "call_000_ParseFormulas", "call_000_StartAccessCache"])
        i = d.index("get_DefaultStyle")
        self.assertEqual(d[i + 1], "set_DefaultStyle")
        self.assertEqual(d[-6:], ["get_DataConnections"] + list(apidesc.CLASS_BUILTINS))
        self.assertEqual(wb.method_table()[:3], ["__enter__", "__exit__", "save"])
        self.assertEqual(wb.marks(), ["_IDisposableWrapper"])
        self.assertEqual(self.api.deps(wb), ["idisposable"])

    def test_static_class_tables(self):
        th = self.api.type("Orvane.Tabrix.TabrixHelper")
        table = th.method_table()
        self.assertEqual(table[0], "create_safe_sheet_name")
        i = table.index("get_type")
        self.assertEqual(table[i + 1:i + 3], ["set_significant_digits", "set_dpi"])
        self.assertEqual(table[-6:], list(apidesc.HOOKS))
        self.assertEqual(th.delegates()[18:20], ["getsa_SignificantDigits", "setsa_SignificantDigits"])
        self.assertEqual(th.property_table(), [])


class NamingRuleTest(unittest.TestCase):

    def test_member_names(self):
        cases = [
            ("FileName", "file_name"), ("IMEMode", "ime_mode"), ("XAdESType", "x_ad_es_type"),
            ("R1C1Formula", "r1c1_formula"), ("IsExcel2003Compatible", "is_excel_2003_compatible"),
            ("Is3ColorScale", "is_3_color_scale"), ("Formula1", "formula1"),
            ("Date1904", "date1904"), ("EnableZip64", "enable_zip64"),
            ("Bar3DShapeType", "bar_3d_shape_type"), ("HasExernalLinks", "has_exernal_links"),
            ("AddR1C1", "add_r1c1"), ("ConvertA1FormulaToR1C1", "convert_a1_formula_to_r1c1"),
            ("WallsAndGridlines2D", "walls_and_gridlines_2d"), ("Top10", "top10"),
            ("ExportImagesAsBase64", "export_images_as_base64"), ("IsHFDiffFirst", "is_hf_diff_first"),
            ("ExportWorksheetCSSSeparately", "export_worksheet_css_separately"),
            ("DPI", "dpi"), ("InitForDotNetCore", "init_for_dot_net_core"),
            ("r1C1Formula", "r_1c1_formula"), ("isR1C1", "is_r1c1"),
            ("sheetIndex1", "sheet_index1"), ("html5", "html5"),
        ]
        for clr, py in cases:
            with self.subTest(clr=clr):
                self.assertEqual(apidesc.member_python_name(clr), py)

    def test_enum_member_names(self):
        cases = [
            ("DuvovData", "DUVOV_DATA"), ("msosptTextOnRing", "MSOSPT_TEXT_ON_RING"),
            ("DDELink", "DDE_LINK"), ("MHtml", "M_HTML"), ("XAdES", "X_AD_ES"),
            ("BIFF4Macro", "BIFF4_MACRO"), ("PaperPRC16KRotated", "PAPER_PRC16K_ROTATED"),
            ("Last7Days", "LAST_7_DAYS"), ("Format1bpp", "FORMAT_1BPP"),
            ("Paper10x14", "PAPER_10X14"), ("Area3D", "AREA_3D"),
            ("Excel2003XML", "EXCEL_2003XML"), ("Ea1ChsPeriod", "EA_1_CHS_PERIOD"),
            ("Iso29500_2008_Strict", "ISO_29500_2008_STRICT"), ("Accent1", "ACCENT1"),
            ("Symbols32", "SYMBOLS32"), ("PaperEnvelope10", "PAPER_ENVELOPE10"),
            ("PaperPRC16K", "PAPER_PRC16K"), ("Area3D100PercentStacked", "AREA_3D100_PERCENT_STACKED"),
            ("CompressionCCITT3", "COMPRESSION_CCITT3"),
            ("EnhancedCryptographicProviderV1", "ENHANCED_CRYPTOGRAPHIC_PROVIDER_V1"),
            ("XOR", "XOR"), ("IO", "IO"), ("L_Shape", "L_SHAPE"),
            ("Excel97To2003", "EXCEL_97_TO2003"),   # the rule; the description overrides it
        ]
        for clr, py in cases:
            with self.subTest(clr=clr):
                self.assertEqual(apidesc.enum_member_python_name(clr), py)

    def test_interop_class_names(self):
        cases = [
            ("Orvane.Tabrix", "Workbook", "8390C5AB", "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Workbook_8390C5AB"),
            ("Orvane.Tabrix", "Cell", "5539E32F", "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Cell_5539E32F"),
            ("Orvane.Tabrix", "AccessCacheOptions", "5B60C0B7",
             "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_AccessCa_5B60C0B7"),
            ("Orvane.Tabrix.Drawing.ActiveXControls", "CheckBox", "FBC346BB",
             "WrpNs_Orvane.WrpNs_Tabrix.WrpNs_Drawing.WrpNs_ActiveXControls.WrpCs_CheckBox_FBC346BB"),
        ]
        for ns, name, tag, want in cases:
            with self.subTest(name=name):
                self.assertEqual(apidesc.interop_class_name(ns, name, tag), want)

    def test_module_names(self):
        self.assertEqual(apidesc.module_name("Orvane.Tabrix"), "orvane.tabrix")
        self.assertEqual(apidesc.module_name("Orvane.Tabrix.Drawing.ActiveXControls"),
                         "orvane.tabrix.drawing.activexcontrols")
        with self.assertRaises(ValueError):
            apidesc.module_name("Other.Space")


MODULES = """\
module orvane.tabrix 9D393A14 Orvane.Tabrix
  enum Color2
  class Alpha
  class Beta
  class Gamma
module orvane.tabrix.charts EC116321 Orvane.Tabrix.Charts
"""

GOOD = """\
namespace Orvane.Tabrix
class Alpha
  native 11111111
  interop 22222222
  delegates 11
  ctor ()
  method Run (count: Int32) -> void
  method Run (name: String) -> void
  property Name: String rw
  property Other: class Beta
end
class Beta
  native 33333333
  interop 44444444
  delegates 5
end
enum Color2
  native 55555555
  interop 66666666
  delegates 9
  member Red 0
  member Green 1
end
"""


class FixtureTest(unittest.TestCase):
    """The loader and the checks on small descriptions written for the case."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, rel, text):
        path = os.path.join(self.dir, rel)
        d = os.path.dirname(path)
        if not os.path.isdir(d):
            os.makedirs(d)
        with open(path, "w") as f:
            f.write(textwrap.dedent(text))
        return path

    def load(self, api_text=GOOD, modules=MODULES):
        self.write("Orvane.Tabrix.api", api_text)
        self.write("modules.lst", modules)
        return apidesc.load(self.dir)

    def test_good_fixture_is_clean(self):
        api = self.load()
        self.assertEqual(apidesc.check_all(api), [])
        self.assertEqual(api.pending(), {"Orvane.Tabrix.Gamma"})
        alpha = api.type("Orvane.Tabrix.Alpha")
        self.assertEqual(alpha.delegates(),
                         ["ctor_000_Alpha", "call_000_Run", "call_001_Run", "get_Name",
                          "set_Name", "get_Other"] + list(apidesc.CLASS_BUILTINS))

    def test_malformed_lines_are_reported_with_file_and_line(self):
        cases = [
            ("    frobnicate 1\n", "unknown line 'frobnicate'"),
            ("    property Size: Integer\n", "unknown kind 'Integer'"),
            ("    native 1234abcd\n", "eight upper-case hex digits"),
            ("    method Go (x) -> void\n", "expected 'keyword: Kind'"),
            ("    method Go (x: ref Int32) -> ref Int32\n", "parameters only"),
            ("    property Size: void\n", "'void' is allowed as a result only"),
            ("    shape typedlist String\n", "holds a class element"),
            ("    member Red 0\n", "belong to enumerations"),
            ("    static method Go () -> void\n    method Run () -> void\n    static method Go (a: Int32) -> void\n",
             "consecutive lines"),
        ]
        for extra, message in cases:
            with self.subTest(extra=extra.strip()):
                text = GOOD.replace("  delegates 5\n", "  delegates 5\n" + extra, 1)
                with self.assertRaises(apidesc.ApiError) as cm:
                    self.load(text)
                problems = cm.exception.problems
                self.assertTrue(any(message in p for p in problems), problems)
                path = os.path.join(self.dir, "Orvane.Tabrix.api")
                self.assertTrue(all(p.startswith(path + ":") for p in problems), problems)
                # the first problem points at a line that was added (line 16 on)
                self.assertGreaterEqual(int(problems[0].split(":")[1]), 16)

    def test_unclosed_type_and_missing_fields(self):
        with self.assertRaises(apidesc.ApiError) as cm:
            self.load("namespace Orvane.Tabrix\nclass Beta\n  native 33333333\n")
        text = str(cm.exception)
        self.assertIn(":2: type Beta not closed", text)
        self.assertIn("'interop <TAG>' missing", text)
        self.assertIn("'delegates <count>' missing", text)

    def test_fragments_merge_and_concatenate(self):
        alpha, rest = GOOD.split("end\nclass Beta\n", 1)
        alpha += "end\n"
        self.write("Orvane.Tabrix/alpha.api", alpha)
        self.write("Orvane.Tabrix/beta.api", "namespace Orvane.Tabrix\nclass Beta\n" + rest)
        self.write("modules.lst", MODULES)
        merged = apidesc.load(self.dir)
        self.assertEqual(sorted(merged.types), ["Orvane.Tabrix.Alpha", "Orvane.Tabrix.Beta",
                                                "Orvane.Tabrix.Color2"])
        self.assertEqual(apidesc.check_all(merged), [])
        # the lead's merge: fragments concatenated into the namespace file
        other = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, other)
        with open(os.path.join(other, "Orvane.Tabrix.api"), "w") as f:
            f.write(alpha + "namespace Orvane.Tabrix\nclass Beta\n" + rest)
        shutil.copy(os.path.join(self.dir, "modules.lst"), other)
        concatenated = apidesc.load(other)
        self.assertEqual(sorted(concatenated.types), sorted(merged.types))
        self.assertEqual(concatenated.type("Orvane.Tabrix.Alpha").delegates(),
                         merged.type("Orvane.Tabrix.Alpha").delegates())

    def test_type_described_twice(self):
        self.write("Orvane.Tabrix/again.api", "namespace Orvane.Tabrix\nclass Beta\n"
                   "  native 77777777\n  interop 88888888\n  delegates 5\nend\n")
        with self.assertRaises(apidesc.ApiError) as cm:
            self.load()
        self.assertIn("Orvane.Tabrix.Beta described twice", str(cm.exception))

    def test_checks_find_faults(self):
        cases = [
            ("wrong count", GOOD.replace("delegates 11\n  ctor", "delegates 12\n  ctor"),
             MODULES, apidesc.check_delegates, "12 delegates stated, the members give 11"),
            ("binding not a reordering", GOOD.replace("  delegates 5\n",
                                                      "  delegates 5\n  binding btp_TypeOf\n"),
             MODULES, apidesc.check_delegates, "not a reordering"),
            ("keyword as name", GOOD.replace("property Name: String rw", "property And: Boolean"),
             MODULES, apidesc.check_names, "'and' is not usable"),
            ("override equal to rule", GOOD.replace("property Name: String rw",
                                                    "property Name: String rw py name"),
             MODULES, apidesc.check_names, "repeats the rule"),
            ("name clash", GOOD.replace("property Name: String rw", "property Run: String"),
             MODULES, apidesc.check_names, "same Python name run"),
            ("enum value reused", GOOD.replace("member Green 1", "member Green 0"),
             MODULES, apidesc.check_names, "value 0 already used"),
            ("flag value", GOOD.replace("enum Color2\n", "enum Color2 flags\n")
             .replace("member Green 1", "member Green 3"),
             MODULES, apidesc.check_names, "not 0, a power of two"),
            ("native tag reused", GOOD.replace("native 33333333", "native 11111111"),
             MODULES, apidesc.check_tags, "native tag 11111111"),
            ("tags equal", GOOD.replace("interop 44444444", "interop 33333333"),
             MODULES, apidesc.check_tags, "native and interop tag are equal"),
            ("unknown reference", GOOD.replace("class Beta\n  native", "class Beta\n  base Delta\n  native"),
             MODULES, apidesc.check_references, "Orvane.Tabrix.Delta, which is neither"),
            ("wrong prefix", GOOD.replace("property Other: class Beta", "property Other: enum Beta"),
             MODULES, apidesc.check_references, "as 'enum' but it is described as class"),
            ("unregistered", GOOD, MODULES.replace("  class Beta\n", ""),
             apidesc.check_modules, "Beta is not in the class list"),
            ("unsorted list", GOOD, MODULES.replace("  class Alpha\n  class Beta\n",
                                                    "  class Beta\n  class Alpha\n"),
             apidesc.check_modules, "breaks the ordinal order"),
            ("child before parent", GOOD, MODULES + "module orvane.tabrix.drawing.texts 33AEEB13"
                                                    " Orvane.Tabrix.Drawing.Texts\n",
             apidesc.check_modules, "parent orvane.tabrix.drawing"),
        ]
        for name, text, modules, check, message in cases:
            with self.subTest(case=name):
                api = self.load(text, modules)
                problems = check(api)
                self.assertTrue(any(message in p for p in problems), problems)

    def test_pending_list(self):
        text = GOOD.replace("property Other: class Beta",
                            "property Other: class Orvane.Tabrix.Charts.Chart")
        api = self.load(text)
        self.assertTrue(any("Charts.Chart, which is neither" in p
                            for p in apidesc.check_references(api)))
        self.write("pending.lst", "Orvane.Tabrix.Charts.Chart\n")
        self.assertEqual(apidesc.check_references(apidesc.load(self.dir)), [])
        self.write("pending.lst", "Orvane.Tabrix.Beta\n")
        problems = apidesc.check_references(apidesc.load(self.dir))
        self.assertTrue(any("remove it from the pending list" in p for p in problems), problems)

    def test_arrays_need_element_pieces(self):
        self.write("elements.lst", """\
            elem 44444444 Orvane.Tabrix.Beta class D
            elem CBE911FC System.String string C
            slot 44444444
            slot CBE911FC
            """)
        ok = GOOD.replace("method Run (name: String) -> void",
                          "method Run (names: String[], betas: class Beta[]) -> String[]")
        self.assertEqual(apidesc.check_references(self.load(ok)), [])
        returned = GOOD.replace("property Other: class Beta", "property Other: class Beta[]")
        problems = apidesc.check_references(self.load(returned))
        self.assertTrue(any("no array wrapper type" in p for p in problems), problems)
        unknown = GOOD.replace("property Other: class Beta", "property Other: Int16[]")
        problems = apidesc.check_references(self.load(unknown))
        self.assertTrue(any("no element tag for Int16[]" in p for p in problems), problems)

    def test_callback_slots_follow_the_order_rule(self):
        self.write("elements.lst", """\
            elem 44444444 Orvane.Tabrix.Beta class D
            elem CBE911FC System.String string C
            slot CBE911FC
            slot 44444444
            """)
        problems = apidesc.check_elements(self.load())
        self.assertTrue(any("callback slot 0 holds CBE911FC" in p for p in problems), problems)

    def generate(self, engine_lst):
        """gen_interop.py run on the fixture with this api/engine.lst: (exit status, stderr, the
        generated engine_delegates.h or None)."""
        import subprocess
        self.load()
        self.write("engine.lst", engine_lst)
        out = os.path.join(self.dir, "out")
        run = subprocess.run([sys.executable, os.path.join(REPO, "codegen", "gen_interop.py"), out,
                              "--api", self.dir, "--chunks", "1"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
        header = os.path.join(out, "engine_delegates.h")
        text = None
        if os.path.isfile(header):
            with open(header) as f:
                text = f.read()
        return run.returncode, run.stderr, text

    def test_a_listed_type_with_an_unlisted_delegate_fails_the_build(self):
        status, errors, header = self.generate("""\
            Orvane.Tabrix.Alpha
              call_000_Run
              get_Name  plain model: kept as set
            """)
        self.assertEqual((status, header), (1, None))
        for unlisted in ("ctor_000_Alpha", "call_001_Run", "set_Name", "get_Other"):
            with self.subTest(delegate=unlisted):
                self.assertIn("Orvane.Tabrix.Alpha: delegate %s is not listed" % unlisted, errors)
        self.assertNotIn("get_Name", errors)

    def test_every_delegate_listed_or_marked_generates_typed_names_of_the_listed_ones(self):
        status, errors, header = self.generate("""\
            Orvane.Tabrix.Alpha
              call_000_Run
              call_001_Run  default
              ctor_000_Alpha  plain model: a new object
              get_Name  plain model: kept as set
              get_Other  plain model: a part the engine does not model
              set_Name  plain model: kept as set
            """)
        self.assertEqual((status, errors), (0, ""))
        self.assertIn('static constexpr const char* full_name = "Orvane.Tabrix.Alpha";', header)
        self.assertIn("call_000_Run{", header)
        self.assertIn("call_001_Run{", header)
        self.assertNotIn("get_Name", header)  # registering a plain model's delegate does not compile

    def test_not_kept_marks_only_the_getter_of_a_collection(self):
        self.load()
        for name in ("get_Other", "call_000_Run"):
            with self.subTest(delegate=name):
                self.write("engine.lst", "Orvane.Tabrix.Alpha\n  %s  not kept: betas\n" % name)
                problems = apidesc.check_not_kept(apidesc.load(self.dir))
                self.assertEqual(problems, ["%s:2: 'not kept' marks %s of Orvane.Tabrix.Alpha, which is no getter "
                                            "of a collection" % (os.path.join(self.dir, "engine.lst"), name)])

    def test_engine_list_lines(self):
        cases = [
            ("a mark without its reason", "  get_Name  plain model:\n", "expected one delegate name"),
            ("an unknown mark", "  get_Name  kept\n", "expected one delegate name"),
            ("not kept without what", "  get_Other  not kept:\n", "expected one delegate name"),
        ]
        for name, line, message in cases:
            with self.subTest(case=name):
                self.write("engine.lst", "Orvane.Tabrix.Alpha\n" + line)
                with self.assertRaises(apidesc.ApiError) as caught:
                    self.load()
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
