#include "py_wrapper_callbacks.h"

#include "py_str_convert.h"

// Slots that hold no callback yet are null; the CLR side does not call them.
namespace {

void* const m_py_read_callbacks[kPyReadCallbackSlots] = {
    reinterpret_cast<void*>(&fn_read_py_string),
};
void* const m_py_write_callbacks[kPyWriteCallbackSlots] = {};
void* const m_py_buffer_callbacks[kPyBufferCallbackSlots] = {};
void* const m_py_tpo_api_callbacks[kPyTpoApiCallbackSlots] = {};
void* const m_py_iter_callbacks[kPyIterCallbackSlots] = {};
void* const m_py_ucol_callbacks[kPyUcolCallbackSlots] = {};
void* const m_py_olist_callbacks[kPyOlistCallbackSlots] = {};
void* const m_py_oseq_callbacks[kPyOseqCallbackSlots] = {};
void* const m_py_rawio_callbacks[kPyRawioCallbackSlots] = {};

void* const* const m_all_py_wrapper_callbacks[kPyStaticCallbackTables] = {
    m_py_read_callbacks,  m_py_write_callbacks, m_py_buffer_callbacks,
    m_py_tpo_api_callbacks, m_py_iter_callbacks, m_py_ucol_callbacks,
    m_py_olist_callbacks, m_py_oseq_callbacks,  m_py_rawio_callbacks,
};

}  // namespace

void* const* const* get_all_py_wrapper_callbacks() { return m_all_py_wrapper_callbacks; }
