// The untyped interop class Orvane.Lynkfab.Interop.SiApiStream over the test streams of
// untyped_streams.h. Errors follow the CLR's streams: a closed stream raises ObjectDisposedException,
// an operation the stream does not offer NotSupportedException.

#include "untyped_streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <sys/types.h>
#include <unistd.h>

#include "registry.h"
#include "standin_control.h"
#include "untyped_lists.h"

namespace interop {
namespace untyped {

// Looks the name up before defining it, so a System.IO.Stream that is already known is shared and
// the assignability tests in the casts below compare against one type. The static local runs the
// lookup once; later calls return the same pointer.
const clr::Type* stream_type() {
    static const clr::Type* type = [] {
        if (const clr::Type* known = clr::Type::find("System.IO.Stream"))
            return known;
        return clr::Type::define("System.IO.Stream", clr::TypeKind::Class, nullptr, {clr::types::idisposable()});
    }();
    return type;
}

namespace {

// Derives from stream_type(), which is what lets a test stream pass the is_assignable_to tests of
// IsAssignable, cast and ReInterpretObj.
const clr::Type* test_stream_type() {
    static const clr::Type* type =
        clr::Type::define("Orvane.Lynkfab.Interop.TestStream", clr::TypeKind::Class, stream_type(), {});
    return type;
}

[[noreturn]] void throw_not_supported(const char* what) {
    throw clr::Exception("System.NotSupportedException", std::string("Stream does not support ") + what + ".");
}

[[noreturn]] void throw_io(const std::string& message) { throw clr::Exception("System.IO.IOException", message); }

// The raw I/O callbacks, slot by slot.
template <class Fn>
Fn rawio(size_t slot) {
    // Fn must match the slot's signature exactly, since the pointer is reinterpreted without a
    // check. Slots used here: 0 write, 2 read, 4 seek, 5 flush, 6 close, 7 readable, 8 writable, 9
    // seekable, 10 position, 11 length. Except for close, which returns nothing, and flush, where
    // any non-zero answer fails, a negative answer reports failure.
    return static_callback<Fn>(kRawio, slot);
}

// A Python error a raw I/O callback left pending, thrown as a CLR exception.
[[noreturn]] void python_failed() { model::raise_python_error(); }

}  // namespace

// Starts from the default behaviour and lets directives change single fields, so an empty text
// leaves the defaults. An unknown name throws instead of being skipped, which keeps a misspelt
// directive from quietly testing an ordinary stream.
StreamBehaviour parse_stream_behaviour(const std::string& text) {
    StreamBehaviour behaviour;
    ::standin::for_each_directive(text, [&](const std::string& name, const std::string& value,
                                            const std::string& directive) {
        // The access directives clear the opposite flag: "readonly" takes writing away and
        // "writeonly" takes reading away. Giving both leaves a stream that can do neither.
        if (name == "unseekable")
            behaviour.seekable = false;
        else if (name == "short")
            behaviour.short_reads = std::stoi(value);
        else if (name == "readonly")
            behaviour.writable = false;
        else if (name == "writeonly")
            behaviour.readable = false;
        else if (name == "fail_read")
            behaviour.fail_read_at = std::stoi(value);
        else
            clr::throw_argument("Unknown stream behaviour '" + directive + "'.");
    });
    return behaviour;
}

TestStream::TestStream(Backing kind, StreamBehaviour chosen)
    : clr::Object(test_stream_type()), backing(kind), behaviour(chosen) {}

// Closes just the C file. The Python close callback runs from close(), not from here; close()
// nulls the pointer so that the file is not closed a second time.
TestStream::~TestStream() {
    if (file != nullptr)
        std::fclose(file);
}

void TestStream::on_dispose() { close(); }

void TestStream::check_open() const {
    if (closed)
        throw clr::Exception("System.ObjectDisposedException", "Cannot access a closed Stream.");
}

// The open check comes first because can_seek() also answers false for a closed stream; in the
// other order a closed stream would be reported as unsupported instead of disposed. For a Python
// file this makes a callback on each check.
void TestStream::check_seek() const {
    check_open();
    if (!can_seek())
        throw_not_supported("seeking");
}

// The closed state and the chosen behaviour are settled before the Python file is asked, so a
// closed or restricted stream makes no callback. The callback answers 1 for yes, 0 for no and a
// negative number with an error pending. can_seek and can_write work the same way.
bool TestStream::can_read() const {
    if (closed || !behaviour.readable)
        return false;
    if (backing != Backing::kPython)
        return true;
    const int32_t answer = rawio<int32_t (*)(PyRef)>(7)(python());
    if (answer < 0)
        python_failed();
    return answer == 1;
}

bool TestStream::can_seek() const {
    if (closed || !behaviour.seekable)
        return false;
    if (backing != Backing::kPython)
        return true;
    const int32_t answer = rawio<int32_t (*)(PyRef)>(9)(python());
    if (answer < 0)
        python_failed();
    return answer == 1;
}

bool TestStream::can_write() const {
    if (closed || !behaviour.writable)
        return false;
    if (backing != Backing::kPython)
        return true;
    const int32_t answer = rawio<int32_t (*)(PyRef)>(8)(python());
    if (answer < 0)
        python_failed();
    return answer == 1;
}

int64_t TestStream::length() {
    // A Python file answers for itself whether it is closed or cannot seek.
    if (backing != Backing::kPython)
        check_seek();
    switch (backing) {
    case Backing::kMemory: return static_cast<int64_t>(data.size());
    case Backing::kFile: {
        // The length is found by moving to the end, so the current position is saved and put back
        // afterwards; without that the next read or write would happen at the end. Seeking also
        // writes out buffered bytes, so they are counted.
        const off_t here = ftello(file);
        fseeko(file, 0, SEEK_END);
        const off_t end = ftello(file);
        fseeko(file, here, SEEK_SET);
        return end;
    }
    case Backing::kPython: {
        // -2 and -3 are answers with a meaning of their own and are translated here. They have to
        // be tested before the general negative case, which expects a pending Python error.
        const int64_t answer = rawio<int64_t (*)(PyRef)>(11)(python());
        if (answer == -2)
            throw_not_supported("seeking");
        if (answer == -3)
            throw clr::Exception("System.ObjectDisposedException", "Cannot access a closed file.");
        if (answer < 0)
            python_failed();
        return answer;
    }
    }
    return 0;
}

int64_t TestStream::position() {
    check_seek();
    switch (backing) {
    case Backing::kMemory: return pos;
    case Backing::kFile: return ftello(file);
    case Backing::kPython: {
        const int64_t answer = rawio<int64_t (*)(PyRef)>(10)(python());
        if (answer < 0)
            python_failed();
        return answer;
    }
    }
    return 0;
}

void TestStream::close() {
    if (closed)
        return;
    // Set before the file or callback is touched, so that a second close, whether through Close or
    // on_dispose, returns at the top.
    closed = true;
    if (backing == Backing::kFile && file != nullptr) {
        std::fclose(file);
        file = nullptr;
    } else if (backing == Backing::kPython) {
        rawio<void (*)(PyRef)>(6)(python());
    }
}

void TestStream::flush() {
    check_open();
    if (backing == Backing::kFile)
        std::fflush(file);
    else if (backing == Backing::kPython && rawio<int32_t (*)(PyRef)>(5)(python()) != 0)
        python_failed();
}

// Returns the number of bytes placed in the buffer, which may be fewer than asked for; 0 means the
// end, or a count of 0. Readability is taken from the behaviour flag rather than can_read(), which
// saves a callback per read and leaves an unreadable Python file to report its own error.
int32_t TestStream::read(uint8_t* buffer, int32_t count) {
    check_open();
    if (!behaviour.readable)
        throw_not_supported("reading");
    if (count < 0)
        throw clr::Exception("System.ArgumentOutOfRangeException", "Non-negative number required. (Parameter 'count')");
    // Calls refused by the checks above are not counted. The test is for equality, so the chosen
    // call fails and later ones go on normally.
    if (++reads == behaviour.fail_read_at)
        throw_io("Read failed on call " + std::to_string(reads) + ".");
    // A limit of 0 or less means no limit. With a limit of 3, a request for 10 bytes becomes one
    // for 3, and a request for 2 stays as it is.
    if (behaviour.short_reads > 0)
        count = std::min(count, behaviour.short_reads);
    switch (backing) {
    case Backing::kMemory: {
        // The position may lie past the end after a seek or a shortening, which would make the
        // difference negative. With 4 bytes and position 6 it is -2, raised to 0, so the read
        // reports the end.
        const int64_t left = std::max<int64_t>(static_cast<int64_t>(data.size()) - pos, 0);
        const auto n = static_cast<int32_t>(std::min<int64_t>(count, left));
        if (n > 0)
            std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
        pos += n;
        return n;
    }
    case Backing::kFile: {
        const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), file);
        // A count of zero is either the end of the file or an error, and ferror tells them apart.
        // Bytes read before an error are still handed back.
        if (n == 0 && std::ferror(file))
            throw_io("The file could not be read.");
        return static_cast<int32_t>(n);
    }
    case Backing::kPython: {
        const int32_t n = rawio<int32_t (*)(PyRef, void*, int32_t)>(2)(python(), buffer, count);
        if (n < 0)
            python_failed();
        return n;
    }
    }
    return 0;
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end. A Python file
// gets offset and origin unchanged and works out the target itself; the other backings are
// resolved to an absolute target here.
int64_t TestStream::seek(int64_t offset, int32_t origin) {
    check_seek();
    if (origin < 0 || origin > 2)
        clr::throw_argument("Invalid seek origin.");
    if (backing == Backing::kPython) {
        const int64_t answer = rawio<int64_t (*)(PyRef, int64_t, int32_t)>(4)(python(), offset, origin);
        if (answer < 0)
            python_failed();
        return answer;
    }
    const int64_t base = origin == 0 ? 0 : origin == 1 ? position()
                                                       : length();
    // Tests for overflow by subtraction, because computing base + offset first could itself
    // overflow. A negative offset needs no such test against a base of zero or more.
    if (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)
        throw_io("The position would be too large.");
    // For 10 bytes, offset -3 from the end gives 10 - 3 = 7. From position 2, offset -5 gives -3
    // and throws before the position is changed. A target past the end is accepted for a memory
    // stream.
    const int64_t target = base + offset;
    if (target < 0)
        throw_io("An attempt was made to move the position before the beginning of the stream.");
    if (backing == Backing::kMemory)
        pos = target;
    else if (fseeko(file, static_cast<off_t>(target), SEEK_SET) != 0)
        throw_io("The file position could not be set.");
    return target;
}

// With to_position set, the length becomes the current position and size is ignored. Returns the
// new length, not the position.
int64_t TestStream::set_length(bool to_position, int64_t size) {
    check_seek();
    if (!behaviour.writable)
        throw_not_supported("writing");
    const int64_t length_wanted = to_position ? position() : size;
    if (length_wanted < 0)
        throw clr::Exception("System.ArgumentOutOfRangeException",
                             "Non-negative number required. (Parameter 'value')");
    switch (backing) {
    case Backing::kMemory:
        data.resize(static_cast<size_t>(length_wanted));
        break;
    case Backing::kFile:
        // ftruncate works on the descriptor, beneath the C buffer. Bytes still buffered would
        // otherwise be written after the cut and could lengthen the file again.
        std::fflush(file);
        if (ftruncate(fileno(file), static_cast<off_t>(length_wanted)) != 0)
            throw_io("The file length could not be set.");
        break;
    case Backing::kPython:
        throw_not_supported("setting the length");
    }
    return length_wanted;
}

void TestStream::write(const uint8_t* bytes, int32_t count) {
    check_open();
    if (!behaviour.writable)
        throw_not_supported("writing");
    if (count < 0)
        throw clr::Exception("System.ArgumentOutOfRangeException", "Non-negative number required. (Parameter 'count')");
    switch (backing) {
    case Backing::kMemory: {
        // Writing past the end fills the gap with zeros through resize. With 4 bytes held,
        // position 6 and count 3, end is 9: bytes 4 and 5 become zero, 6 to 8 take the data and
        // the position moves to 9. A write inside the data overwrites without shortening it.
        const auto end = static_cast<size_t>(pos) + static_cast<size_t>(count);
        if (data.size() < end)
            data.resize(end);
        if (count > 0)
            std::memcpy(data.data() + pos, bytes, static_cast<size_t>(count));
        pos = static_cast<int64_t>(end);
        return;
    }
    case Backing::kFile:
        if (std::fwrite(bytes, 1, static_cast<size_t>(count), file) != static_cast<size_t>(count))
            throw_io("The file could not be written.");
        return;
    case Backing::kPython: {
        // A raw file may take fewer bytes than given: the rest goes in further calls.
        int32_t done = 0;
        // The body runs at least once, so a write of 0 bytes still reaches the Python file. For 10
        // bytes of which the first call takes 4, the second passes bytes + 4 and a count of 6.
        do {
            const int32_t n = rawio<int32_t (*)(PyRef, const void*, int32_t)>(0)(python(), bytes + done, count - done);
            if (n < 0)
                python_failed();
            // Without this an answer of 0 would leave done unchanged and the loop would go round
            // forever.
            if (n == 0 && count > 0)
                throw_io("The file took no bytes.");
            done += n;
        } while (done < count);
        return;
    }
    }
}

// Accepts test streams alone: another object is refused even if its type derives from
// System.IO.Stream, because the delegates need the members of TestStream. The casts further down
// test the CLR type instead.
std::shared_ptr<TestStream> stream_of(void* handle) {
    clr::ObjectRef object = clr::target_of(handle);
    auto stream = std::dynamic_pointer_cast<TestStream>(object);
    if (!stream)
        model::throw_invalid_cast(object->type(), stream_type());
    return stream;
}

std::shared_ptr<TestStream> memory_stream(std::vector<uint8_t> bytes, const StreamBehaviour& behaviour) {
    auto stream = std::make_shared<TestStream>(TestStream::Backing::kMemory, behaviour);
    stream->data = std::move(bytes);
    return stream;
}

std::shared_ptr<TestStream> file_stream(const std::string& path, const std::string& mode,
                                        const StreamBehaviour& behaviour) {
    // The fopen mode decides, as a FileStream's access does: 'r' reads, 'w' and 'a' write, '+' both.
    StreamBehaviour allowed = behaviour;
    // The mode can narrow the chosen behaviour but not widen it. "r" gives reading, "a" writing
    // and "r+" both, yet a stream chosen as readonly stays unwritable under "r+".
    const bool update = mode.find('+') != std::string::npos;
    allowed.readable = behaviour.readable && (update || mode.find('r') != std::string::npos);
    allowed.writable = behaviour.writable && (update || mode.find_first_of("wa") != std::string::npos);
    auto stream = std::make_shared<TestStream>(TestStream::Backing::kFile, allowed);
    stream->file = std::fopen(path.c_str(), mode.c_str());
    if (stream->file == nullptr)
        throw clr::Exception("System.IO.FileNotFoundException", "Could not open the file '" + path + "'.");
    return stream;
}

std::shared_ptr<TestStream> python_stream(PyRef file, const StreamBehaviour& behaviour) {
    auto stream = std::make_shared<TestStream>(TestStream::Backing::kPython, behaviour);
    stream->python_file = model::PyHold(file);
    return stream;
}

// A missing argument or an empty payload gives a null stream, not an error. A Python object is
// wrapped with the default behaviour, while a CLR stream keeps the one it was made with.
std::shared_ptr<TestStream> stream_from_argument(const VariantArg* argument) {
    if (argument == nullptr || argument->payload == nullptr)
        return nullptr;
    if (argument->code == kPyObject)
        return python_stream(static_cast<PyRef>(argument->payload), StreamBehaviour{});
    if (argument->code == kClrObject)
        return stream_of(argument->payload);
    clr::throw_argument("A stream argument must be a CLR stream or a Python file object.");
}

// ---- the delegates ------------------------------------------------------------------------------

namespace {

// Returns before building any text when recording is off. Seek with offset 5 and origin 1 is
// recorded as "Seek(5,1)", a call without arguments as the bare name.
void log(const std::string& name, std::initializer_list<int64_t> arguments = {}) {
    if (!call_log_recording())
        return;
    std::string entry = name;
    if (arguments.size() != 0) {
        entry += '(';
        bool first = true;
        for (int64_t argument : arguments) {
            if (!first)
                entry += ',';
            entry += std::to_string(argument);
            first = false;
        }
        entry += ')';
    }
    log_call(std::move(entry));
}

// The delegates share one pattern: record the call, resolve the handle, then run the method, all
// inside the guard. Since recording comes first, a call on a wrong handle or a closed stream is
// logged too.
bool CanRead(void* self) {
    return guarded<bool>(false, [&] {
        log("CanRead");
        return stream_of(self)->can_read();
    });
}
bool CanSeek(void* self) {
    return guarded<bool>(false, [&] {
        log("CanSeek");
        return stream_of(self)->can_seek();
    });
}
bool CanWrite(void* self) {
    return guarded<bool>(false, [&] {
        log("CanWrite");
        return stream_of(self)->can_write();
    });
}
int64_t Length(void* self) {
    return guarded<int64_t>(-1, [&] {
        log("Length");
        return stream_of(self)->length();
    });
}
int64_t Position(void* self) {
    return guarded<int64_t>(-1, [&] {
        log("Position");
        return stream_of(self)->position();
    });
}
void Close(void* self) {
    guarded_void([&] {
        log("Close");
        stream_of(self)->close();
    });
}
void Flush(void* self) {
    guarded_void([&] {
        log("Flush");
        stream_of(self)->flush();
    });
}
int32_t Read(void* self, void* buffer, int32_t count) {
    return guarded<int32_t>(0, [&] {
        log("Read", {count});
        return stream_of(self)->read(static_cast<uint8_t*>(buffer), count);
    });
}
int64_t Seek(void* self, int64_t offset, int32_t origin) {
    return guarded<int64_t>(-1, [&] {
        log("Seek", {offset, origin});
        return stream_of(self)->seek(offset, origin);
    });
}
// A non-zero no_size selects the current position as the length; size is still logged although it
// is then not used.
int64_t SetLength(void* self, int32_t no_size, int64_t size) {
    return guarded<int64_t>(-1, [&] {
        log("SetLength", {no_size, size});
        return stream_of(self)->set_length(no_size != 0, size);
    });
}
void Write(void* self, const void* buffer, int32_t count) {
    guarded_void([&] {
        log("Write", {count});
        stream_of(self)->write(static_cast<const uint8_t*>(buffer), count);
    });
}

void log_cast(const char* name) { log_call(std::string(name) + ":" + stream_type()->full_name()); }

clr::ObjectRef object_of(void* handle) { return handle != nullptr ? clr::target_of(handle) : nullptr; }

// A null handle answers 0 here, whereas the casts below accept null and hand back a null result.
int32_t IsAssignable(void* handle) {
    return guarded<int32_t>(0, [&] {
        log_cast("btp_IsAssignable");
        clr::ObjectRef object = object_of(handle);
        return object && object->type()->is_assignable_to(stream_type()) ? 1 : 0;
    });
}
int32_t TypeOf(void** out) {
    return guarded<int32_t>(0, [&] {
        log_cast("btp_TypeOf");
        *out = clr::new_handle(clr::type_object(stream_type()));
        return 1;
    });
}
// Shared by CastTo and CastAs, which differ when the type does not fit: CastAs answers 0 and
// leaves out unwritten, CastTo throws an invalid cast. A null value succeeds for both, with answer
// 1 and a null out.
int32_t cast(const VariantArg* value, void** out, bool as) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        log_cast(as ? "btp_CastAs" : "btp_CastTo");
        clr::ObjectRef object = target_of(value);
        if (object && !object->type()->is_assignable_to(stream_type())) {
            if (as)
                return 0;
            model::throw_invalid_cast(object->type(), stream_type());
        }
        *out = object ? clr::new_handle(object) : nullptr;
        return 1;
    });
}
int32_t CastTo(const VariantArg* value, void** out) { return cast(value, out, false); }
int32_t CastAs(const VariantArg* value, void** out) { return cast(value, out, true); }
// Behaves like CastTo but starts from a handle instead of an argument, and has no answer for a
// type that does not fit other than the exception.
int32_t ReInterpretObj(void* handle, void** out) {
    return guarded<int32_t>(0, [&] {
        log_cast("btp_ReInterpretObj");
        clr::ObjectRef object = object_of(handle);
        if (object && !object->type()->is_assignable_to(stream_type()))
            model::throw_invalid_cast(object->type(), stream_type());
        *out = object ? clr::new_handle(object) : nullptr;
        return 1;
    });
}

// Constructed during static initialisation, so nothing in this namespace has to call it. The
// strings are the names the delegates are registered under and have to stay paired with functions
// of the right signature.
const ClassRegistration stream_class(
    "Orvane.Lynkfab.Interop.SiApiStream",
    {INTEROP_METHOD("CanRead", CanRead), INTEROP_METHOD("CanSeek", CanSeek), INTEROP_METHOD("CanWrite", CanWrite),
     INTEROP_METHOD("Length", Length), INTEROP_METHOD("Position", Position), INTEROP_METHOD("Close", Close),
     INTEROP_METHOD("Flush", Flush), INTEROP_METHOD("Read", Read), INTEROP_METHOD("Seek", Seek),
     INTEROP_METHOD("SetLength", SetLength), INTEROP_METHOD("Write", Write),
     INTEROP_METHOD("btp_IsAssignable", IsAssignable), INTEROP_METHOD("btp_TypeOf", TypeOf),
     INTEROP_METHOD("btp_CastTo", CastTo), INTEROP_METHOD("btp_ReInterpretObj", ReInterpretObj),
     INTEROP_METHOD("btp_CastAs", CastAs)});

}  // namespace
}  // namespace untyped
}  // namespace interop
