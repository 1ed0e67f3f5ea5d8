"""The exchange and object services of the stand-in interop assembly, called as the runtime hands
them out, over objects of the stand-in runtime: handles, run-time types, boxed values, disposal."""

import ctypes
import sys
import unittest

from tests.python import clr_side

P, V, I32 = ctypes.py_object, ctypes.c_void_p, ctypes.c_int32


def setUpModule():
    global side, exchange, objects
    side = clr_side.clr_side()
    d = side.delegate
    exchange = {
        "FreeInstance": d(clr_side.EXCHANGE, "FreeInstance", None, V),
        "BoxStcTarget": d(clr_side.EXCHANGE, "BoxStcTarget", V, V),
        "FreePendingArgs": d(clr_side.EXCHANGE, "FreePendingArgs", None, ctypes.POINTER(clr_side.VariantArg), I32),
    }
    objects = {
        "ToStringOfObj": d(clr_side.OBJECT, "ToStringOfObj", I32, V, ctypes.POINTER(P)),
        "ToStringOfStc": d(clr_side.OBJECT, "ToStringOfStc", I32, V, ctypes.POINTER(P)),
        "GetHashOfObj": d(clr_side.OBJECT, "GetHashOfObj", I32, V),
        "IsEqualsOfObj": d(clr_side.OBJECT, "IsEqualsOfObj", ctypes.c_bool, V, ctypes.POINTER(clr_side.VariantArg)),
        "IsTypeOf": d(clr_side.OBJECT, "IsTypeOf", ctypes.c_bool, V, ctypes.POINTER(clr_side.VariantArg)),
        "GetTypeName": d(clr_side.OBJECT, "GetTypeName", I32, ctypes.POINTER(clr_side.VariantArg), ctypes.POINTER(P)),
        "GetObjType": d(clr_side.OBJECT, "GetObjType", I32, V, ctypes.POINTER(V)),
        "Dispose": d(clr_side.OBJECT, "Dispose", None, V),
    }


class HandleTestCase(unittest.TestCase):
    """Creates handles through the test interface and releases them through FreeInstance."""

    def setUp(self):
        self.live_at_start = side.live_handles()

    def new(self, type_name, value=""):
        handle = side.new_object(type_name, value)
        self.assertIsNotNone(handle)
        self.addCleanup(self.free_quietly, handle)
        return handle

    def free_quietly(self, handle):
        try:
            exchange["FreeInstance"](handle)
        except RuntimeError:
            pass  # released by the test itself

    def tearDown(self):
        self.doCleanups()
        self.assertEqual(side.live_handles(), self.live_at_start)

    @staticmethod
    def record(handle, code=0):
        return clr_side.VariantArg(code, 0, handle)

    def to_string(self, handle):
        out = P()
        status = objects["ToStringOfObj"](handle, ctypes.byref(out))
        return status, clr_side.take(out) if status == 1 else None


class Handles(HandleTestCase):
    def test_each_handle_released_once(self):
        handle = side.new_object("System.Object")
        self.assertEqual(side.live_handles(), self.live_at_start + 1)
        exchange["FreeInstance"](handle)
        self.assertEqual(side.live_handles(), self.live_at_start)
        # A handle made after the release (which may take its place in the table) is another one.
        later = side.new_object("System.Object")
        self.addCleanup(exchange["FreeInstance"], later)
        self.assertNotEqual(later, handle)
        for use in (lambda: exchange["FreeInstance"](handle), lambda: objects["GetHashOfObj"](handle)):
            with self.assertRaises(RuntimeError) as caught:
                use()
            self.assertEqual(str(caught.exception),
                             "Proxy error(System.InvalidOperationException): Handle is not initialized.")
        exchange["FreeInstance"](None)  # nothing to release

    def test_null_handle(self):
        with self.assertRaises(RuntimeError) as caught:
            objects["GetHashOfObj"](None)
        self.assertEqual(str(caught.exception), "Proxy error(System.NullReferenceException): "
                                                "Object reference not set to an instance of an object.")

    def test_box_gives_a_new_handle_of_a_copy(self):
        value = self.new("System.Int32", "42")
        boxed = exchange["BoxStcTarget"](value)
        self.addCleanup(self.free_quietly, boxed)
        self.assertNotEqual(boxed, value)
        self.assertTrue(objects["IsEqualsOfObj"](value, ctypes.byref(self.record(boxed, 1))))
        self.assertEqual(self.to_string(boxed), (1, "42"))
        # A reference object is not copied: the new handle reaches the same object.
        obj = self.new("System.Object")
        same = exchange["BoxStcTarget"](obj)
        self.addCleanup(self.free_quietly, same)
        self.assertTrue(objects["IsEqualsOfObj"](obj, ctypes.byref(self.record(same))))

    def test_free_pending_args(self):
        handles = [side.new_object("System.Object"), side.new_object("System.Int32", "1")]
        item = object()
        count = sys.getrefcount(item)
        ctypes.pythonapi.Py_IncRef(P(item))  # the reference a pending record holds
        records = (clr_side.VariantArg * 4)(self.record(handles[0]), self.record(handles[1], 1),
                                            clr_side.VariantArg(2, 0, id(item)), self.record(None))
        exchange["FreePendingArgs"](records, 4)
        self.assertEqual(side.live_handles(), self.live_at_start)
        self.assertEqual(sys.getrefcount(item), count)
        self.assertEqual([r.payload for r in records], [None] * 4)


class ObjectServices(HandleTestCase):
    def test_string_forms(self):
        cases = [("System.Object", "", "System.Object"), ("System.String", "t\u00e9xt \U0001F600", "t\u00e9xt \U0001F600"),
                 ("System.Int32", "-17", "-17"), ("System.Int64", "9000000000", "9000000000"),
                 ("System.Double", "1.5", "1.5"), ("System.Boolean", "true", "True")]
        for type_name, value, text in cases:
            with self.subTest(type_name=type_name):
                handle = self.new(type_name, value)
                self.assertEqual(self.to_string(handle), (1, text))
                out = P()
                self.assertEqual(objects["ToStringOfStc"](handle, ctypes.byref(out)), 1)
                self.assertEqual(clr_side.take(out), text)

    def test_equality_and_hash(self):
        a, b, c = self.new("System.Int32", "7"), self.new("System.Int32", "7"), self.new("System.Int64", "7")
        s1, s2 = self.new("System.String", "x"), self.new("System.String", "x")
        o1, o2 = self.new("System.Object"), self.new("System.Object")
        equals = objects["IsEqualsOfObj"]
        self.assertTrue(equals(a, ctypes.byref(self.record(b, 1))))
        self.assertFalse(equals(a, ctypes.byref(self.record(c, 1))))  # another value type
        self.assertTrue(equals(s1, ctypes.byref(self.record(s2))))
        self.assertFalse(equals(o1, ctypes.byref(self.record(o2))))
        self.assertTrue(equals(o1, ctypes.byref(self.record(o1))))
        self.assertFalse(equals(o1, ctypes.byref(self.record(None))))
        self.assertFalse(equals(o1, ctypes.byref(clr_side.VariantArg(2, 0, id(o1)))))  # a Python object
        hash_of = objects["GetHashOfObj"]
        self.assertEqual(hash_of(a), 7)
        self.assertEqual(hash_of(a), hash_of(b))
        self.assertEqual(hash_of(s1), hash_of(s2))

    def test_types(self):
        value, text = self.new("System.Int32", "3"), self.new("System.String", "s")
        type_handle = V()
        self.assertEqual(objects["GetObjType"](value, ctypes.byref(type_handle)), 1)
        self.addCleanup(self.free_quietly, type_handle.value)
        self.assertEqual(side.type_object_name(type_handle.value), "System.Int32")
        self.assertEqual(self.to_string(type_handle.value), (1, "System.Int32"))
        is_type_of = objects["IsTypeOf"]
        self.assertTrue(is_type_of(value, ctypes.byref(self.record(type_handle.value))))
        self.assertFalse(is_type_of(text, ctypes.byref(self.record(type_handle.value))))
        with self.assertRaises(RuntimeError) as caught:
            is_type_of(value, ctypes.byref(self.record(text)))
        self.assertEqual(str(caught.exception), "Proxy error(System.ArgumentException): The value is not a System.Type.")
        # The run-time type name through the exchange service's UTF-16 builder, and the object service.
        self.assertEqual(side.type_name(text), "System.String")
        self.assertEqual(side.type_name(type_handle.value), "System.RuntimeType")
        name = P()
        self.assertEqual(objects["GetTypeName"](ctypes.byref(self.record(value, 1)), ctypes.byref(name)), 1)
        self.assertEqual(clr_side.take(name), "System.Int32")
        self.assertEqual(objects["GetTypeName"](ctypes.byref(self.record(None)), ctypes.byref(name)), 0)

    def test_dispose(self):
        disposable = self.new("Orvane.Lynkfab.Interop.TestDisposable")
        self.assertEqual(side.is_disposed(disposable), 0)
        objects["Dispose"](disposable)
        objects["Dispose"](disposable)  # a second call does nothing
        self.assertEqual(side.is_disposed(disposable), 1)
        plain = self.new("System.Object")
        with self.assertRaises(RuntimeError) as caught:
            objects["Dispose"](plain)
        self.assertEqual(str(caught.exception), "Proxy error(System.InvalidCastException): Unable to cast object "
                                                "of type 'System.Object' to type 'System.IDisposable'.")
        self.assertEqual(side.is_disposed(plain), 0)


class ObjectTable(unittest.TestCase):
    """The object-reference table the module hands over: new None, increment, decrement."""

    def test_slots(self):
        table = side.pointers(side.handed_over(b"SetPyObjApiCallbacks"), 3)
        get_none = ctypes.PYFUNCTYPE(P)(table[0])
        incref = ctypes.PYFUNCTYPE(None, P)(table[1])
        decref = ctypes.PYFUNCTYPE(None, P)(table[2])
        self.assertIsNone(get_none())
        item = object()
        count = sys.getrefcount(item)
        incref(item)
        self.assertEqual(sys.getrefcount(item), count + 1)
        decref(item)
        self.assertEqual(sys.getrefcount(item), count)
        # Null pointers are skipped.
        ctypes.PYFUNCTYPE(None, V)(table[1])(None)
        ctypes.PYFUNCTYPE(None, V)(table[2])(None)


if __name__ == "__main__":
    unittest.main()
