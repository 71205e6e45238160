// A procedure kept as a parameter of the class and parameter registry (zcsystem_classreg.h):
// its address as a 64-bit integer. Reading one back answers null unless the value is an
// integer (a Boolean is not one), so that a missing parameter (Null) or one of another kind
// never becomes a call.
#pragma once

#include "platform/classes/variant.h"

#include <cstdint>

template <class P>
Variant ParamFromProc(P Proc)
{
    return Variant::Int64(static_cast<int64_t>(reinterpret_cast<intptr_t>(Proc)));
}

template <class P>
P ProcFromParam(const Variant& V)
{
    if (!V.IsInteger()) return nullptr;
    return reinterpret_cast<P>(static_cast<intptr_t>(V.AsInt64()));
}
