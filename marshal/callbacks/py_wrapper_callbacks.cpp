#include "py_wrapper_callbacks.h"

#include "py_array_kind.h"
#include "py_array_list_kind.h"
#include "py_bool_convert.h"
#include "py_buffer_convert.h"
#include "py_char_convert.h"
#include "py_collection_callbacks.h"
#include "py_date_convert.h"
#include "py_decimal_convert.h"
#include "py_float_convert.h"
#include "py_iterator_callbacks.h"
#include "py_list_callbacks.h"
#include "py_list_kind.h"
#include "py_long_convert.h"
#include "py_raw_io_callbacks.h"
#include "py_sequence_callbacks.h"
#include "py_string_convert.h"
#include "py_types_map.h"
#include "py_uuid_convert.h"

namespace {

template <typename Fn>
void* slot(Fn* function) {
    return reinterpret_cast<void*>(function);
}

// Read a Python value of a variant into a CLR value: slot = variant code - 4, str at slot 0.
// clang-format off
void* const m_py_read_callbacks[kPyReadCallbackSlots] = {
    slot(&fn_read_py_string),        slot(&fn_read_py_bool),          slot(&fn_read_py_vers_long),
    slot(&fn_read_py_double),        slot(&fn_read_py_decimal),       slot(&fn_read_py_decimal_tuple),
    slot(&fn_read_py_vers_datetime), slot(&fn_read_py_vers_date),     slot(&fn_read_py_vers_time),
    slot(&fn_read_py_datetimedelta), slot(&fn_read_py_guid),
};
// clang-format on

// Build a Python value from a CLR value.
// clang-format off
void* const m_py_write_callbacks[kPyWriteCallbackSlots] = {
    slot(&fn_write_py_tpo),          slot(&fn_write_py_bool),       slot(&fn_write_py_long),
    slot(&fn_write_py_ulong),        slot(&fn_write_py_longlong),   slot(&fn_write_py_ulonglong),
    slot(&fn_write_py_double),       slot(&fn_write_py_decimal),    slot(&fn_write_py_date_time),
    slot(&fn_write_py_date_time_offset), slot(&fn_write_py_datetimedelta), slot(&fn_write_py_guid),
    slot(&fn_write_py_char),
};
// clang-format on

void* const m_py_buffer_callbacks[kPyBufferCallbackSlots] = {
    slot(&fn_get_sizeof_py_byffer),
    slot(&fn_create_py_byffer),
    slot(&fn_read_py_buffer_view),
    slot(&fn_release_py_buffer),
};

void* const m_py_tpo_api_callbacks[kPyTpoApiCallbackSlots] = {
    slot(&fn_try_write_py_tpo),
};

void* const m_py_iter_callbacks[kPyIterCallbackSlots] = {
    slot(&fn_clbk_iter_next),
};

// clang-format off
void* const m_py_ucol_callbacks[kPyUcolCallbackSlots] = {
    slot(&fn_clbk_ucol_list_length),        slot(&fn_clbk_ucol_list_longlength),
    slot(&fn_clbk_ucol_remove_at),          slot(&fn_clbk_ucol_clear),
    slot(&fn_clbk_ucol_sequence_length),    slot(&fn_clbk_ucol_sequence_longlength),
    slot(&fn_clbk_ucol_get_enumerator),     slot(&fn_clbk_ucol_object_length),
    slot(&fn_clbk_ucol_create_fast_list),   slot(&fn_clbk_ucol_create_fast_longlist),
    slot(&fn_clbk_ucol_get_unicode_bytes),
};
// clang-format on

// clang-format off
void* const m_py_olist_callbacks[kPyOlistCallbackSlots] = {
    slot(&fn_clbk_olist_get_item),     slot(&fn_clbk_olist_set_item),      slot(&fn_clbk_olist_add),
    slot(&fn_clbk_olist_insert),       slot(&fn_clbk_olist_remove),        slot(&fn_clbk_olist_contains),
    slot(&fn_clbk_olist_index_of),     slot(&fn_clbk_olist_set_fast_item), slot(&fn_clbk_olist_write_clr_ilist),
    slot(&fn_clbk_olist_write_clr_arrlist), slot(&fn_clbk_olist_write_clr_array),
};
// clang-format on

void* const m_py_oseq_callbacks[kPyOseqCallbackSlots] = {
    slot(&fn_clbk_oseq_get_item),
    slot(&fn_clbk_oseq_contains),
    slot(&fn_clbk_oseq_index_of),
};

// clang-format off
void* const m_py_rawio_callbacks[kPyRawioCallbackSlots] = {
    slot(&fn_clbk_rawio_write),    slot(&fn_clbk_rawio_write_byte), slot(&fn_clbk_rawio_read),
    slot(&fn_clbk_rawio_readbyte), slot(&fn_clbk_rawio_seek),       slot(&fn_clbk_rawio_flush),
    slot(&fn_clbk_rawio_close),    slot(&fn_clbk_rawio_readable),   slot(&fn_clbk_rawio_writable),
    slot(&fn_clbk_rawio_seekable), slot(&fn_clbk_rawio_tell),       slot(&fn_clbk_rawio_length),
};
// clang-format on

// clang-format off
void* const* const m_all_py_wrapper_callbacks[kPyStaticCallbackTables] = {
    m_py_read_callbacks,    m_py_write_callbacks, m_py_buffer_callbacks,
    m_py_tpo_api_callbacks, m_py_iter_callbacks,  m_py_ucol_callbacks,
    m_py_olist_callbacks,   m_py_oseq_callbacks,  m_py_rawio_callbacks,
};
// clang-format on

}  // namespace

void* const* const* get_all_py_wrapper_callbacks() { return m_all_py_wrapper_callbacks; }
