#pragma once
// The CLR streams behind the untyped interop class SiApiStream: over memory, over a file, and over a
// Python file object read and written only through the raw I/O callbacks (the adapter the CLR side
// builds for a Python file passed for a stream parameter). Tests choose a stream's behaviour.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model.h"
#include "model_delegates.h"

namespace interop {
namespace untyped {

// Chosen behaviour, from directives separated by ';':
//   unseekable    CanSeek answers false; Seek, Position, Length and SetLength raise NotSupportedException
//   short=<n>     Read delivers at most n bytes per call
//   readonly      CanWrite answers false; Write and SetLength raise NotSupportedException
//   writeonly     CanRead answers false; Read raises NotSupportedException
//   fail_read=<k> the k-th Read raises System.IO.IOException
struct StreamBehaviour {
    bool seekable = true;
    int32_t short_reads = 0;
    bool readable = true;
    bool writable = true;
    int32_t fail_read_at = 0;
};

StreamBehaviour parse_stream_behaviour(const std::string& text);

const clr::Type* stream_type();  // System.IO.Stream

class TestStream : public clr::Object {
public:
    enum class Backing { kMemory,
                         kFile,
                         kPython };
    TestStream(Backing backing, StreamBehaviour behaviour);
    ~TestStream() override;

    bool can_read() const;
    bool can_seek() const;
    bool can_write() const;
    int64_t length();
    int64_t position();
    void close();
    void flush();
    int32_t read(uint8_t* buffer, int32_t count);
    int64_t seek(int64_t offset, int32_t origin);
    // The length set: `size`, or the position when `to_position`.
    int64_t set_length(bool to_position, int64_t size);
    void write(const uint8_t* data, int32_t count);

    const Backing backing;
    StreamBehaviour behaviour;
    bool closed = false;
    int32_t reads = 0;
    // kMemory.
    std::vector<uint8_t> data;
    int64_t pos = 0;
    // kFile.
    std::FILE* file = nullptr;
    // kPython: the file object, referenced through the object table while the stream lives.
    model::PyHold python_file;
    PyRef python() const { return python_file.get(); }

protected:
    // Dispose closes the stream.
    void on_dispose() override;

private:
    void check_open() const;
    void check_seek() const;
};

std::shared_ptr<TestStream> stream_of(void* handle);

// A new stream over a copy of `bytes`, over the file at `path` opened with the fopen `mode`, or over
// the Python file object `file` (a new reference is taken).
std::shared_ptr<TestStream> memory_stream(std::vector<uint8_t> bytes, const StreamBehaviour& behaviour);
std::shared_ptr<TestStream> file_stream(const std::string& path, const std::string& mode,
                                        const StreamBehaviour& behaviour);
std::shared_ptr<TestStream> python_stream(PyRef file, const StreamBehaviour& behaviour);

// The stream of a stream argument: a CLR stream (code 0) or a Python file object (code 2); null for
// a null record payload.
std::shared_ptr<TestStream> stream_from_argument(const VariantArg* argument);

}  // namespace untyped
}  // namespace interop
