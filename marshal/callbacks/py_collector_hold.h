#pragma once
// The collector held off while a delegate may build large nested lists (a range's rows): the
// collector would otherwise walk them again and again as they grow. Compiled per interpreter, so
// that the bindings (built once, on the limited API) reach the interpreter's own means.

#include <Python.h>

// Items of lists made within a hold past which older interpreters turn the collector off (its
// youngest generation is collected every 700 allocations by default).
constexpr Py_ssize_t kCollectorHoldItems = 1000;

// Begins a hold; its token goes to the matching end. From 3.10 the collector is off from here on
// (PyGC_Disable); older interpreters turn it off through the gc module, once per outermost hold,
// when the lists made within it first reach kCollectorHoldItems items in all.
int fn_collector_hold_begin();
// Ends a hold: the collector is on again if the hold turned it off, whatever error is pending
// (kept as it is).
void fn_collector_hold_end(int token);
// Called for each list the callbacks make, with its size.
void fn_collector_hold_note_list(Py_ssize_t size);
