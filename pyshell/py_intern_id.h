/*
 * Keeps one table of name and text pairs and expands it three ways: here into extern declarations,
 * in the source file into the null-initialised definitions and into the calls that intern the
 * texts. A new row therefore yields all three at once, and the names must differ because each
 * becomes a variable. fn_intern_identifiers has to succeed before the objects serve as keys, so
 * the module entry calls it first. When it fails part way, rows before the failing one keep their
 * new strings and later rows keep what they held, null on a first call.
 */
#pragma once
// Interned identifier strings shared by the whole module. Each is a strong reference held for the
// life of the process; null until the module entry first runs.

#include <Python.h>

// X(name, text) in the order of interning.
#define PYWRP_INTERNED_IDS(X)                                                         \
    X(PyWrpIdStr_Empty, "")                                                           \
    X(PyWrpIdRawIo_Write, "write")                                                    \
    X(PyWrpIdRawIo_ReadInto, "readinto")                                              \
    X(PyWrpIdRawIo_Seek, "seek")                                                      \
    X(PyWrpIdRawIo_Flush, "flush")                                                    \
    X(PyWrpIdRawIo_Close, "close")                                                    \
    X(PyWrpIdRawIo_Closed, "closed")                                                  \
    X(PyWrpIdRawIo_Readable, "readable")                                              \
    X(PyWrpIdRawIo_Writable, "writable")                                              \
    X(PyWrpIdRawIo_Seekable, "seekable")                                              \
    X(PyWrpIdRawIo_Tell, "tell")                                                      \
    X(PyWrpIdMarkattr_OrvaneClrHost, "_orvane_clr_host")                              \
    X(PyWrpIdMarkattr_OrvaneClrCastableObj, "_orvane_clr_castable_obj")               \
    X(PyWrpIdMarkattr_ExternalAncestor, "_external_ancestor")                         \
    X(PyWrpIdMarkattr_AdditionalInterfaces, "_additional_interfaces")                 \
    X(PyWrpIdMarkattr_ImplicitInterfaces, "_implicit_interfaces")                     \
    X(PyWrpIdTypeName_IntEnum, "IntEnum")                                             \
    X(PyWrpIdTypeName_Enum, "Enum")                                                   \
    X(PyWrpIdTypeName_Uuid, "UUID")                                                   \
    X(PyWrpIdTypeName_Decimal, "Decimal")                                             \
    X(PyWrpIdTypeName_DecimalTuple, "DecimalTuple")                                   \
    X(PyWrpIdTypeName_RawIOBase, "RawIOBase")                                         \
    X(PyWrpIdTypeName_BufferedIOBase, "BufferedIOBase")                               \
    X(PyWrpIdTypeName_BufferStream, "BufferStream")                                   \
    X(PyWrpIdTypeName_DateTime, "datetime")                                           \
    X(PyWrpIdTypeName_TimeZone, "timezone")                                           \
    X(PyWrpIdUuid_BytesLe, "bytes_le")                                                \
    X(PyWrpIdDecimal_Exponent, "exponent")                                            \
    X(PyWrpIdDecimal_Sign, "sign")                                                    \
    X(PyWrpIdDecimal_Digits, "digits")                                                \
    X(PyWrpIdDecimal_AsTuple, "as_tuple")                                             \
    X(PyWrpIdDateTime_Tzinfo, "tzinfo")                                               \
    X(PyWrpIdDateTime_UtcOffset, "utcoffset")                                         \
    X(PyWrpIdDateTime_Utc, "utc")                                                     \
    X(PyWrpIdList_Extend, "extend")                                                   \
    X(PyWrpIdList_Pop, "pop")                                                         \
    X(PyWrpIdList_Clear, "clear")                                                     \
    X(PyWrpIdList_Remove, "remove")                                                   \
    X(PyWrpIdList_Index, "index")                                                     \
    X(PyWrpIdTraceBack_FormatException, "format_exception")                           \
    X(PyWrpIdTraceBack_FormatExceptionOnly, "format_exception_only")                  \
    X(PyWrpIdTraceBack_FormatExceptionWarning, "FormatCallbackException")             \
    X(PyWrpIdTraceBack_Unknown, "<unknown>")                                          \
    X(PyWrpIdType_Qualname, "__qualname__")                                           \
    X(PyWrpIdWeakref_Finalize, "finalize")                                            \
    X(PyWrpIdOwn_Version, "VERSION")                                                  \
    X(PyWrpIdOwn_BackwardCompatibilityThreshold, "_BACKWARD_COMPATIBILITY_THRESHOLD") \
    X(PyWrpIdCastMeth_TypeOf, "_type_of")                                             \
    X(PyWrpIdCastMeth_AsUniEnum, "_as_uni_enum")

// Turns a row into a declaration only: X(PyWrpIdRawIo_Seek, "seek") becomes extern PyObject*
// PyWrpIdRawIo_Seek; and the text is dropped, since the characters matter only when the string is
// interned. Without extern, each source file that includes this header would define its own
// variable and the link would fail on duplicates. Both parameters have to stay, even with text
// unused, because each row passes two arguments. The helper macro is undefined again after the
// expansion, so it does not reach the including files.
#define PYWRP_DECLARE_INTERNED_ID(name, text) extern PyObject* name;
extern "C" {
// C linkage has to match the definitions, which stand in an extern "C" block as well; the exported
// symbols then carry the plain table names. The table is one macro joined by backslashes, so every
// row but the last needs one at its end, and a // comment inside it would swallow the rows that
// follow.
PYWRP_INTERNED_IDS(PYWRP_DECLARE_INTERNED_ID)
}
#undef PYWRP_DECLARE_INTERNED_ID

// Interns every identifier, in table order, and stores it in its exported object. A later call
// stores the newly returned references. False with MemoryError set when a string cannot be made.
bool fn_intern_identifiers();
