// Test interface of the untyped interop classes: CLR lists with chosen contents and misbehaviour,
// wrapped through the module's own write callback; their call log; and the callbacks of the static
// tables made as the CLR side makes them, with what they hand back and the error they leave.

#include "model.h"
#include "test_interface.h"
#include "untyped_lists.h"
#include "untyped_streams.h"

namespace {

using interop::PyRef;
using interop::VariantArg;
using namespace interop::untyped;

PyRef new_int(int64_t value) { return static_callback<PyRef (*)(int64_t)>(kWrite, 4)(value); }

PyRef new_bool(bool value) { return static_callback<PyRef (*)(bool)>(kWrite, 1)(value); }

// A new Python list of the objects (new references, taken over; a null one stands for None).
PyRef new_list(std::initializer_list<PyRef> objects) {
    auto create = static_callback<PyRef* (*)(int32_t, PyRef*)>(kUcol, 8);
    auto set = static_callback<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7);
    PyRef list = nullptr;
    PyRef* slots = create(static_cast<int32_t>(objects.size()), &list);
    if (slots == nullptr) {
        for (PyRef object : objects)
            if (object != nullptr)
                interop::py_decref(object);
        return nullptr;
    }
    int32_t i = 0;
    for (PyRef object : objects)
        set(slots, i++, object != nullptr ? object : interop::py_none());
    return list;
}

// The text of the Python error a callback left (collected and cleared), or null for none.
PyRef collect_error() {
    const interop::Callbacks& handed = interop::callbacks();
    PyRef keep = nullptr;
    interop::StringArg text{-1, 0, nullptr};
    if (handed.catch_and_clear(&keep, &text) != 0)
        return nullptr;
    PyRef result = interop::new_str(interop::text_of(text));
    interop::py_decref(keep);
    return result;
}

// What a variant record holds, for a test: the handle as an int for codes 1 and 2, else the object
// (a new reference; `owned` says whether the record's own reference passes on).
PyRef payload_of(const VariantArg& record, bool owned) {
    if (record.code == 1 || record.code == 2)
        return new_int(static_cast<int64_t>(reinterpret_cast<intptr_t>(record.payload)));
    auto object = static_cast<PyRef>(record.payload);
    if (object == nullptr)
        return interop::py_none();
    if (!owned)
        interop::py_incref(object);
    return object;
}

// The Python error a callback left, taken before anything else is built.
struct Taken {
    PyRef error = nullptr;
    Taken() : error(collect_error()) {}
};

// [result, code, payload, error text]; `code` and `payload` are new references or null (None).
PyRef report(const Taken& taken, PyRef result, PyRef code, PyRef payload) {
    return new_list({result, code, payload, taken.error});
}

}  // namespace

// tabrix_test_new_list(source, how, behaviour): a CLR list copied from a Python list (how 0), a
// sequence (1) or an iterable (2), with the behaviour directives of untyped_lists.h, wrapped through
// the olist write callback. Null with the error pending (a CLR exception reported) on failure.
TABRIX_TEST_API PyRef tabrix_test_new_list(PyRef source, int32_t how, const char* behaviour) {
    return interop::guarded<PyRef>(nullptr, [&] {
        std::shared_ptr<TestList> list = list_from_python(source, how);
        list->behaviour = parse_behaviour(behaviour != nullptr ? behaviour : "");
        return wrap_list(list);
    });
}

// Replaces the behaviour of the list behind the handle; 0, or -1 with the exception reported.
TABRIX_TEST_API int32_t tabrix_test_list_behave(void* handle, const char* behaviour) {
    return interop::guarded<int32_t>(-1, [&] {
        list_of(handle)->behaviour = parse_behaviour(behaviour != nullptr ? behaviour : "");
        return 0;
    });
}

// The items of the list behind the handle as a new Python list, read on the CLR side directly.
TABRIX_TEST_API PyRef tabrix_test_list_items(void* handle) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        std::shared_ptr<TestList> list = list_of(handle);
        auto create = static_callback<PyRef* (*)(int32_t, PyRef*)>(kUcol, 8);
        auto set = static_callback<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7);
        PyRef result = nullptr;
        PyRef* slots = create(static_cast<int32_t>(list->items.size()), &result);
        if (slots == nullptr)
            return nullptr;
        for (size_t i = 0; i < list->items.size(); ++i) {
            PyRef item = to_python(list->items[i]);
            if (item == nullptr) {
                interop::py_decref(result);
                return nullptr;
            }
            set(slots, static_cast<int32_t>(i), item);
        }
        return result;
    });
}

// The untyped delegates called while recording, as a new list of str.
TABRIX_TEST_API PyRef tabrix_test_untyped_log() {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        const std::vector<std::string>& log = call_log();
        auto create = static_callback<PyRef* (*)(int32_t, PyRef*)>(kUcol, 8);
        auto set = static_callback<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7);
        PyRef result = nullptr;
        PyRef* slots = create(static_cast<int32_t>(log.size()), &result);
        if (slots == nullptr)
            return nullptr;
        for (size_t i = 0; i < log.size(); ++i) {
            PyRef entry = interop::new_str(clr::utf16(log[i]));
            if (entry == nullptr) {
                interop::py_decref(result);
                return nullptr;
            }
            set(slots, static_cast<int32_t>(i), entry);
        }
        return result;
    });
}

// Empties the log and turns recording on (on != 0) or off.
TABRIX_TEST_API void tabrix_test_untyped_log_record(int32_t on) {
    call_log().clear();
    call_log_recording() = on != 0;
}

// tabrix_test_callback(table, slot, object, number, item): calls slot `slot` of static table `table`
// (iter 4, ucol 5, olist 6, oseq 7) with the borrowed container `object`, the index or count `number`
// and a new reference to `item` where the slot takes one, as the CLR side does. The result is
// [result, code, payload, error text]: the slot's result (an object result itself, None for null),
// the variant code and payload it filled (the handle as an int for codes 1 and 2), and the text of
// the Python error it left pending (collected and cleared), or None. The create-fast-list slots give
// [list (its slots filled with None), whether a slot address came back, None, error]; the unicode
// slot [status, length, the units as a str, error]; the iterator step [[status, code, payload,
// error], whether it stored a reference through `keep`]. Olist slot 8 takes `number` as the handle.
TABRIX_TEST_API PyRef tabrix_test_callback(int32_t table, int32_t slot, PyRef object, int64_t number, PyRef item) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        void* function = static_slot(static_cast<size_t>(table), static_cast<size_t>(slot));
        auto given = [&] {
            interop::py_incref(item);
            return item;
        };
        const auto index = static_cast<int32_t>(number);
        switch (table * 100 + slot) {
        case kIter * 100 + 0: {
            PyRef keep = nullptr;
            VariantArg out{-1, 0, nullptr};
            const int32_t status =
                reinterpret_cast<int32_t (*)(PyRef, PyRef*, VariantArg*)>(function)(object, &keep, &out);
            Taken taken;
            PyRef payload = status == 0 ? payload_of(out, false) : nullptr;
            PyRef kept = new_bool(keep != nullptr);
            if (keep != nullptr)
                interop::py_decref(keep);
            PyRef result = report(taken, new_int(status), status == 0 ? new_int(out.code) : nullptr, payload);
            return result != nullptr ? new_list({result, kept}) : nullptr;
        }
        case kUcol * 100 + 0:
        case kUcol * 100 + 3:
        case kUcol * 100 + 4:
        case kUcol * 100 + 7: {
            const int32_t result = reinterpret_cast<int32_t (*)(PyRef)>(function)(object);
            Taken taken;
            return report(taken, new_int(result), nullptr, nullptr);
        }
        case kUcol * 100 + 1:
        case kUcol * 100 + 5: {
            const int64_t result = reinterpret_cast<int64_t (*)(PyRef)>(function)(object);
            Taken taken;
            return report(taken, new_int(result), nullptr, nullptr);
        }
        case kUcol * 100 + 2: {
            const int32_t result = reinterpret_cast<int32_t (*)(PyRef, int32_t)>(function)(object, index);
            Taken taken;
            return report(taken, new_int(result), nullptr, nullptr);
        }
        case kUcol * 100 + 6:
        case kOlist * 100 + 8: {
            PyRef result = table == kUcol ? reinterpret_cast<PyRef (*)(PyRef)>(function)(object)
                                          : reinterpret_cast<PyRef (*)(void*)>(function)(reinterpret_cast<void*>(number));
            Taken taken;
            return report(taken, result, nullptr, nullptr);
        }
        case kUcol * 100 + 8:
        case kUcol * 100 + 9: {
            PyRef list = reinterpret_cast<PyRef>(uintptr_t{0x5A5A5A50});
            PyRef* slots = slot == 8 ? reinterpret_cast<PyRef* (*)(int32_t, PyRef*)>(function)(index, &list)
                                     : reinterpret_cast<PyRef* (*)(int64_t, PyRef*)>(function)(number, &list);
            Taken taken;
            // Every slot is filled (with None) before the list reaches Python; an empty list has none.
            if (slots != nullptr)
                for (int64_t i = 0; i < number; ++i)
                    static_callback<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7)(slots, static_cast<int32_t>(i),
                                                                                 interop::py_none());
            return report(taken, list, new_bool(slots != nullptr), nullptr);
        }
        case kUcol * 100 + 10: {
            PyRef keep = nullptr;
            int32_t length = -7;
            const char16_t* data = nullptr;
            const int32_t status = reinterpret_cast<int32_t (*)(PyRef, PyRef*, int32_t*, const char16_t**)>(function)(
                object, &keep, &length, &data);
            Taken taken;
            PyRef units = nullptr;
            if (status == 1) {
                std::u16string copy(data, static_cast<size_t>(length));
                interop::py_decref(keep);
                units = interop::new_str(copy);
            }
            return report(taken, new_int(status), status == 1 ? new_int(length) : nullptr, units);
        }
        case kOlist * 100 + 0:
        case kOseq * 100 + 0: {
            VariantArg out{-1, 0, nullptr};
            const int32_t status =
                reinterpret_cast<int32_t (*)(PyRef, int32_t, VariantArg*)>(function)(object, index, &out);
            Taken taken;
            // An oseq item's own reference passes on with the record; an olist payload is borrowed.
            PyRef payload = status == 0 ? payload_of(out, table == kOseq) : nullptr;
            return report(taken, new_int(status), status == 0 ? new_int(out.code) : nullptr, payload);
        }
        case kOlist * 100 + 1:
        case kOlist * 100 + 3: {
            const int32_t result =
                reinterpret_cast<int32_t (*)(PyRef, int32_t, PyRef)>(function)(object, index, given());
            Taken taken;
            return report(taken, new_int(result), nullptr, nullptr);
        }
        case kOlist * 100 + 2:
        case kOlist * 100 + 4:
        case kOlist * 100 + 5:
        case kOlist * 100 + 6:
        case kOseq * 100 + 1:
        case kOseq * 100 + 2: {
            const int32_t result = reinterpret_cast<int32_t (*)(PyRef, PyRef)>(function)(object, given());
            Taken taken;
            return report(taken, new_int(result), nullptr, nullptr);
        }
        default:
            clr::throw_argument("No test call for slot " + std::to_string(slot) + " of table " +
                                std::to_string(table) + ".");
        }
    });
}

// ---- collection bases, arrays, array lists and streams ----------------------------------------

// tabrix_test_new_collection(source, how, shape, behaviour): as tabrix_test_new_list, for a list of
// the shape of untyped_lists.h (0 list, 1 CollectionBase, 2 ReadOnlyCollectionBase, 3 array, 4 array
// list), wrapped through the write callback of its shape.
TABRIX_TEST_API PyRef tabrix_test_new_collection(PyRef source, int32_t how, int32_t shape, const char* behaviour) {
    return interop::guarded<PyRef>(nullptr, [&] {
        const auto kind = static_cast<ListShape>(shape);
        shape_type(kind);  // an unknown shape raises here
        std::shared_ptr<TestList> list = list_from_python(source, how, kind);
        list->behaviour = parse_behaviour(behaviour != nullptr ? behaviour : "");
        return wrap_list(list);
    });
}

namespace {

// A handle of a new stream, or null with the exception reported.
template <class Make>
void* new_stream(Make make) {
    return interop::guarded<void*>(nullptr, [&] { return clr::new_handle(make()); });
}

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

PyRef new_bytes(const uint8_t* data, size_t length) {
    return interop::callbacks().bytes_builder(reinterpret_cast<const char*>(data), static_cast<int32_t>(length));
}

std::vector<uint8_t> from_hex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

// A new CLR stream over a copy of `length` bytes at `data`, with the behaviour directives of
// untyped_streams.h; its handle, or null with the exception reported.
TABRIX_TEST_API void* tabrix_test_new_memory_stream(const uint8_t* data, int64_t length, const char* behaviour) {
    return new_stream([&] {
        return memory_stream(std::vector<uint8_t>(data, data + length), parse_stream_behaviour(text_or_empty(behaviour)));
    });
}

// A new CLR stream over the file at `path` opened with the fopen `mode`.
TABRIX_TEST_API void* tabrix_test_new_file_stream(const char* path, const char* mode, const char* behaviour) {
    return new_stream([&] {
        return file_stream(text_or_empty(path), text_or_empty(mode), parse_stream_behaviour(text_or_empty(behaviour)));
    });
}

// A new CLR stream over the Python file object `file`, kept (through the object table) as long as
// the stream lives and reached only through the raw I/O callbacks.
TABRIX_TEST_API void* tabrix_test_new_python_stream(PyRef file, const char* behaviour) {
    return new_stream([&] { return python_stream(file, parse_stream_behaviour(text_or_empty(behaviour))); });
}

// [the bytes a memory stream holds, its position, whether it is closed], read on the CLR side.
TABRIX_TEST_API PyRef tabrix_test_stream_state(void* handle) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        std::shared_ptr<TestStream> stream = stream_of(handle);
        return new_list({new_bytes(stream->data.data(), stream->data.size()), new_int(stream->pos),
                         new_bool(stream->closed)});
    });
}

// tabrix_test_drive_stream(code, payload, script): the CLR side given a stream argument (code 0 a CLR
// stream handle, code 2 a Python file object) works on it during the call, as a member taking a
// stream does, by the script's steps separated by ';': "read:N", "readall", "readbyte", "write:HEX",
// "writebyte:V", "seek:OFFSET:ORIGIN", "tell", "length", "flush", "close", "canread", "canwrite",
// "canseek". The result is the list of what each step gave (bytes, an int, a bool or None); null
// with the exception reported when a step fails (a Python error as RuntimeError with its text).
TABRIX_TEST_API PyRef tabrix_test_drive_stream(int32_t code, void* payload, const char* script) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        VariantArg argument{code, 0, payload};
        std::shared_ptr<TestStream> stream = stream_from_argument(&argument);
        if (!stream)
            clr::throw_argument("No stream was given.");
        std::vector<PyRef> results;
        auto release = [&] {
            for (PyRef result : results)
                if (result != nullptr)
                    interop::py_decref(result);
        };
        try {
            const std::string text = text_or_empty(script);
            size_t begin = 0;
            while (begin < text.size()) {
                size_t end = text.find(';', begin);
                if (end == std::string::npos)
                    end = text.size();
                const std::string step = text.substr(begin, end - begin);
                begin = end + 1;
                const size_t colon = step.find(':');
                const std::string name = step.substr(0, colon);
                const std::string rest = colon == std::string::npos ? "" : step.substr(colon + 1);
                PyRef result = nullptr;
                if (name == "read") {
                    std::vector<uint8_t> buffer(static_cast<size_t>(std::stoll(rest)));
                    const int32_t n = stream->read(buffer.data(), static_cast<int32_t>(buffer.size()));
                    result = new_bytes(buffer.data(), static_cast<size_t>(n));
                } else if (name == "readall") {
                    std::vector<uint8_t> all;
                    uint8_t chunk[256];
                    while (int32_t n = stream->read(chunk, sizeof chunk))
                        all.insert(all.end(), chunk, chunk + n);
                    result = new_bytes(all.data(), all.size());
                } else if ((name == "readbyte" || name == "writebyte") && stream->python() == nullptr) {
                    clr::throw_argument("Single bytes are read and written on Python files only.");
                } else if (name == "readbyte") {
                    const int32_t byte = interop::untyped::static_callback<int32_t (*)(PyRef)>(kRawio, 3)(stream->python());
                    if (byte == -2)
                        interop::model::raise_python_error();
                    result = new_int(byte);
                } else if (name == "write") {
                    const std::vector<uint8_t> bytes = from_hex(rest);
                    stream->write(bytes.data(), static_cast<int32_t>(bytes.size()));
                    result = interop::py_none();
                } else if (name == "writebyte") {
                    const int32_t n = interop::untyped::static_callback<int32_t (*)(PyRef, int32_t)>(kRawio, 1)(
                        stream->python(), std::stoi(rest));
                    if (n < 0)
                        interop::model::raise_python_error();
                    result = new_int(n);
                } else if (name == "seek") {
                    const size_t second = rest.find(':');
                    result = new_int(stream->seek(std::stoll(rest.substr(0, second)), std::stoi(rest.substr(second + 1))));
                } else if (name == "tell") {
                    result = new_int(stream->position());
                } else if (name == "length") {
                    result = new_int(stream->length());
                } else if (name == "flush") {
                    stream->flush();
                    result = interop::py_none();
                } else if (name == "close") {
                    stream->close();
                    result = interop::py_none();
                } else if (name == "canread" || name == "canwrite" || name == "canseek") {
                    result = new_bool(name == "canread"    ? stream->can_read()
                                      : name == "canwrite" ? stream->can_write()
                                                           : stream->can_seek());
                } else {
                    clr::throw_argument("Unknown stream step '" + step + "'.");
                }
                if (result == nullptr)
                    interop::model::raise_python_error();
                results.push_back(result);
            }
        } catch (...) {
            release();
            throw;
        }
        auto create = static_callback<PyRef* (*)(int32_t, PyRef*)>(kUcol, 8);
        auto set = static_callback<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7);
        PyRef list = nullptr;
        PyRef* slots = create(static_cast<int32_t>(results.size()), &list);
        if (slots == nullptr) {
            release();
            return nullptr;
        }
        for (size_t i = 0; i < results.size(); ++i)
            set(slots, static_cast<int32_t>(i), results[i]);
        return list;
    });
}
